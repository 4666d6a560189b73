// Cursor primitives: the three that change the current line, the column memory for vertical
// moves and the tracking of a block's moving end.
#include "text/cursor.h"

#include "text/lines.h"
#include "text/metrics.h"

// The lowest row the cursor may take: the pane's last row is left free.
static int maxRow(const EditSlot& s) {
    int h = s.paneRows - 1;
    return h < 1 ? 1 : h;
}

void rememberColumn(EditSlot& s) {
    s.wantCol = s.lineBuf.screenCol;
    s.wantScroll = s.lineBuf.scroll;
}

void restoreColumn(EditSlot& s) {
    LineBuffer& b = s.lineBuf;
    int target = s.wantCol + s.wantScroll;
    int col = 0, pos = 0;
    const WidthRules rules = b.rules;
    while (b.text[pos] && col < target) {
        int w = clusterWidth(b.text + pos, Columns(col), rules).n;
        int len = clusterLength(b.text + pos, rules).n;
        if (col + w > target) break;  // the column falls inside a wide character or a TAB
        col += w;
        pos += len;
    }
    b.scroll = s.wantScroll;
    placeCursor(b, Bytes(pos));
}

void trackBlock(EditSlot& s) {
    if (s.blockState != 0) {
        if (s.curLine != s.blockEndLine)
            s.blockState = 2;
        else if (s.lineBuf.bytePos != s.blockEndByte)
            s.blockState = 1;
        s.blockEndByte = s.lineBuf.bytePos;
        s.blockEndLine = s.curLine;
    }
    editor.cursorMoves++;
}

void gotoLine(EditSlot& s, int n) {
    storeCurrentLine(s);
    if (n > s.lineCount) n = s.lineCount;
    if (n < 1) n = 1;
    s.curNode = lineAt(s, n);
    s.curLine = n;
    loadCurrentLine(s);
    restoreColumn(s);
    trackBlock(s);
}

void gotoLineKeepRow(EditSlot& s, int n) {
    if (n > s.lineCount) n = s.lineCount;
    if (n < 1) n = 1;
    if (n == s.curLine) return;
    if (n < s.cursorRow) s.cursorRow = n;
    gotoLine(s, n);
}

void setRow(EditSlot& s, int r) {
    if (r > s.lineCount) r = s.lineCount;
    gotoLine(s, s.curLine + r - s.cursorRow);
    int h = maxRow(s);
    s.cursorRow = r < 1 ? 1 : r > h ? h : r;
}
