// The duplicate view: a second, read-only slot holding the file as it is on disk, shown in the
// lower pane below the slot it was made from. Closing either of the two slots ends the view.
#pragma once

// The view's state.
struct DuplicateView {
    bool active = false; // the view is shown
    int duplicate = -1;  // slot holding the read-only copy
    int source = -1;     // slot the copy was made from
    int savedPrev = -1;  // editor.prevSlot when the view was made, given back when it is closed

    // No view shown (the slots themselves are the editor's to free).
    void reset() { *this = DuplicateView{}; }
};
extern DuplicateView duplicateView;

// Ends the view when slot is one of its two slots (the slot is being closed or released); the
// other slot stays open.
void endDuplicateViewFor(int slot);
// Frees a slot's lines (the slot is made current for the list call).
void freeLinesOf(int slot);
