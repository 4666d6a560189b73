// Open-file slots: taking and releasing slots, entering one, resetting one for a load and giving
// a closed file's slot back.
#include "files/slots.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/history.h"
#include "config/keywords.h"
#include "config/paths.h"
#include "config/settings.h"
#include "files/autosave.h"
#include "files/duplicate.h"
#include "files/lockfile.h"
#include "files/recovery.h"
#include "platform/platform.h"
#include "text/lines.h"

SlotTake takeSlot(const char* name, LockCheck check) {
    int slot = -1;
    for (int i = 0; i < SlotCount; i++)
        if (!editor.slots[i].file.name[0]) {
            slot = i;
            break;
        }
    if (slot < 0) return SlotTake::NoFreeSlot;
    LockAdd lock = check == LockCheck::Register ? lockAdd(name) : LockAdd::Registered;
    if (lock == LockAdd::Refused) return SlotTake::LockRefused;
    if (lock == LockAdd::RefusedUnlisted) return SlotTake::LockRefusedUnlisted;
    snprintf(editor.slots[slot].file.name, FileNameSize, "%s", name);
    editor.prevSlot = editor.curSlot;
    editor.curSlot = slot;
    return lock == LockAdd::TookOver ? SlotTake::TookOverLock : SlotTake::Taken;
}

bool nameHeldElsewhere(int slot, const char* name) {
    for (int i = 0; i < SlotCount; i++)
        if (i != slot && editor.slots[i].file.name[0] && strcmp(editor.slots[i].file.name, name) == 0)
            return true;
    return false;
}

void releaseSlot(int slot) {
    if (!validSlot(slot)) return;
    // The entry stays while another slot (the duplicate view) still holds the name. lockRemove
    // deletes the lock file itself when this was its last entry, while it still holds the
    // lock, so that no other editor's new entry is lost with it.
    if (editor.slots[slot].file.name[0] && !nameHeldElsewhere(slot, editor.slots[slot].file.name))
        lockRemove(editor.slots[slot].file.name);
    editor.slots[slot].file.name[0] = 0;
}

// Frees a slot's lines and keyword references (the slot is made current for the list call).
void freeSlotLines(int slot) {
    SlotScope scope(slot);
    freeLines();
    freeKeywordRefs(cur().file.keywordSets);
}

SlotEntry enterSlot(int slot) {
    SlotEntry entry;
    if (!validSlot(slot) || !editor.slots[slot].file.name[0]) return entry;
    if (validSlot(editor.curSlot) && editor.slots[editor.curSlot].file.name[0]) storeCurrentLine();
    editor.prevSlot = editor.curSlot;
    editor.curSlot = slot;
    entry.entered = true;
    EditSlot& s = cur();
    if (s.file.time != -1) {
        plat::FileStat st;
        entry.rewritten = plat::fsStat(s.file.name, st) && st.ctime != s.file.time;
    }
    return entry;
}

int nextOpenSlot(int start) {
    if (start < 0 || start >= SlotCount) start = 0;
    for (int k = 0; k < SlotCount; k++) {
        int i = (start + k) % SlotCount;
        if (i != editor.curSlot && editor.slots[i].file.name[0]) return i;
    }
    return -1;
}

void resetSlot() {
    EditSlot& s = cur();
    s.file.modified = s.file.readOnly = false;
    s.block.state = BlockState::None;
    s.cursor.lineBuf.screenCol = s.cursor.lineBuf.scroll = s.cursor.lineBuf.bytePos = 0;
    s.view.wantCol = s.view.wantScroll = Columns(0);
    s.cursor.lineBuf.limit = LineLimit;
    s.view.cursorRow = s.cursor.line = 1;
    s.file.lineEndChanged = false;
    s.view.searchMark = false;
    s.view.replaceScope = ReplaceScope::None;
    s.view.drawnTopBefore = s.view.drawnScroll = s.view.drawnRow = 0;
    freeLines();
    s.cursor.node = nullptr;
}

void applyAfterCloseOption() {
    switch (settings.AfterClose) {
    case 1:
        editor.afterCloseAction = AfterCloseAction::AskForFile;
        break;
    case 2:
        editor.afterCloseAction = AfterCloseAction::Filer;
        break;
    case 3:
        editor.afterCloseAction = AfterCloseAction::Quit;
        break;
    default:
        break;
    }
}

void discardSlot(int slot) {
    {
        SlotScope scope(slot);
        EditSlot& s = cur();
        setHistoryValue(s.file.name, HistFiles, s.cursor.line);
        editor.lastClosedDir = directoryPart(s.file.name);
        // The recovery files written while it was edited go with it (a duplicate view of the
        // same file keeps them).
        if (autosaveForget(slot) && !nameHeldElsewhere(slot, s.file.name)) removeRecovery(s.file.name);
        releaseSlot(slot);
        freeSlotLines(slot);
    }
    endDuplicateViewFor(slot);
}
