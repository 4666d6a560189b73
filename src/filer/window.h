// The filer's two directory windows: what each shows (directory, entries in display order,
// marks, mask text, title and footer), loading a window, changing its directory, the cursor
// remembered per directory, and the places offered as drives.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "filer/fileops.h"
#include "filer/listing.h"
#include "input/menu.h"

struct FilerWindow {
    std::string path;                      // current directory, always ending in '/'
    MenuList list;                         // one item per sorted entry; title, footer, pane
    std::vector<FilerEntry> entries;       // the listed entries in directory-read order
    std::vector<const FilerEntry*> sorted; // the entries in display order (list item i)
    std::vector<int> marks;                // per sorted entry: 0, or the mark's sequence number
    int markSequence = 0;                  // last sequence number handed out
    int markedCount = 0;                   // entries marked
    std::string cursorName;                // entry the cursor is put on at the next load
    std::string mask;                      // mask text shown in the title; empty for none
    int width = 0;                         // the window's columns on the screen
    bool loaded = false;                   // the list holds a listing
};

// A directory the cursor memory holds.
struct CursorSlot {
    std::string dir;  // full, normalised directory
    std::string name; // entry the cursor was on
    int stamp = 0;    // when it was written
};

// The filer's state: its two windows, which of them show and which is current, the places the
// directory menu offers, the cursor remembered per directory, and the file operation running.
struct FilerState {
    FilerWindow windows[2];          // the left (or only) and the right window
    int windowCount = 1;             // windows shown: 1 or 2
    int current = 0;                 // index of the current window
    std::vector<std::string> drives; // places offered by the directory menu before the history
    int sortOrder = SortNone; // a SortOrderValue: the order both windows list their entries in
    FileOpPrompts opPrompts = filerFileOpPrompts; // the file operations' questions (tests
                                                  // answer them through their own)
    int progressIntervalMs = 200; // how often a running copy, move or delete shows its progress
                                  // and looks for Escape
    std::string driveDirectories[26];     // the last directory visited on each drive letter A..Z
                                          // (Win32 paths only)
    std::vector<CursorSlot> cursorMemory; // at most CursorMemorySize directories
    int cursorStamp = 0;                  // stamp of the newest cursorMemory entry
    // The file operation running: the input boxes' width and position argument (the cursor
    // row plus 2), and when it started or last showed its progress.
    int inputWidth = 40;
    int inputRow = 0;
    std::chrono::steady_clock::time_point progressLast;

    // Back to the state before the filer first ran (tests start from here).
    void reset() { *this = FilerState{}; }
};
extern FilerState filerState;

// Lays out both windows for the screen: each half the width (one column less with drawn
// frames, then even with wide ambiguous characters), at least one column, the second to the
// right of the first.
void layoutFilerWindows();
// Window set-up at start: both windows in the process's current directory.
void setupFilerWindows();
// Fills the drive list: the roots, the user profile directory and each directory of ZIB_PATH.
void setupDrives();

// Re-reads a window's directory and rebuilds its entries, order, marks and list; the cursor
// goes to the entry remembered for the directory.
void loadWindow(FilerWindow& w);
// Frees a window's listing and takes its list off the screen.
void unloadWindow(FilerWindow& w);
// Moves the current window to another directory (".." goes up, "/" the root, "~" the user's
// home; a relative target is taken in the window's directory). A target that is not an existing
// directory changes nothing. The window is not reloaded here. True when it moved.
bool changeFilerDirectory(const std::string& target, bool absolute);
// Marks or unmarks an entry (-1: the one under the cursor); ".." is never marked.
void toggleMark(FilerWindow& w, int index);
// title = path followed by the mask text (path alone when both would exceed 2047 bytes).
void rebuildTitle(FilerWindow& w);
// Index of the sorted entry under the cursor, -1 when the window lists nothing.
int cursorIndex(const FilerWindow& w);
const FilerEntry* cursorEntry(const FilerWindow& w);

// The cursor remembered per directory: 64 directories, the oldest overwritten first.
void rememberCursor(const std::string& dir, const std::string& name);
std::string recallCursor(const std::string& dir);
