// The undo stack of deleted text, one for the whole program and shared by all slots: the
// newest entry on top, at most UndoCapacity entries, the oldest dropped first.
#include <deque>

#include "text/editing.h"
#include "text/lines.h"

UndoState undo;

void pushUndo(char tag, const std::string& text, uint8_t ending) {
    if (undo.entries.size() >= size_t(UndoCapacity)) undo.entries.pop_front();
    undo.entries.push_back(UndoEntry{tag, text, ending});
}

void setUndoInside(int bytes) {
    if (!undo.entries.empty()) undo.entries.back().inside = bytes;
}

int undoDepth() {
    return int(undo.entries.size());
}

const UndoEntry* undoEntry(int depth) {
    if (depth < 0 || size_t(depth) >= undo.entries.size()) return nullptr;
    return &undo.entries[undo.entries.size() - 1 - size_t(depth)];
}

void clearUndo() {
    undo.entries.clear();
}

void popUndo() {
    if (!undo.entries.empty()) undo.entries.pop_back();
}
