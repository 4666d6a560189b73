// Cursor movement and scrolling: the three primitives that change the current line (go to a
// line, go to a line keeping the cursor's row, go to a row of the pane), the column memory
// for vertical moves and the tracking of a block's moving end. They work on the slot they are
// given and its pane's rows (SlotView::paneRows).
#pragma once

struct EditSlot;

// Makes line n (clamped to 1..lineCount) the current line, its column the remembered one.
void gotoLine(EditSlot& s, int n);
// The same with the cursor keeping its pane row (line n takes row n when it is nearer the top);
// nothing when n is the current line.
void gotoLineKeepRow(EditSlot& s, int n);
// Moves to the line on pane row r (clamped to the text and the pane) and puts the cursor there.
void setRow(EditSlot& s, int r);
// Puts the cursor on the remembered column, or on the last column before it that a character
// starts on.
void restoreColumn(EditSlot& s);
// Remembers the cursor's column (and the line's scroll) for vertical moves.
void rememberColumn(EditSlot& s);
// Moves the marked block's moving end to the cursor and counts the move (editor.cursorMoves).
void trackBlock(EditSlot& s);
