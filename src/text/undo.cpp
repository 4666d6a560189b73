// The undo stack of deleted text, one for the whole program and shared by all slots: the
// newest entry on top, at most UndoCapacity entries, the oldest dropped first.
#include <deque>

#include "text/editing.h"
#include "text/lines.h"

static std::deque<UndoEntry> undoStack;  // back is the top

void pushUndo(char tag, const std::string& text, uint8_t ending) {
    if (undoStack.size() >= size_t(UndoCapacity)) undoStack.pop_front();
    undoStack.push_back(UndoEntry{tag, text, ending});
}

void setUndoInside(int bytes) {
    if (!undoStack.empty()) undoStack.back().inside = bytes;
}

int undoDepth() { return int(undoStack.size()); }

const UndoEntry* undoEntry(int depth) {
    if (depth < 0 || size_t(depth) >= undoStack.size()) return nullptr;
    return &undoStack[undoStack.size() - 1 - size_t(depth)];
}

void clearUndo() { undoStack.clear(); }

void popUndo() {
    if (!undoStack.empty()) undoStack.pop_back();
}
