// Cursor movement and scrolling: the three primitives that change the current line (go to a
// line, go to a line keeping the cursor's row, go to a row of the pane), the column memory
// for vertical moves, the tracking of a block's moving end, and the cursor commands.
#pragma once

void gotoLine(int n);
void gotoLineKeepRow(int n);
void setRow(int r);
void restoreColumn();
void rememberColumn();
void trackBlock();
// Rows of the pane showing the current slot (H); the cursor stays on rows 1..H-1.
int paneHeight();
// Cleared by trackBlock: the word collected by the pick-up command.
extern void (*onCursorMoved)();
// The jump-back mark that top, bottom, go-to-line and search entry fill (marks table entry 0).
extern int jumpMarks[5];
// While the slot highlights search matches the page keys call this instead of paging:
// direction -1 for page up (previous match), +1 for page down (next match). Null: page.
extern void (*pageSearch)(int direction);
