// Open-file slots: taking and releasing slots, opening, switching, closing, quitting, and what
// follows the last close.
#include "files/slots.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "config/history.h"
#include "config/keywords.h"
#include "config/paths.h"
#include "config/settings.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "console/state.h"
#include "console/vscreen.h"
#include "display/messages.h"
#include "display/panes.h"
#include "display/render.h"
#include "filer/filer.h"
#include "files/autosave.h"
#include "files/duplicate.h"
#include "files/loader.h"
#include "files/lockfile.h"
#include "files/recovery.h"
#include "files/writer.h"
#include "input/lineinput.h"
#include "input/menu.h"
#include "input/prompts.h"
#include "platform/platform.h"
#include "text/cursor.h"
#include "text/lines.h"

// Rings the bell, shows a message and waits for one key.
static void failWith(const std::string& text) {
    ringBell();
    showMessage(text);
    waitForKey();
}

bool fileNameFits(const std::string& name) {
    if (name.size() <= FileNameLimit) return true;
    failWith(msg(MsgNameTooLong));
    return false;
}

// True for a path that starts at a root ("/", "//server" or a drive such as "C:/"). A relative
// name too long to be joined to its directory stays relative after fullPath.
static bool isRooted(const std::string& name) {
    return (!name.empty() && name[0] == '/') ||
           (name.size() >= 3 && name[1] == ':' && name[2] == '/');
}

int takeSlot(const char* name, SlotLock lock) {
    int slot = -1;
    for (int i = 0; i < SlotCount; i++)
        if (!editor.slots[i].file.name[0]) {
            slot = i;
            break;
        }
    if (slot < 0) {
        failWith(msg(MsgNoMoreFiles));
        return 0;
    }
    if (lock == SlotLock::Register && !lockAdd(name)) {
        failWith(lockRefusalText());
        return 0;
    }
    snprintf(editor.slots[slot].file.name, FileNameSize, "%s", name);
    editor.prevSlot = editor.curSlot;
    editor.curSlot = slot;
    return 1;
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

int switchToSlot(int slot) {
    if (!validSlot(slot) || !editor.slots[slot].file.name[0]) return 0;
    if (validSlot(editor.curSlot) && editor.slots[editor.curSlot].file.name[0]) storeCurrentLine();
    editor.prevSlot = editor.curSlot;
    editor.curSlot = slot;
    EditSlot& s = cur();
    if (s.file.time != -1) {
        plat::FileStat st;
        if (plat::fsStat(s.file.name, st) && st.ctime != s.file.time)
            showMessage(msg(MsgRewrittenNotice));
    }
    if (layout.splitMode != SplitMode::None) {
        setPaneRow(s.view.cursorRow);
        computeSplitLayout();
        invalidateActivePane();
    }
    fitSlotToPane();
    return 1;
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
    fitSlotToPane();
    s.view.cursorRow = s.cursor.line = 1;
    s.file.lineEndChanged = false;
    s.view.searchMark = false;
    s.view.replaceScope = ReplaceScope::None;
    s.view.drawnTopBefore = s.view.drawnScroll = s.view.drawnRow = 0;
    freeLines();
    s.cursor.node = nullptr;
}

int openFile(const char* rawName, int noAsk) {
    std::string name = rawName;
    fullPath(name);
    // Every later step (slot, lock file, history, save) carries the whole name, so a name that
    // does not fit is refused here and never acted on in a shortened form.
    if (!isRooted(name)) name = currentDirectory() + "/" + name;
    if (!fileNameFits(name)) return OpenFailed;
    for (int i = 0; i < SlotCount; i++)
        if (editor.slots[i].file.name[0] && name == editor.slots[i].file.name)
            return switchToSlot(i) ? OpenOk : OpenFailed;

    bool inLowerPane = layout.splitMode != SplitMode::None && layout.paneSlot[1] == editor.curSlot;
    int savedPrev = editor.prevSlot;
    // The slot being left keeps its current line's edits in its text before another becomes
    // current: whatever happens while the new file is read (a question, a hang-up) sees them.
    if (validSlot(editor.curSlot)) storeCurrentLine();
    if (!takeSlot(name.c_str(), SlotLock::Register)) return OpenFailed;
    resetSlot();
    NewFileQuestion question = noAsk == 1 ? NewFileQuestion::Skip : NewFileQuestion::Ask;
    int r = loadFile(name.c_str(), DetectEncoding, LineFromHistory, question, RecoveryOffer::Offer);
    if (r != OpenOk) {
        int failed = editor.curSlot;
        releaseSlot(failed);
        freeSlotLines(failed);
        editor.curSlot = editor.prevSlot;
        editor.prevSlot = savedPrev;
        return r;
    }
    if (lockTookOver()) {
        // After the load, whose own messages it joins.
        std::string told = currentMessage();
        showMessage((told.empty() ? "" : told + "  ") + msg(MsgLockTakenOver));
    }
    if (settings.DirHistoryCount > 0) touchHistory(directoryPart(name), HistDirs);
    if (layout.splitMode != SplitMode::None) {
        layout.paneSlot[inLowerPane ? 1 : 0] = editor.curSlot;
        editor.prevSlot = savedPrev;
        fitSlotToPane(); // the width of the pane it went into
    }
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
    return OpenOk;
}

// ---- Open prompts ----------------------------------------------------------------------------

int openPrompt(MsgId title, int noAsk) {
    for (;;) {
        drawAllPanes();
        std::string input;
        int row = validSlot(editor.curSlot) ? -1 : console.startCursorRow;
        if (lineInput(msg(title), input, promptWidth(), 2048, InputFileName, row) < 0) {
            clearMessage();
            return 0;
        }
        std::string name = input;
        bool typed = true;
        if (namesForFiler(input)) {
            // Without the filer the prompt is asked again for a file name.
            if (!filerAvailable()) continue;
            redrawSlots();
            clearMessage();
            bool chosen = false;
            name = runFilerFor(input, &chosen);
            typed = false;
            if (chosen) editor.afterCloseAction = AfterCloseAction::Filer;
        }
        if (name.empty()) {
            drawAllPanes();
            return 0;
        }
        if (typed) editor.afterCloseAction = AfterCloseAction::AskForFile;
        int r = openFile(name.c_str(), noAsk);
        if (r == OpenDeclined) continue;
        return r == OpenOk ? 1 : 0;
    }
}

// ---- Closing ---------------------------------------------------------------------------------

int closeSlot(int slot) {
    if (!validSlot(slot) || !editor.slots[slot].file.name[0]) return 1;
    if (validSlot(editor.curSlot)) storeCurrentLine();
    {
        // The slot that was current before is current again however this ends, also when the
        // save question is cancelled.
        SlotScope scope(slot);
        storeCurrentLine();
        EditSlot& s = cur();
        if (s.file.modified && !s.file.readOnly) {
            if (!saveFile(s.file.name, 0)) return 0;
        }
        setHistoryValue(s.file.name, HistFiles, s.cursor.line);
        editor.lastClosedDir = directoryPart(s.file.name);
        // The recovery files written while it was edited go with it (a duplicate view of the
        // same file keeps them).
        if (autosaveForget(slot) && !nameHeldElsewhere(slot, s.file.name)) removeRecovery(s.file.name);
        releaseSlot(slot);
        freeSlotLines(slot);
    }
    endDuplicateViewFor(slot);
    layout.splitMode = SplitMode::None;
    layout.paneSlot[0] = layout.paneSlot[1] = -1;
    invalidateActivePane();
    return 1;
}

// The open prompt with no file open; leaves curSlot NoSlot when it opened nothing.
static void askForFirstFile() {
    editor.curSlot = AskingForFileSlot;
    if (!openPrompt(MsgOpenFile, 0) || !validSlot(editor.curSlot)) editor.curSlot = NoSlot;
}

void afterLastClose() {
    editor.prevSlot = NoSlot;
    switch (editor.afterCloseAction) {
    case AfterCloseAction::AskForFile:
        clearScreen();
        askForFirstFile();
        break;
    case AfterCloseAction::Filer: {
        if (!filerAvailable()) {
            clearScreen();
            askForFirstFile();
            break;
        }
        editor.curSlot = NoSlot;
        clearScreen();
        std::string chosen =
            runFilerFor(editor.lastClosedDir.empty() ? "" : editor.lastClosedDir + "/");
        if (!chosen.empty() && openFile(chosen.c_str(), 0) == OpenOk) break;
        editor.curSlot = NoSlot;
        break;
    }
    case AfterCloseAction::Quit:
        editor.curSlot = NoSlot;
        break;
    }
    if (!validSlot(editor.curSlot)) editor.curSlot = NoSlot;
    // Opening from the "no file" state leaves AskingForFileSlot there; no slot was current.
    editor.prevSlot = NoSlot;
}

void openFilePromptAtStart() {
    askForFirstFile();
    editor.prevSlot = NoSlot;
}

