// The filer's loop and its commands, its sort, mask, directory and file menus, the path/mask
// prompt, and the entry points of the rest of the editor (start-up, the open prompt, after the
// last file was closed). Names typed here are taken in the current window's directory, and a
// command started from here runs there, never in the editor's own working directory.
#include "filer/filer.h"

#include <algorithm>
#include <climits>

#include "config/history.h"
#include "config/masks.h"
#include "config/options.h"
#include "config/paths.h"
#include "config/settings.h"
#include "console/state.h"
#include "console/vscreen.h"
#include "display/messages.h"
#include "display/panes.h"
#include "display/remeasure.h"
#include "display/render.h"
#include "filer/fileops.h"
#include "filer/shell.h"
#include "filer/window.h"
#include "input/command_codes.h"
#include "input/handler_table.h"
#include "input/keymap.h"
#include "input/lineinput.h"
#include "input/menu.h"
#include "input/readcommand.h"
#include "platform/platform.h"
#include "text/lines.h"

// Runs the filer: a loop that draws the one or two listing windows, reads one command from the
// filer map and dispatches it through a handler table, all acting on the current window, until
// Return picks a file, the new-file entry names one, or Escape leaves. The shared state is
// filerState (windows, current, windowCount, sortOrder) and layout.filerRunning; enterFiler must
// run before the loop and leaveFiler after it, so the windows are loaded and unloaded in pairs.
// runFilerFor can first point the current window at a directory or a mask taken from the caller's
// text.
bool filerAvailable() {
    return true;
}

// The window every command acts on; filerState.current is only ever 0 or 1, flipped by
// windowChange and reset to 0 when the second window is hidden.
static FilerWindow& current() {
    return filerState.windows[filerState.current];
}

// A name typed in a window, made full in that window's directory ("./x", "../x" and "x" are
// all taken there; "~" is the user's home).
static std::string resolveInWindow(const std::string& text, const FilerWindow& w) {
    std::string name = text;
    // Only "~" alone or "~/..." is expanded; substr(1) keeps the slash, so "~/a" becomes the home
    // directory followed by "/a", while "~x" is left as typed.
    if (name == "~" || name.compare(0, 2, "~/") == 0)
        name = plat::userProfileDirectory() + name.substr(1);
    // A relative name, including an empty one, is prefixed with the window's path, so "" resolves
    // to the window's own directory.
    if (name.empty() || name[0] != '/') name = w.path + name;
    // The trailing slash is noted before fullPath and put back afterwards if fullPath dropped it.
    bool dirForm = name.back() == '/';
    fullPath(name, w.path.c_str());
    if (dirForm && name.back() != '/') name += '/';
    return name;
}

// Width of the filer's input boxes: half the editing width, 40 at least, one less below 62,
// 60 at most; odd when ambiguous characters are wide.
static int filerInputWidth() {
    // Without a valid edit slot the screen's columns less one stand in for the pane width.
    int p = validSlot(editor.curSlot) ? slotPaneWidth() : console.screenCols - 1;
    int h = p / 2;
    // Worked values: pane 100 gives h 50 and width 49; pane 70 gives h 35, raised to 40; pane 130
    // gives h 65, capped at 60.
    int w = h <= 40 ? 40 : h < 62 ? h - 1 : 60;
    // With ambiguous characters wide, even widths are bumped by one: 40 becomes 41 and 60 becomes
    // 61, while 49 stays.
    if (settings.Ambiguous && !(w & 1)) w++;
    return w;
}

// Repaints what an input box covered: the file's text, or the whole screen without a file.
static void repaintUnderBox() {
    if (validSlot(editor.curSlot))
        redrawSlots();
    else
        clearScreen();
}

// ---- Windows on the screen -------------------------------------------------------------------

static void setActive() {
    // Both windows are set every time, the hidden second one included, so the right one is marked
    // active again when it is shown.
    for (int i = 0; i < 2; i++)
        filerState.windows[i].list.inactive = i == filerState.current ? 0 : 1;
}

static void showWindowPanes() {
    // With one window the second pane is taken off the pane list; its listing is not touched.
    if (filerState.windowCount == 1) removePane(&filerState.windows[1].list.pane);
}

void filerScreenResized() {
    // The layout is recomputed even while the filer is not running; only the reload waits for a
    // running filer.
    layoutFilerWindows();
    if (!layout.filerRunning) return;
    for (FilerWindow& w : filerState.windows) {
        // The cursor is remembered by name so that loadWindow can put it back on the same entry
        // after the reload.
        if (const FilerEntry* e = cursorEntry(w)) rememberCursor(w.path, e->name);
        loadWindow(w);
    }
    showWindowPanes();
    setActive();
}

static void reloadCurrent() {
    loadWindow(current());
}

// ---- Commands --------------------------------------------------------------------------------

static void moveCursor(int delta) {
    FilerWindow& w = current();
    int i = cursorIndex(w);
    // A negative index means there is no entry under the cursor, as in an empty listing.
    if (i < 0) return;
    placeListCursor(w.list, i + delta);
}

static void windowChange() {
    if (filerState.windowCount != 2) return;
    filerState.current = 1 - filerState.current;
    setActive();
}

static void windowNumChange() {
    FilerWindow& second = filerState.windows[1];
    // Showing the second window: it starts inactive, and its pane is removed and then registered
    // so that it is listed only once, and only while the pane list has room.
    if (filerState.windowCount == 1) {
        filerState.windowCount = 2;
        second.list.inactive = 1;
        if (paneCount() < PaneCapacity) {
            removePane(&second.list.pane); // listed once only
            registerPane(&second.list.pane);
        }
    } else {
        // Hiding the second window always returns focus to the first and clears the screen where
        // the second was drawn.
        filerState.windowCount = 1;
        filerState.current = 0;
        removePane(&second.list.pane); // its listing stays for when it is shown again
        clearScreen();
        if (validSlot(editor.curSlot)) redrawSlots();
    }
    setActive();
}

static void reRead() {
    FilerWindow& w = current();
    if (const FilerEntry* e = cursorEntry(w)) rememberCursor(w.path, e->name);
    reloadCurrent();
    clearScreen();
    if (validSlot(editor.curSlot)) redrawSlots();
}

static void markChange() {
    // -1 toggles the entry under the cursor; the cursor then moves down, so repeated presses mark
    // a run of entries.
    toggleMark(current(), -1);
    moveCursor(1);
}

static void markChangeAll() {
    FilerWindow& w = current();
    if (w.markedCount > 0) {
        // In the order they were set, so the sequence ends at 0.
        while (w.markedCount > 0) {
            // marks holds each entry's sequence number with 0 for unmarked; mapping 0 to INT_MAX
            // means the smallest set number is found first and unmarked entries are never picked.
            auto it = std::min_element(w.marks.begin(), w.marks.end(), [](int a, int b) {
                return (a == 0 ? INT_MAX : a) < (b == 0 ? INT_MAX : b);
            });
            toggleMark(w, int(it - w.marks.begin()));
        }
        return;
    }
    // With nothing marked, every file is marked and directories are left unmarked.
    for (size_t i = 0; i < w.sorted.size(); i++)
        if (!w.sorted[i]->isDir) toggleMark(w, int(i));
}

static void setMask(const std::string& text) {
    FilerWindow& w = current();
    // An empty text rebuilds the mask list from the settings alone and clears the window's own
    // mask; any other text is added to the settings' masks.
    if (text.empty()) {
        buildMaskList(settings.filerMask, nullptr);
        w.mask.clear();
    } else {
        buildMaskList(settings.filerMask, text.c_str());
        w.mask = text;
    }
}

static void changeDirCommand() {
    FilerWindow& w = current();
    // A bound argument skips the prompt and changes directory straight away.
    if (keys.boundArgs && keys.boundArgs[0]) {
        changeFilerDirectory(keys.boundArgs[0], true);
        reloadCurrent();
        return;
    }
    std::string text;
    int r = lineInput(msg(MsgPathMask), text, filerInputWidth(), 2048, InputFilerPath, 0);
    if (r > 0) {
        // An empty answer clears the mask, a name that resolves to a directory is entered ("."
        // stays where it is), and anything else becomes the mask.
        if (text.empty()) {
            setMask("");
        } else if (isDirectory(resolveInWindow(text, w))) {
            if (text != ".") changeFilerDirectory(resolveInWindow(text, w), true);
        } else {
            setMask(text);
        }
        rebuildTitle(current());
        reloadCurrent();
    }
    repaintUnderBox();
}

static void sortMenu() {
    static const MsgId items[] = {MsgFilerSortName, MsgFilerSortExt,   MsgFilerSortNew,
                                  MsgFilerSortOld,  MsgFilerSortLarge, MsgFilerSortSmall};
    std::vector<std::string> texts;
    for (MsgId id : items)
        texts.push_back(msg(id));
    int choice = ShowMenu(nullptr, 26, 1, texts);
    // The menu's index is the sort order itself, so the items follow the order values; Escape or
    // the order already in use does nothing.
    if (choice < 0 || choice == filerState.sortOrder) return;
    filerState.sortOrder = choice;
    FilerWindow& w = current();
    if (const FilerEntry* e = cursorEntry(w)) rememberCursor(w.path, e->name);
    reloadCurrent();
}

static void maskMenu() {
    if (options.maskMenuEntries.empty()) return;
    int choice = ShowMenu(nullptr, 14, 1, options.maskMenuEntries);
    if (choice < 0) return;
    const std::string& entry = options.maskMenuEntries[size_t(choice)];
    buildMaskList(settings.filerMask, nullptr);
    if (entry.size() > 1) {
        // The mask is taken from the entry's third character on; "*.*" stands for everything and
        // clears the mask instead.
        std::string mask = entry.substr(std::min<size_t>(2, entry.size()));
        setMask(mask == "*.*" ? "" : mask);
    }
    rebuildTitle(current());
    reloadCurrent();
}

static void dirMenu() {
    // Drives come first, then the newest directory history entries up to DirHistoryCount, all
    // capped at screenRows - 3 entries: 17 on a 20-row screen.
    std::vector<std::string> places = filerState.drives;
    const std::vector<HistoryEntry>& dirs = historyList(HistDirs);
    int taken = 0;
    for (auto it = dirs.rbegin(); it != dirs.rend() && taken < settings.DirHistoryCount;
         ++it, ++taken)
        places.push_back(it->text);
    if (int(places.size()) > console.screenRows - 3)
        places.resize(size_t(std::max(console.screenRows - 3, 0)));
    if (places.empty()) return;
    std::vector<std::string> texts;
    for (size_t i = 0; i < places.size(); i++) {
        // 0-9, then A-Z; entries past Z (very tall screens) have no hot key.
        char key = i < 10 ? char('0' + i) : i < 36 ? char('A' + (i - 10)) : ' ';
        texts.push_back(std::string(1, key) + " " + places[i]);
    }
    int choice = ShowMenu(nullptr, 7, 1, texts);
    if (choice < 0) return;
    changeFilerDirectory(places[size_t(choice)], true);
    reloadCurrent();
}

static void maskClear() {
    setMask("");
    rebuildTitle(current());
    reloadCurrent();
}

// What a file-menu entry asks of the loop.
enum class MenuOutcome { Stay, Leave };

static MenuOutcome newFileEntry(std::string& name) {
    FilerWindow& w = current();
    std::string text;
    int r = lineInput(msg(MsgOpenFile), text, filerInputWidth(), 2048, InputPlain, 0);
    repaintUnderBox();
    // Escape or an empty name stays in the filer; a name at or over PathLimit is dropped silently.
    if (r < 0 || text.empty()) return MenuOutcome::Stay;
    std::string full = resolveInWindow(text, w);
    if (full.size() >= PathLimit) return MenuOutcome::Stay;
    // A directory is entered instead of opened; only a name that is not a directory ends the loop.
    if (isDirectory(full)) {
        changeFilerDirectory(full, true);
        reloadCurrent();
        clearScreen();
        if (validSlot(editor.curSlot)) redrawSlots();
        return MenuOutcome::Stay;
    }
    name = full;
    return MenuOutcome::Leave;
}

static void execEntry() {
    FilerWindow& w = current();
    std::string text;
    const FilerEntry* e = cursorEntry(w);
    // The entry's name as one quoted argument, so that spaces or quotes in it cannot split it
    // or start other commands.
    if (e && !e->isDir) text = plat::shellQuote(e->name);
    // The box starts empty when the cursor is on a directory or on no entry.
    int r = lineInput(msg(MsgShell), text, filerInputWidth(), 2048, InputShell, 0);
    if (r < 0) {
        repaintUnderBox();
        return;
    }
    // The command runs in the window's directory, not the editor's working directory.
    runCommandInTerminal(text, w.path);
    if (validSlot(editor.curSlot)) redrawSlots();
}

static MenuOutcome fileMenu(std::string& name) {
    static const MsgId items[] = {MsgFilerCopy,    MsgFilerMove,    MsgFilerDelete, MsgFilerRename,
                                  MsgFilerMakedir, MsgFilerNewFile, MsgFilerExec};
    std::vector<std::string> texts;
    for (MsgId id : items)
        texts.push_back(msg(id));
    // The index follows the order of items; Escape falls to the default case and does nothing.
    int choice = ShowMenu(nullptr, 1, 1, texts);
    switch (choice) {
    case 0:
        filerCopy(filerInputWidth());
        repaintUnderBox();
        break;
    case 1:
        filerMove(filerInputWidth());
        repaintUnderBox();
        break;
    case 2:
        // Delete draws no box over the text, so nothing is repainted here.
        filerDelete();
        break;
    case 3:
    case 4: {
        // A new name changes the listing: everything is drawn again; otherwise only what the
        // box covered.
        bool changed = choice == 3 ? filerRename(filerInputWidth())
                                   : filerMakeDirectory(filerInputWidth());
        if (changed) {
            clearScreen();
            if (validSlot(editor.curSlot)) redrawSlots();
        } else {
            repaintUnderBox();
        }
        break;
    }
    case 5:
        return newFileEntry(name);
    case 6:
        execEntry();
        break;
    default:
        break;
    }
    return MenuOutcome::Stay;
}

// ---- The loop --------------------------------------------------------------------------------

static void enterFiler() {
    // filerRunning is set first because filerScreenResized and the layout consult it.
    layout.filerRunning = true;
    layoutFilerWindows();
    for (FilerWindow& w : filerState.windows)
        loadWindow(w);
    // With a single window the focus cannot stay on the hidden second one.
    if (filerState.windowCount != 2) filerState.current = 0;
    showWindowPanes();
    setActive();
    rebuildTitle(current());
}

static void leaveFiler() {
    clearMessage();
    // Each window's listing is unloaded as the filer ends.
    for (FilerWindow& w : filerState.windows)
        unloadWindow(w);
    layout.filerRunning = false;
}

// How the loop stands: what the user chose and whether the loop ends.
struct FilerLoop {
    std::string& name;        // the chosen file, or the new-file entry's name
    bool chosen = false;      // a listed file was picked with Return
    bool done = false;        // the loop ends
    bool keepMessage = false; // the next round leaves the message line as it is
};

// Pages move by the height less one, so one line stays in view; rolls move a quarter: height 20
// gives 19 and 5.
static int listHeight() { return current().list.pane.height; }

static void cursorUp(FilerLoop&) { moveCursor(-1); }
static void cursorDown(FilerLoop&) { moveCursor(1); }
static void pageUp(FilerLoop&) { moveCursor(-(listHeight() - 1)); }
static void pageDown(FilerLoop&) { moveCursor(listHeight() - 1); }
static void rollUp(FilerLoop&) { moveCursor(-(listHeight() / 4)); }
static void rollDown(FilerLoop&) { moveCursor(listHeight() / 4); }
static void windowChangeCommand(FilerLoop&) { windowChange(); }
static void windowNumChangeCommand(FilerLoop&) { windowNumChange(); }
static void reReadCommand(FilerLoop&) { reRead(); }
static void markChangeCommand(FilerLoop&) { markChange(); }
static void markChangeAllCommand(FilerLoop&) { markChangeAll(); }
static void changeDir(FilerLoop&) { changeDirCommand(); }
static void sortMenuCommand(FilerLoop&) { sortMenu(); }
static void maskMenuCommand(FilerLoop&) { maskMenu(); }
static void dirMenuCommand(FilerLoop&) { dirMenu(); }
static void maskClearCommand(FilerLoop&) { maskClear(); }

// Return: a directory is entered, a file is chosen.
static void enterOrChoose(FilerLoop& loop) {
    FilerWindow& w = current();
    const FilerEntry* under = cursorEntry(w);
    if (!under) return;
    if (under->isDir) {
        changeFilerDirectory(under->name, false);
        reloadCurrent();
    } else {
        // The cursor is remembered so that the next run of the filer comes back to this file.
        rememberCursor(w.path, under->name);
        loop.name = w.path + under->name;
        loop.chosen = true;
        loop.done = true;
    }
}

static void leave(FilerLoop& loop) {
    FilerWindow& w = current();
    if (const FilerEntry* under = cursorEntry(w)) rememberCursor(w.path, under->name);
    loop.done = true;
}

static void fileMenuCommand(FilerLoop& loop) {
    // keepMessage lets the result of a copy, move or delete outlive the next round's clearMessage.
    if (fileMenu(loop.name) == MenuOutcome::Leave)
        loop.done = true;
    else
        loop.keepMessage = true;
}

static void redraw(FilerLoop&) {
    // The screen is measured again and the windows reloaded before everything is redrawn.
    remeasureScreen();
    filerScreenResized();
    clearScreen();
}

// What each command of the filer map does; op_EffExec and op_EffBackSpace do nothing.
static const HandlerTable<FilerLoop> filerCommands = {
    {EffCmd::op_EffCursorUp, cursorUp},
    {EffCmd::op_EffCursorDown, cursorDown},
    {EffCmd::op_EffPageUp, pageUp},
    {EffCmd::op_EffPageDown, pageDown},
    {EffCmd::op_EffRollUp, rollUp},
    {EffCmd::op_EffRollDown, rollDown},
    {EffCmd::op_EffWindowChange, windowChangeCommand},
    {EffCmd::op_EffWindowNumChange, windowNumChangeCommand},
    {EffCmd::op_EffReRead, reReadCommand},
    {EffCmd::op_EffMarkChange, markChangeCommand},
    {EffCmd::op_EffMarkChangeAll, markChangeAllCommand},
    {EffCmd::op_EffChangeDir, changeDir},
    {EffCmd::op_EffReturn, enterOrChoose},
    {EffCmd::op_EffEscape, leave},
    {EffCmd::op_EffFileMenu, fileMenuCommand},
    {EffCmd::op_EffSortMenu, sortMenuCommand},
    {EffCmd::op_EffMaskMenu, maskMenuCommand},
    {EffCmd::op_EffDirMenu, dirMenuCommand},
    {EffCmd::op_EffMaskClear, maskClearCommand},
    {EffCmd::op_EffRedraw, redraw},
};

bool runFiler(std::string& name) {
    enterFiler();
    // The loop holds a reference to name, so a chosen file or a new-file name lands directly in
    // the caller's string.
    name.clear();
    FilerLoop loop{name};
    while (!loop.done) {
        FilerWindow& w = current();
        const FilerEntry* under = cursorEntry(w);
        // The footer shows the full path of the entry under the cursor, empty when there is none.
        w.list.footer = under ? w.path + under->name : "";
        drawAllPanes();
        if (!loop.keepMessage) clearMessage();
        loop.keepMessage = false;
        console.vs.cursorRequest = 2;
        Command command = readCommand(MapFiler);
        if (command.kind == Command::Resize) {
            takeResize();
        } else if (command.kind == Command::Text) {
            int ch = command.key.code;
            // Only the upper-case letters A to Z start a first-letter search; any other typed text
            // is ignored.
            if (ch >= 'A' && ch <= 'Z') firstLetterSearch(w.list, ch);
        } else if (command.kind == Command::Run) {
            filerCommands.run(command.index, loop);
        }
    }
    leaveFiler();
    return loop.chosen;
}

// ---- Entry points ----------------------------------------------------------------------------

std::string runFilerFor(const std::string& input, bool* chosen) {
    if (!input.empty()) {
        FilerWindow& w = current();
        // The input is made absolute in the current window; trailing slashes are then stripped (a
        // lone "/" kept) so "dir/" tests as a directory.
        std::string full = absoluteName(input, w.path);
        std::string base = full;
        while (base.size() > 1 && base.back() == '/')
            base.pop_back();
        if (isDirectory(base)) {
            changeFilerDirectory(base, true);
        } else if (hasWildcard(full)) {
            size_t slash = full.rfind('/');
            std::string dir = slash == std::string::npos ? "" : full.substr(0, slash + 1);
            std::string pattern = slash == std::string::npos ? full : full.substr(slash + 1);
            if (!dir.empty() && isDirectory(dir)) changeFilerDirectory(dir, true);
            setMask(pattern);
            rebuildTitle(current());
        }
    }
    std::string name;
    bool picked = runFiler(name);
    // chosen is optional; the returned name is empty when the user left without choosing.
    if (chosen) *chosen = picked;
    return name;
}

void initFiler() {
    setupDrives();
    setupFilerWindows();
    // The sort order comes from the "sort" option's text, read once at start-up.
    filerState.sortOrder = sortOrderFromText(lookupOption("sort"));
}
