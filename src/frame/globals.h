// Process-wide values owned by the program frame: the terminal's size in cells.
#pragma once

// The terminal window's width in columns and height in rows, measured at start-up and again
// after a size change; every layout reads them.
extern int screenCols;
extern int screenRows;
// The cursor row (0-based) the terminal had when the editor started; the open prompt shown
// before any file is open is placed from it.
extern int startCursorRow;
