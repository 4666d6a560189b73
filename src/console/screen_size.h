// The bounds of the terminal window the editor lays out (the measured size itself is kept in
// the console record, console/state.h).
#pragma once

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
