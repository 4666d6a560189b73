// Opening and closing files as the user sees it: the open prompt and openFile with their
// questions and messages, switching slots, closing with the save question, and what follows
// the last close.
#include "commands/file_open.h"

#include <cstring>
#include <ctime>
#include <string>

#include "commands/file_save.h"
#include "config/history.h"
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
#include "files/duplicate.h"
#include "files/insert.h"
#include "files/lockfile.h"
#include "input/lineinput.h"
#include "input/prompts.h"
#include "text/cursor.h"
#include "text/lines.h"

// Rings the bell, shows a message and waits for one key.
static void failWith(const std::string& text) {
    ringBell();
    showMessage(text);
    waitForKey();
}

bool fileNameFits(const std::string& name) {
    if (nameFits(name)) return true;
    failWith(msg(MsgNameTooLong));
    return false;
}

void reportLockTrouble() {
    switch (takeLockTrouble()) {
    case LockTrouble::None:
        break;
    case LockTrouble::Locked:
        failWith(msg(MsgLockLocked));
        break;
    case LockTrouble::UnableToOpen:
        failWith(msg(MsgLockUnableOpen));
        break;
    }
}

std::string lockRefusalText(bool unlisted) {
    std::string text = msg(MsgAlreadyOpen);
    if (unlisted) text += std::string(" ") + msg(MsgLockClearHint);
    return text;
}

SlotTake takeSlotTelling(const char* name, LockCheck check) {
    SlotTake taken = takeSlot(name, check);
    reportLockTrouble();
    switch (taken) {
    case SlotTake::Taken:
    case SlotTake::TookOverLock:
        break;
    case SlotTake::NoFreeSlot:
        failWith(msg(MsgNoMoreFiles));
        break;
    case SlotTake::LockRefused:
    case SlotTake::LockRefusedUnlisted:
        failWith(lockRefusalText(taken == SlotTake::LockRefusedUnlisted));
        break;
    }
    return taken;
}

void releaseSlotTelling(int slot) {
    releaseSlot(slot);
    reportLockTrouble();
}

// True for a path that starts at a root ("/", "//server" or a drive such as "C:/"). A relative
// name too long to be joined to its directory stays relative after fullPath.
static bool isRooted(const std::string& name) {
    return (!name.empty() && name[0] == '/') ||
           (name.size() >= 3 && name[1] == ':' && name[2] == '/');
}

int switchToSlot(int slot) {
    SlotEntry entry = enterSlot(slot);
    if (!entry.entered) return 0;
    if (entry.rewritten) showMessage(msg(MsgRewrittenNotice));
    if (layout.splitMode != SplitMode::None) {
        setPaneRow(cur().view.cursorRow);
        computeSplitLayout();
        invalidateActivePane();
    }
    fitSlotToPane();
    return 1;
}

// ---- Loading ---------------------------------------------------------------------------------

// Asks what to do with the recovery file of name: recover, delete, or (also Escape) leave it for
// later. fileChanged: the file was modified after the recovery file was written, which says so.
static RecoveryOffer askRecovery(const char* name, const RecoveryInfo& info, bool fileChanged) {
    char when[32] = "?";
    time_t t = static_cast<time_t>(info.time);
    if (struct tm* tm = std::localtime(&t)) std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", tm);
    int a = askChoice(formatMsg(fileChanged ? MsgRecoveryFoundOlder : MsgRecoveryFound, name, when),
                      "rdl");
    clearMessage();
    return a == 'r' ? RecoveryOffer::Recover : a == 'd' ? RecoveryOffer::Delete : RecoveryOffer::Leave;
}

// Said while a file is read (and left for the outcome to replace).
static void showReading(const char* name) {
    showMessage(std::string(msg(MsgReading)) + " " + name);
}

// A failed load told: the bell, the reason (none for a directory) and a key.
static int loadFailed(LoadTrouble trouble) {
    switch (trouble) {
    case LoadTrouble::None:
        break;
    case LoadTrouble::NotRegularFile:
    case LoadTrouble::ReadError:
        ringBell();
        showMessage(msg(MsgUnknownError));
        readKeyCode();
        break;
    case LoadTrouble::PermissionDenied:
    case LoadTrouble::Unreadable:
        ringBell();
        showMessage(msg(trouble == LoadTrouble::Unreadable ? MsgUnknownError : MsgPermissionDenied));
        waitForKey();
        break;
    }
    return OpenFailed;
}

int loadFileAsking(const char* name, int encoding, int line, NewFileQuestion question,
                   RecoveryOffer recoveryOffer) {
    for (;;) {
        fitSlotToPane();
        LoadResult r = loadFile(name, encoding, line, question, recoveryOffer);
        switch (r.status) {
        case LoadStatus::AskRecovery:
            recoveryOffer = askRecovery(name, r.recovery, r.fileChanged);
            continue;
        case LoadStatus::AskNewFile: {
            std::string q = formatMsg(MsgNotFoundNewFile, name) + " ? (Y/N) ";
            int a = askKey(q);
            if (!(a == 'y' || a == '\r' || a == '\n')) {
                clearMessage();
                return OpenDeclined;
            }
            question = NewFileQuestion::Skip;
            continue;
        }
        case LoadStatus::Failed:
            if (r.trouble == LoadTrouble::ReadError) showReading(name);
            return loadFailed(r.trouble);
        case LoadStatus::NewFile:
            fitSlotToPane();
            showMessage(msg(MsgNewFile));
            return OpenOk;
        case LoadStatus::Loaded:
            showReading(name);
            fitSlotToPane();
            clearMessage();
            if (r.lossyLines) showMessage(formatMsg(MsgLossyLines, r.lossyLines));
            else if (r.recovered) showMessage(msg(MsgRecovered));
            return OpenOk;
        }
    }
}

// ---- Opening ---------------------------------------------------------------------------------

int openFile(const char* rawName, NewFileQuestion question) {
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
    SlotTake taken = takeSlotTelling(name.c_str(), LockCheck::Register);
    if (!slotTaken(taken)) return OpenFailed;
    resetSlot();
    int r = loadFileAsking(name.c_str(), DetectEncoding, LineFromHistory, question,
                           RecoveryOffer::Offer);
    if (r != OpenOk) {
        int failed = editor.curSlot;
        releaseSlotTelling(failed);
        freeSlotLines(failed);
        editor.curSlot = editor.prevSlot;
        editor.prevSlot = savedPrev;
        return r;
    }
    if (taken == SlotTake::TookOverLock) {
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
    applyAfterCloseOption();
    return OpenOk;
}

int openPrompt(MsgId title, NewFileQuestion question) {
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
        int r = openFile(name.c_str(), question);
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
            if (!saveFile(s.file.name, SaveWhen::AskIfModified)) return 0;
        }
    }
    discardSlot(slot);
    reportLockTrouble();
    layout.splitMode = SplitMode::None;
    layout.paneSlot[0] = layout.paneSlot[1] = -1;
    invalidateActivePane();
    return 1;
}

// The open prompt with no file open; leaves curSlot NoSlot when it opened nothing.
static void askForFirstFile() {
    editor.curSlot = AskingForFileSlot;
    if (!openPrompt(MsgOpenFile) || !validSlot(editor.curSlot)) editor.curSlot = NoSlot;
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
        if (!chosen.empty() && openFile(chosen.c_str()) == OpenOk) break;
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

// ---- Inserting and the duplicate view --------------------------------------------------------

bool insertFileTelling(const char* name) {
    InsertResult r = insertFileAtCursor(name);
    if (r.opened) showMessage(msg(MsgPleaseWait)); // said while the file is read
    switch (r.trouble) {
    case InsertTrouble::None:
        fitSlotToPane();
        clearMessage();
        if (r.lossyLines) showMessage(formatMsg(MsgLossyLines, r.lossyLines));
        return true;
    case InsertTrouble::NoSuchFile:
        failWith(formatMsg(MsgNoSuchFile, name));
        break;
    case InsertTrouble::PermissionDenied:
        failWith(msg(MsgPermissionDenied));
        break;
    case InsertTrouble::Unreadable:
        failWith(msg(MsgUnknownError));
        break;
    }
    return false;
}

void closeDuplicateView() {
    DuplicateView v = duplicateView;
    duplicateView = DuplicateView{};
    if (validSlot(editor.curSlot)) storeCurrentLine();
    if (validSlot(v.duplicate) && editor.slots[v.duplicate].file.name[0]) {
        releaseSlotTelling(v.duplicate);
        freeLinesOf(v.duplicate);
    }
    editor.curSlot = v.source;
    editor.prevSlot = v.savedPrev;
    layout.splitMode = SplitMode::None;
    layout.paneSlot[0] = layout.paneSlot[1] = -1;
    fitSlotToPane();
    loadLineIntoPane();
    invalidateActivePane();
}
