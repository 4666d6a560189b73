// Cursor primitives: the three that change the current line, the column memory for vertical
// moves and the tracking of a block's moving end.
#include "text/cursor.h"

#include "text/lines.h"
#include "text/metrics.h"

// The lowest row the cursor may take: the pane's last row is left free.
static int maxRow(const EditSlot& s) {
    int h = s.view.paneRows - 1;
    return h < 1 ? 1 : h;
}

void rememberColumn(EditSlot& s) {
    s.view.wantCol = Columns(s.cursor.lineBuf.screenCol);
    s.view.wantScroll = Columns(s.cursor.lineBuf.scroll);
}

void restoreColumn(EditSlot& s) {
    LineBuffer& b = s.cursor.lineBuf;
    Columns target = s.view.wantCol + s.view.wantScroll;
    Columns col;
    Bytes pos;
    const WidthRules rules = b.rules;
    while (b.text[pos.n] && col < target) {
        Columns w = clusterWidth(b.text + pos.n, col, rules);
        if (col + w > target) break;  // the column falls inside a wide character or a TAB
        col += w;
        pos += clusterLength(b.text + pos.n, rules);
    }
    b.scroll = s.view.wantScroll.n;
    placeCursor(b, pos);
}

void trackBlock(EditSlot& s) {
    if (s.block.state != BlockState::None) {
        if (s.cursor.line != s.block.endLine)
            s.block.state = BlockState::Lines;
        else if (s.cursor.lineBuf.bytePos != s.block.endByte)
            s.block.state = BlockState::Chars;
        s.block.endByte = s.cursor.lineBuf.bytePos;
        s.block.endLine = s.cursor.line;
    }
    editor.cursorMoves++;
}

void gotoLine(EditSlot& s, int n) {
    storeCurrentLine(s);
    if (n > s.lineCount) n = s.lineCount;
    if (n < 1) n = 1;
    s.cursor.node = lineAt(s, n);
    s.cursor.line = n;
    loadCurrentLine(s);
    restoreColumn(s);
    trackBlock(s);
}

void gotoLineKeepRow(EditSlot& s, int n) {
    if (n > s.lineCount) n = s.lineCount;
    if (n < 1) n = 1;
    if (n == s.cursor.line) return;
    if (n < s.view.cursorRow) s.view.cursorRow = n;
    gotoLine(s, n);
}

void setRow(EditSlot& s, int r) {
    if (r > s.lineCount) r = s.lineCount;
    gotoLine(s, s.cursor.line + r - s.view.cursorRow);
    int h = maxRow(s);
    s.view.cursorRow = r < 1 ? 1 : r > h ? h : r;
}
