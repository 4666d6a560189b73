// The terminal window's size in cells, measured at start-up and after every size change, and
// the cursor row it had when the editor started.
#pragma once

// The terminal window's width in columns and height in rows, measured at start-up and again
// after a size change; every layout reads them.
extern int screenCols;
extern int screenRows;
// The largest window the editor lays out: a pane row holds at most 2048 columns. A terminal
// that reports more is drawn in its top-left part.
constexpr int MaxScreenCols = 2048;
constexpr int MaxScreenRows = 1024;
// Holds a measured window size to what the editor lays out; false for a size with no cells.
inline bool boundScreenSize(int& cols, int& rows) {
    if (cols <= 0 || rows <= 0) return false;
    if (cols > MaxScreenCols) cols = MaxScreenCols;
    if (rows > MaxScreenRows) rows = MaxScreenRows;
    return true;
}
// The cursor row (0-based) the terminal had when the editor started; the open prompt shown
// before any file is open is placed from it.
extern int startCursorRow;
