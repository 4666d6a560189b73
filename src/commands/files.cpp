// The file commands: the open prompts, closing, switching and choosing among the open files,
// quitting, the read-only switch, saving, inserting a file and the file menu.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "commands/file_open.h"
#include "commands/file_save.h"
#include "commands/handlers.h"
#include "config/history.h"
#include "config/paths.h"
#include "config/settings.h"
#include "console/output.h"
#include "display/messages.h"
#include "display/panes.h"
#include "display/render.h"
#include "filer/filer.h"
#include "files/duplicate.h"
#include "files/slots.h"
#include "input/lineinput.h"
#include "input/menu.h"
#include "input/prompts.h"
#include "platform/platform.h"
#include "text/lines.h"
#include "unicode/utf8.h"

// A name with no file behind it gets the question whether to start it as a new file.
void op_file_open() {
    openPrompt(MsgOpenFile);
}

// Skip lets a missing name become a new file at once, without the question.
void op_file_open_new() {
    openPrompt(MsgNewFileTitle, NewFileQuestion::Skip);
}

// openPrompt also returns 1 when it only switched to a file already open, so that file is made
// read-only too.
void op_file_open_readonly() {
    if (openPrompt(MsgOpenFile) && validSlot(editor.curSlot)) cur().file.readOnly = 1;
}

// The name is copied before closeSlot discards the slot, so the history can still be given it
// afterwards.
void op_file_close() {
    std::string name = cur().file.name;
    int closing = editor.curSlot;
    if (!closeSlot(closing)) return;
    // The previous slot comes first, then the next open slot from the current one (from 0 when
    // none is current). Only when neither can be entered does the closed name go into the history
    // and afterLastClose decide what follows.
    if (!switchToSlot(editor.prevSlot) &&
        !switchToSlot(nextOpenSlot(editor.curSlot < 0 ? 0 : editor.curSlot))) {
        touchHistory(name, HistFiles);
        editor.curSlot = NoSlot;
        afterLastClose();
        return;
    }
    editor.prevSlot = nextOpenSlot(editor.curSlot);
}

// Slots close in index order, each made current and drawn first so its save question shows its own
// text. A cancel stops the loop: slots before it are closed, it and later ones stay open.
void op_file_aclose() {
    for (int i = 0; i < SlotCount; i++) {
        if (!editor.slots[i].file.name[0]) continue;
        editor.curSlot = i;
        redrawSlots();
        drawAllPanes();
        if (!closeSlot(i)) {
            editor.curSlot = i;
            return;
        }
    }
    editor.curSlot = NoSlot;
    afterLastClose();
}

// The new file is opened before the old one closes. If nothing was opened, or the prompt switched
// to the current file (fresh equals old), nothing is closed.
void op_file_copen() {
    int old = editor.curSlot;
    if (!openPrompt(MsgOpenFile)) return;
    int fresh = editor.curSlot;
    if (fresh == old) return;
    // With old current again and fresh as prevSlot, op_file_close's first switch lands on the new
    // file.
    editor.curSlot = old;
    redrawSlots();
    editor.prevSlot = fresh;
    op_file_close();
    // When the close ended on another slot, the new file is made current explicitly.
    if (validSlot(fresh) && editor.slots[fresh].file.name[0] && editor.curSlot != fresh) {
        switchToSlot(fresh);
        redrawSlots();
    }
}

// The previous slot when it is another used slot, otherwise the next open one; nothing happens
// when nextOpenSlot gives a negative slot.
void op_file_toggle() {
    int target = (validSlot(editor.prevSlot) && editor.prevSlot != editor.curSlot &&
                  editor.slots[editor.prevSlot].file.name[0])
                     ? editor.prevSlot
                     : nextOpenSlot(editor.curSlot);
    if (target >= 0) switchToSlot(target);
}

// The first bytes of a name, at most maxBytes, never ending inside a character.
static std::string leadingBytes(const char* name, int maxBytes) {
    size_t n = strlen(name);
    // A negative limit, from a very narrow pane, gives an empty name rather than a bad cut.
    if (maxBytes < 0) maxBytes = 0;
    if (n <= size_t(maxBytes)) return name;
    // charStartAt backs the cut up to the start of the character that holds byte maxBytes.
    n = size_t(charStartAt(name, Bytes(maxBytes)).n);
    return std::string(name, n);
}

// Each row is the list number, '*' for a modified file or a space, then as much of the name as
// fits in the pane width less six. Example: the second used slot, modified, reads "2* " followed
// by its name.
void op_file_select() {
    storeCurrentLine(); // a change on the current line marks its entry modified
    std::vector<std::string> texts;
    std::vector<int> order;
    int initial = 0;
    int p = slotPaneWidth();
    for (int i = 0; i < SlotCount; i++) {
        if (!editor.slots[i].file.name[0]) continue;
        // The menu opens on the current slot's row; order maps rows back to slot indexes.
        if (i == editor.curSlot) initial = int(order.size());
        char head[16];
        snprintf(head, sizeof head, "%d%c ", int(order.size()) + 1,
                 editor.slots[i].file.modified ? '*' : ' ');
        texts.push_back(head + leadingBytes(editor.slots[i].file.name, p - 6));
        order.push_back(i);
    }
    int chosen = ShowMenu("", -1, -1, texts, initial);
    drawAllPanes();
    if (chosen < 0) return;
    int slot = order[chosen];
    // In a split view, a slot not shown in either pane replaces the active pane's slot, and the
    // other pane's slot becomes prevSlot. A slot already in a pane is switched to normally.
    if (layout.splitMode != SplitMode::None && slot != layout.paneSlot[0] && slot != layout.paneSlot[1]) {
        storeCurrentLine();
        int pane = layout.paneSlot[1] == editor.curSlot ? 1 : 0;
        editor.prevSlot = layout.paneSlot[1 - pane];
        layout.paneSlot[pane] = slot;
        editor.curSlot = slot;
        fitSlotToPane();
        setPaneRow(cur().view.cursorRow);
        invalidateActivePane();
        return;
    }
    switchToSlot(slot);
}

// One question covers every modified, writable file. Cancel stops the quit, yes saves each one
// (adding it to the history when the save succeeds), no saves none. A failed save does not stop
// the quit question that follows.
void op_file_quit() {
    storeCurrentLine();
    drawAllPanes();
    bool asked = false, saveAll = false;
    for (int i = 0; i < SlotCount; i++) {
        if (!editor.slots[i].file.name[0]) continue;
        SlotScope scope(i);
        storeCurrentLine();
        EditSlot& s = cur();
        if (!s.file.modified || s.file.readOnly) continue;
        if (!asked) {
            asked = true;
            int a = askYesNoCancel(msg(MsgSaveModified));
            if (a < 0) return;
            saveAll = a == 1;
        }
        if (saveAll && saveFile(s.file.name, SaveWhen::Always)) touchHistory(s.file.name, HistFiles);
    }
    if (askYesNoCancel(msg(MsgQuitEditor)) != 1) return;
    // Only after the quit is confirmed: each file's cursor line is kept in the history, then its
    // slot and lines are released.
    for (int i = 0; i < SlotCount; i++) {
        if (!editor.slots[i].file.name[0]) continue;
        setHistoryValue(editor.slots[i].file.name, HistFiles, editor.slots[i].cursor.line);
        releaseSlotTelling(i);
        freeSlotLines(i);
    }
    editor.curSlot = NoSlot;
    editor.prevSlot = NoSlot;
}

void op_file_readonly() {
    // 1 - readOnly flips between 0 and 1.
    cur().file.readOnly = 1 - cur().file.readOnly;
}

// Shows the two slots one above the other: the current slot on top, prevSlot below.
static void splitAboveEachOther() {
    layout.splitMode = SplitMode::UpperLower;
    computeSplitLayout();
    storeCurrentLine();
    loadLineIntoPane();
    setPaneRow(cur().view.cursorRow);
    invalidateActivePane();
    clearMessage();
}

// A second call, while the view is shown, closes it instead.
void op_file_duplicate() {
    if (duplicateView.active) {
        closeDuplicateView();
        return;
    }
    int source = editor.curSlot;
    int savedPrev = editor.prevSlot;
    int free = -1;
    for (int i = 0; i < SlotCount && free < 0; i++)
        if (!editor.slots[i].file.name[0]) free = i;
    if (free < 0) {
        ringBell();
        showMessage(msg(MsgNoMoreFiles));
        waitForKey();
        return;
    }
    storeCurrentLine();
    int line = cur().cursor.line;
    // The source slot has the name registered in the lock file already; the copy shares it.
    takeSlot(cur().file.name, LockCheck::Skip);
    resetSlot();
    if (loadFileAsking(cur().file.name, DetectEncoding, line, NewFileQuestion::Skip) != OpenOk) {
        int failed = editor.curSlot;
        releaseSlotTelling(failed);
        freeLinesOf(failed);
        editor.curSlot = source;
        editor.prevSlot = savedPrev;
        loadLineIntoPane();
        return;
    }
    // The copy is always read-only. The source stays current in the upper pane, the copy is
    // prevSlot below it, and savedPrev is kept for closeDuplicateView to restore.
    cur().file.readOnly = true;
    duplicateView = DuplicateView{true, free, source, savedPrev};
    editor.curSlot = source;
    editor.prevSlot = free;
    splitAboveEachOther();
}

void op_file_insert() {
    EditSlot& s = cur();
    // Only a message, with no bell and no key wait.
    if (s.file.readOnly) {
        showMessage(formatMsg(MsgIsReadOnly, s.file.name));
        return;
    }
    storeCurrentLine();
    drawAllPanes();
    std::string input;
    if (lineInput(msg(MsgInsertFile), input, promptWidth(), 2048, InputFileName, -1) < 0) {
        clearMessage();
        return;
    }
    std::string name = input;
    if (namesForFiler(input)) {
        // Masks and directories are for the filer to resolve; without it there is no file.
        redrawSlots(); // the prompt's box goes before the filer's windows come
        clearMessage();
        // Only a file picked in the list is inserted, not a name typed for a new file.
        bool chosen = false;
        name = filerAvailable() ? runFilerFor(input, &chosen) : "";
        if (!chosen) name.clear();
        redrawSlots();
    }
    if (name.empty()) {
        drawAllPanes();
        return;
    }
    fullPath(name);
    if (!fileNameFits(name)) return;
    insertFileTelling(name.c_str());
}

void op_file_save() {
    EditSlot& s = cur();
    if (s.file.readOnly) {
        showMessage(formatMsg(MsgIsReadOnly, s.file.name));
        return;
    }
    drawAllPanes();
    storeCurrentLine();
    std::string name = s.file.name;
    // With AskSave on, the user may change the target; a cancel or an empty name saves nothing.
    if (settings.AskSave) {
        if (lineInput(msg(MsgOutputFile), name, promptWidth(), 2048, InputOutput, -1) != 1) return;
        if (name.empty()) return;
    }
    if (!saveFile(name.c_str(), SaveWhen::Always)) return;
    // The change time is taken only for a save under the slot's own name, and -1 when stat fails.
    // A copy under another name leaves it as it was.
    if (name == s.file.name) {
        plat::FileStat st;
        s.file.time = plat::fsStat(name.c_str(), st) ? st.ctime : -1;
    }
    showMessage(std::string(msg(MsgSaveSuccess)) + " " + name);
}
