// The filer windows' state and the operations on one window: layout, loading a directory into
// the list widget, changing directory, marks, the title, and the small tables that remember
// where the user was (the cursor per directory, the last directory per drive).
#include "filer/window.h"

#include <algorithm>

#include "config/paths.h"
#include "config/settings.h"
#include "console/state.h"
#include "console/vscreen.h"
#include "filer/entryline.h"
#include "platform/platform.h"

// The one state both windows, the drive list, the per-drive directories and the cursor memory live
// in; every function here reads or changes it directly.
FilerState filerState;

// ---- Layout and set-up -----------------------------------------------------------------------

void layoutFilerWindows() {
    // Example: 80 columns give 40 per window; with drawn frames (FrameChar 2 or more) 39, and with
    // Ambiguous set the mask with ~1 makes it 38, an even width.
    int width = console.screenCols / 2;
    if (settings.FrameChar >= 2) {
        width--;
        if (settings.Ambiguous) width &= ~1;
    }
    // Each window keeps at least one column on a very narrow screen.
    width = std::max(width, 1);
    for (int i = 0; i < 2; i++) {
        FilerWindow& w = filerState.windows[i];
        w.width = width;
        // The second window starts where the first ends; row 0 stays above both panes, so the
        // height is one row less than the screen.
        w.list.pane.x = i * width;
        w.list.pane.y = 1;
        w.list.pane.width = width;
        w.list.pane.height = std::max(console.screenRows - 1, 1);
    }
}

void setupFilerWindows() {
    std::string dir = plat::currentDirectory();
    // The path must end in '/'. An overlong one is first cut to the length copyCharacters gives
    // for PathLimit - 1 bytes, and then the '/' is added.
    if (dir.empty() || dir.back() != '/') {
        if (dir.size() > PathLimit - 1)
            dir.resize(copyCharacters(dir.data(), dir.c_str(), PathLimit - 1));
        dir += '/';
    }
    for (FilerWindow& w : filerState.windows) {
        initList(w.list);
        w.path = dir;
        w.entries.clear();
        w.sorted.clear();
        w.marks.clear();
        w.markSequence = w.markedCount = 0;
        w.loaded = false;
    }
    layoutFilerWindows();
    // One window is shown at first, the left one current; loaded stays false, so nothing is listed
    // until a window is loaded.
    filerState.windowCount = 1;
    filerState.current = 0;
}

static std::string slashed(std::string text) {
    // Example: "c:\tmp" becomes "C:/tmp"; only a lower-case drive letter is raised.
    std::replace(text.begin(), text.end(), '\\', '/');
    if (text.size() >= 2 && text[1] == ':' && text[0] >= 'a' && text[0] <= 'z')
        text[0] = char(text[0] - 32);
    return text;
}

void setupDrives() {
    filerState.drives = plat::fsDriveRoots();
    std::string extra;
    if (!plat::envGet("ZIB_PATH", extra) || extra.empty()) return;
    char sep = plat::pathListSeparator();
    size_t start = 0;
    // Pieces are split at ';' and at the platform's list separator, and empty pieces are skipped.
    // Example: "a;;b;" yields "a" and "b". After the last piece start passes the size and the loop
    // ends.
    while (start <= extra.size()) {
        size_t end = extra.find_first_of(std::string(";") + sep, start);
        if (end == std::string::npos) end = extra.size();
        std::string piece = extra.substr(start, end - start);
        if (!piece.empty()) {
            if (piece.size() > PathLimit)
                piece.resize(copyCharacters(piece.data(), piece.c_str(), PathLimit));
            filerState.drives.push_back(slashed(piece));
        }
        start = end + 1;
    }
}

// ---- Cursor memory ---------------------------------------------------------------------------

constexpr size_t CursorMemorySize = 64;

static std::string memoryKey(const std::string& dir) {
    std::string key = dir;
    // Normalised so that differently written forms of one directory can share a slot.
    normalisePath(nullptr, key);
    return key;
}

void rememberCursor(const std::string& dir, const std::string& name) {
    std::string key = memoryKey(dir);
    std::string n = name;
    // A trailing '/' is dropped so that the name compares equal to the entry names listed by
    // readListing.
    if (!n.empty() && n.back() == '/') n.pop_back();
    CursorSlot* slot = nullptr;
    // A slot already holding this directory is overwritten in place.
    for (CursorSlot& s : filerState.cursorMemory)
        if (s.dir == key) slot = &s;
    if (!slot && filerState.cursorMemory.size() < CursorMemorySize)
        slot = &filerState.cursorMemory.emplace_back();
    // When the table is full, the slot with the lowest stamp, the one written longest ago, is
    // taken.
    if (!slot) {
        slot = &filerState.cursorMemory[0];
        for (CursorSlot& s : filerState.cursorMemory)
            if (s.stamp < slot->stamp) slot = &s;
    }
    slot->dir = key;
    slot->name = n;
    slot->stamp = ++filerState.cursorStamp;
}

std::string recallCursor(const std::string& dir) {
    std::string key = memoryKey(dir);
    for (const CursorSlot& s : filerState.cursorMemory)
        if (s.dir == key) return s.name;
    return "";
}

// ---- One window ------------------------------------------------------------------------------

int cursorIndex(const FilerWindow& w) {
    if (w.sorted.empty()) return -1;
    // The list's top row plus the cursor row, clamped to the entries. Example: top 10, cursor 3
    // and 12 entries give 11.
    return std::clamp(w.list.top + w.list.cursor, 0, int(w.sorted.size()) - 1);
}

const FilerEntry* cursorEntry(const FilerWindow& w) {
    int i = cursorIndex(w);
    return i < 0 ? nullptr : w.sorted[size_t(i)];
}

void rebuildTitle(FilerWindow& w) {
    w.list.title = w.path.size() + w.mask.size() > PathLimit - 1 ? w.path : w.path + w.mask;
}

// fillList calls this for each item i; data is the window, and directories get the directory
// colours.
static void fillEntry(int i, MenuItem& item, void* data) {
    FilerWindow& w = *static_cast<FilerWindow*>(data);
    const FilerEntry& e = *w.sorted[size_t(i)];
    item.text = entryLine(e, w.width);
    item.normalColour = uint16_t(e.isDir ? settings.col_eff_dirn : settings.col_eff_normn);
    item.cursorColour = uint16_t(e.isDir ? settings.col_eff_dirc : settings.col_eff_normc);
}

void unloadWindow(FilerWindow& w) {
    clearList(w.list);
    removePane(&w.list.pane);
    w.sorted.clear();
    w.entries.clear();
    w.marks.clear();
    w.markSequence = w.markedCount = 0;
    w.loaded = false;
}

void loadWindow(FilerWindow& w) {
    int index = int(&w - filerState.windows);
    // With NFD set, the window's whole screen area is invalidated before the new listing goes in.
    if (settings.NFD)
        invalidateRect(index * w.width, 1, w.width, std::max(console.screenRows - 1, 1));
    if (w.loaded) clearList(w.list);
    // Recalled here, so after a move up the name changeFilerDirectory stored for the parent is the
    // one the cursor finds.
    w.cursorName = recallCursor(w.path);
    w.entries = readListing(w.path);
    rebuildTitle(w);
    w.sorted.clear();
    // sorted points into entries, so it must be rebuilt after each read, whenever entries is
    // replaced.
    for (const FilerEntry& e : w.entries)
        w.sorted.push_back(&e);
    sortEntries(w.sorted, filerState.sortOrder);
    // All marks are cleared: a reload forgets them.
    w.marks.assign(w.sorted.size(), 0);
    w.markSequence = w.markedCount = 0;
    w.list.top = w.list.cursor = 0;
    w.list.pane.x = index * w.width;
    w.list.pane.y = 1;
    w.list.pane.height = std::max(console.screenRows - 1, 1);
    fillList(w.list, int(w.sorted.size()), fillEntry, &w);
    w.list.pane.width = w.width;
    w.loaded = true;
    // The search stops at index 1, so the cursor stays on row 0 when the name is first or is not
    // found.
    for (int i = int(w.sorted.size()) - 1; i >= 1; i--) {
        if (w.sorted[size_t(i)]->name == w.cursorName) {
            placeListCursor(w.list, i);
            break;
        }
    }
}

void toggleMark(FilerWindow& w, int index) {
    if (index < 0) index = cursorIndex(w);
    if (index < 0 || index >= int(w.sorted.size()) || w.sorted[size_t(index)]->name == "..") return;
    int& mark = w.marks[size_t(index)];
    if (mark == 0) {
        // The sequence number records the order of marking; once the last mark is cleared,
        // numbering starts again from 1.
        mark = ++w.markSequence;
        w.list.items[size_t(index)].mark = 1;
        w.markedCount++;
    } else {
        mark = 0;
        w.list.items[size_t(index)].mark = 0;
        if (--w.markedCount == 0) w.markSequence = 0;
    }
}

// ---- Changing directory ----------------------------------------------------------------------

// A network share's root: "//server/share", at most a trailing '/'.
static bool isShareRoot(const std::string& p) {
    // Examples: "//srv/share" and "//srv/share/" are roots; "//srv", "///x" and "//srv/share/x"
    // are not.
    if (p.compare(0, 2, "//") != 0) return false;
    size_t server = p.find('/', 2);
    if (server == std::string::npos || server == 2) return false;
    size_t share = p.find('/', server + 1);
    if (share == server + 1) return false;
    return share == std::string::npos || share == p.size() - 1;
}

static bool hasDrive(const std::string& p) {
    return p.size() >= 2 && p[1] == ':' &&
           ((p[0] >= 'A' && p[0] <= 'Z') || (p[0] >= 'a' && p[0] <= 'z'));
}

bool changeFilerDirectory(const std::string& target, bool absolute) {
    FilerWindow& w = filerState.windows[filerState.current];
    if (target.empty()) return false;
    std::string np;
    bool up = false;
    if (target == "..") {
        // A share's root has no parent to go up to.
        if (isShareRoot(w.path)) return false;
        np = w.path + "..";
        normalisePath(nullptr, np);
        up = true;
    } else {
        np = absolute ? target : w.path + target;
    }
    // On a drive path, "/" means that drive's root. Example: "D:/x/" gives "D:/".
    if (np == "/" && hasDrive(w.path)) {
        np = w.path.substr(0, 3);
    } else if (np == "~" || np.compare(0, 2, "~/") == 0) {
        np = slashed(plat::userProfileDirectory()) + np.substr(1);
    }
    // A bare "X:" returns to the last directory visited on that drive, or to "X:/" when none is
    // known; & ~0x20 raises the letter.
    if (np.size() == 2 && np[1] == ':') {
        int letter = (np[0] & ~0x20) - 'A';
        if (letter >= 0 && letter < 26 && !filerState.driveDirectories[letter].empty()) {
            np = filerState.driveDirectories[letter];
            if (np.size() > 2 && np.back() != '/') np += '/';
        } else {
            np += '/';
        }
    } else {
        normalisePath(w.path.c_str(), np);
    }
    plat::FileStat st;
    // Nothing in the window has changed yet, so a failure leaves it as it was.
    if (!plat::fsStat(np.c_str(), st) || !st.isDir) return false;
    if (np.back() != '/') np += '/';
    if (hasDrive(np)) filerState.driveDirectories[(np[0] & ~0x20) - 'A'] = slashed(np);

    // Outside the filer the window lists nothing: what was remembered for it stays.
    if (const FilerEntry* under = cursorEntry(w)) rememberCursor(w.path, under->name);
    std::string left;
    // Going up, left is the directory just left. Example: "/a/b/" going to "/a/" gives "b",
    // remembered for "/a/" so the cursor lands on it.
    if (up && np.size() < w.path.size() && w.path.compare(0, np.size(), np) == 0) {
        left = w.path.substr(np.size());
        if (!left.empty() && left.back() == '/') left.pop_back();
        if (w.path != "/") rememberCursor(np, left);
    }
    w.path = np;
    rebuildTitle(w);
    // Cursor target until the next load, which recalls it from the memory again.
    w.cursorName = up && np != "/" ? left : recallCursor(np);
    return true;
}
