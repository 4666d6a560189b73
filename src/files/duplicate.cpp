// The read-only duplicate view: its record and closing it.
#include "files/duplicate.h"

#include "console/keyinput.h"
#include "console/output.h"
#include "display/messages.h"
#include "display/panes.h"
#include "files/loader.h"
#include "files/slots.h"
#include "input/prompts.h"
#include "text/cursor.h"
#include "text/lines.h"

DuplicateView duplicateView;

// Clears the view's record when slot is either its duplicate or its source; any other slot leaves
// it as it is.
void endDuplicateViewFor(int slot) {
    if (duplicateView.active && (slot == duplicateView.duplicate || slot == duplicateView.source))
        duplicateView = DuplicateView{};
}

void freeLinesOf(int slot) {
    SlotScope scope(slot);
    freeLines();
}

void closeDuplicateView() {
    // The record is copied and cleared first, so the steps below see no active duplicate view.
    DuplicateView v = duplicateView;
    duplicateView = DuplicateView{};
    if (validSlot(editor.curSlot)) storeCurrentLine();
    // Only a valid duplicate slot with a name is released and has its lines freed.
    if (validSlot(v.duplicate) && editor.slots[v.duplicate].file.name[0]) {
        releaseSlot(v.duplicate);
        freeLinesOf(v.duplicate);
    }
    editor.curSlot = v.source;
    editor.prevSlot = v.savedPrev;
    // Drops the split and unassigns both panes before fitting and redrawing the source.
    layout.splitMode = SplitMode::None;
    layout.paneSlot[0] = layout.paneSlot[1] = -1;
    fitSlotToPane();
    loadLineIntoPane();
    invalidateActivePane();
}

