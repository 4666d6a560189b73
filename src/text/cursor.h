// Cursor movement and scrolling: the three primitives that change the current line (go to a
// line, go to a line keeping the cursor's row, go to a row of the pane), the column memory
// for vertical moves and the tracking of a block's moving end. They work on the current slot
// and its pane's rows (EditSlot::paneRows).
#pragma once

void gotoLine(int n);
void gotoLineKeepRow(int n);
void setRow(int r);
void restoreColumn();
void rememberColumn();
void trackBlock();
// Called by trackBlock after every move: the search commands empty the word collected by the
// pick-up command. A hook because that word is search state, above the text core.
extern void (*onCursorMoved)();
