// op_file_duplicate: opening and closing the read-only duplicate view.
#include "files/duplicate.h"

#include "console/keyinput.h"
#include "console/output.h"
#include "display/messages.h"
#include "display/panes.h"
#include "files/loader.h"
#include "files/slots.h"
#include "frame/commands.h"
#include "input/prompts.h"
#include "text/cursor.h"
#include "text/lines.h"

DuplicateView duplicateView;

void endDuplicateViewFor(int slot) {
    if (duplicateView.active && (slot == duplicateView.duplicate || slot == duplicateView.source))
        duplicateView = DuplicateView{};
}

// Frees a slot's lines (the slot is made current for the list call).
static void freeLinesOf(int slot) {
    SlotScope scope(slot);
    freeLines();
}

// Shows the two slots one above the other: the current slot on top, prevSlot below.
static void splitAboveEachOther() {
    splitMode = 1;
    computeSplitLayout();
    storeCurrentLine();
    loadLineIntoPane();
    setPaneRow(cur().cursorRow);
    invalidateActivePane();
    clearMessage();
}

static void closeView() {
    DuplicateView v = duplicateView;
    duplicateView = DuplicateView{};
    if (validSlot(curSlot)) storeCurrentLine();
    if (validSlot(v.duplicate) && slots[v.duplicate].fileName[0]) {
        releaseSlot(v.duplicate);
        freeLinesOf(v.duplicate);
    }
    curSlot = v.source;
    prevSlot = v.savedPrev;
    splitMode = 0;
    paneSlot[0] = paneSlot[1] = -1;
    fitSlotToPane();
    loadLineIntoPane();
    invalidateActivePane();
}

void op_file_duplicate() {
    if (duplicateView.active) {
        closeView();
        return;
    }
    int source = curSlot;
    int savedPrev = prevSlot;
    int free = -1;
    for (int i = 0; i < SlotCount && free < 0; i++)
        if (!slots[i].fileName[0]) free = i;
    if (free < 0) {
        ringBell();
        showMessage(msg(MsgNoMoreFiles));
        waitForKey();
        return;
    }
    storeCurrentLine();
    int line = cur().curLine;
    // The source slot has the name registered in the lock file already; the copy shares it.
    takeSlot(cur().fileName, 0);
    resetSlot();
    if (loadFile(cur().fileName, -1, line, 1) != OpenOk) {
        int failed = curSlot;
        releaseSlot(failed);
        freeLinesOf(failed);
        curSlot = source;
        prevSlot = savedPrev;
        loadLineIntoPane();
        return;
    }
    cur().readOnly = 1;
    duplicateView = DuplicateView{true, free, source, savedPrev};
    curSlot = source;
    prevSlot = free;
    splitAboveEachOther();
}
