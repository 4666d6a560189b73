// The read-only duplicate view: its record and its end.
#include "files/duplicate.h"

#include "text/lines.h"

DuplicateView duplicateView;

void endDuplicateViewFor(int slot) {
    if (duplicateView.active && (slot == duplicateView.duplicate || slot == duplicateView.source))
        duplicateView = DuplicateView{};
}

void freeLinesOf(int slot) {
    SlotScope scope(slot);
    freeLines();
}
