// The undo stack of deleted text, one for the whole program and shared by all slots: the
// newest entry on top, at most UndoCapacity entries, the oldest dropped first. Character undo
// reinserts the top entry at the cursor of whatever slot is current; line undo reloads the
// current line from the line store.
#include <deque>

#include "frame/commands.h"
#include "text/editing.h"
#include "text/lines.h"

static std::deque<UndoEntry> undoStack;  // back is the top

void pushUndo(char tag, const std::string& text, uint8_t ending) {
    if (undoStack.size() >= size_t(UndoCapacity)) undoStack.pop_front();
    undoStack.push_back(UndoEntry{tag, text, ending});
}

int undoDepth() { return int(undoStack.size()); }

const UndoEntry* undoEntry(int depth) {
    if (depth < 0 || size_t(depth) >= undoStack.size()) return nullptr;
    return &undoStack[undoStack.size() - 1 - size_t(depth)];
}

void clearUndo() { undoStack.clear(); }

void op_char_undo() {
    if (undoStack.empty()) return;
    UndoEntry top = undoStack.back();
    if (top.tag != UndoBefore && top.tag != UndoAfter) {
        undoStack.pop_back();
        return;
    }
    // A removed line break comes back without indentation and with the ending it had (a
    // piece boundary stays one); with UndoBefore the cursor goes to the start of the new
    // line, where it stood before the join.
    bool done = top.text == "\n" ? splitLine(top.tag == UndoBefore, 0, 0, top.ending)
                                 : insertText(top.text.c_str(), top.tag == UndoAfter);
    // A line too full to take the text back keeps the entry, so nothing is lost.
    if (done) undoStack.pop_back();
}

void op_line_undo() {
    loadCurrentLine();
    // The offset stays, but on a boundary of the reloaded text.
    LineBuffer& b = cur().lineBuf;
    placeCursor(b, b.bytePos);
}
