// Cursor primitives and the sixteen cursor commands.
#include "text/cursor.h"

#include <cstdlib>
#include <cstring>

#include "config/option_keys.h"
#include "config/settings.h"
#include "console/vscreen.h"
#include "display/panes.h"
#include "frame/globals.h"
#include "input/keymap.h"
#include "text/lines.h"
#include "text/metrics.h"

void (*onCursorMoved)() = nullptr;
int jumpMarks[5] = {0, 0, 0, 0, 0};

int paneHeight() { return slotPaneRows(); }

static int maxRow() {
    int h = paneHeight() - 1;
    return h < 1 ? 1 : h;
}

void rememberColumn() {
    EditSlot& s = cur();
    s.wantCol = s.lineBuf.screenCol;
    s.wantScroll = s.lineBuf.scroll;
}

void restoreColumn() {
    EditSlot& s = cur();
    LineBuffer& b = s.lineBuf;
    int target = s.wantCol + s.wantScroll;
    int col = 0, pos = 0;
    const WidthRules rules = widthRules();
    while (b.text[pos] && col < target) {
        int w = clusterWidth(b.text + pos, Columns(col), rules).n;
        int len = clusterLength(b.text + pos, rules).n;
        if (col + w > target) break;  // the column falls inside a wide character or a TAB
        col += w;
        pos += len;
    }
    b.scroll = s.wantScroll;
    placeCursor(b, pos);
}

void trackBlock() {
    EditSlot& s = cur();
    if (s.blockState != 0) {
        if (s.curLine != s.blockEndLine)
            s.blockState = 2;
        else if (s.lineBuf.bytePos != s.blockEndByte)
            s.blockState = 1;
        s.blockEndByte = s.lineBuf.bytePos;
        s.blockEndLine = s.curLine;
    }
    if (onCursorMoved) onCursorMoved();
}

void gotoLine(int n) {
    storeCurrentLine();
    EditSlot& s = cur();
    if (n > s.lineCount) n = s.lineCount;
    if (n < 1) n = 1;
    s.curNode = lineAt(n);
    s.curLine = n;
    loadCurrentLine();
    restoreColumn();
    trackBlock();
}

void gotoLineKeepRow(int n) {
    EditSlot& s = cur();
    if (n > s.lineCount) n = s.lineCount;
    if (n < 1) n = 1;
    if (n == s.curLine) return;
    if (n < s.cursorRow) s.cursorRow = n;
    gotoLine(n);
}

void setRow(int r) {
    EditSlot& s = cur();
    if (r > s.lineCount) r = s.lineCount;
    gotoLine(s.curLine + r - s.cursorRow);
    int h = maxRow();
    s.cursorRow = r < 1 ? 1 : r > h ? h : r;
}

static void cursorTo(int pos) {
    placeCursor(cur().lineBuf, pos);
    rememberColumn();
    trackBlock();
}

static int textLength() { return int(strlen(cur().lineBuf.text)); }

// Repaints the row the cursor was drawn on and the one below, so the underline follows it.
static void underlineRepaint() {
    if (!settings.Underline || screenCols < 1) return;
    EditSlot& s = cur();
    int row = s.drawnRow + slotPaneTop() - 1;
    invalidateRect(0, row, screenCols, 2);
}

void op_cursor_up() {
    setRow(cur().cursorRow - 1);
    underlineRepaint();
}

void op_cursor_down() {
    EditSlot& s = cur();
    if (s.curLine < s.lineCount) setRow(s.cursorRow + 1);
}

void op_cursor_left() {
    EditSlot& s = cur();
    if (s.lineBuf.bytePos > 0) {
        placeCursor(s.lineBuf, s.lineBuf.bytePos - 1);
    } else if (s.curLine >= 2) {
        op_cursor_up();
        placeCursor(cur().lineBuf, textLength());
    }
    rememberColumn();
    trackBlock();
}

void op_cursor_right() {
    EditSlot& s = cur();
    int pos = s.lineBuf.bytePos;
    if (s.lineBuf.text[pos]) {
        placeCursor(s.lineBuf, pos + clusterLength(s.lineBuf.text + pos, widthRules()).n);
    } else if (s.curLine < s.lineCount) {
        setRow(s.cursorRow + 1);
        placeCursor(cur().lineBuf, 0);
    }
    rememberColumn();
    trackBlock();
}

void op_cursor_tkprev() {
    EditSlot& s = cur();
    if (s.lineBuf.bytePos >= 1)
        cursorTo(prevWordStart(s.lineBuf.text, Bytes(s.lineBuf.bytePos), 1).n);
    else
        op_cursor_left();
}

void op_cursor_tknext() {
    EditSlot& s = cur();
    if (s.lineBuf.text[s.lineBuf.bytePos])
        cursorTo(nextWordStart(s.lineBuf.text, Bytes(s.lineBuf.bytePos), 1).n);
    else
        op_cursor_right();
}

void op_cursor_sleft() { cursorTo(0); }
void op_cursor_sright() { cursorTo(textLength()); }

void op_cursor_sup() {
    EditSlot& s = cur();
    int k = s.lineCount >= 2 ? 1 : s.lineCount;
    gotoLine(s.curLine + k - s.cursorRow);
    int h = paneHeight() - 1;
    s.cursorRow = h > 1 ? 1 : h;
}

void op_cursor_sdown() {
    EditSlot& s = cur();
    int last = s.lineCount + s.cursorRow - s.curLine;
    int h = paneHeight() - 1;
    setRow(h >= last ? last : h);
}

void op_cursor_top() {
    EditSlot& s = cur();
    jumpMarks[0] = s.curLine;
    int target = s.lineCount < 2 ? s.lineCount : 1;
    if (target == s.curLine) return;
    if (target < s.cursorRow) {
        int h = paneHeight() - 1;
        s.cursorRow = h > 1 ? 1 : h;
    }
    gotoLine(target);
}

void op_cursor_bottom() {
    EditSlot& s = cur();
    jumpMarks[0] = s.curLine;
    gotoLineKeepRow(s.lineCount);
    setRow(paneHeight() - 1);
}

// Page and search: while the slot shows search marks the page keys find the previous or next
// match instead; the search commands install that behaviour.
void (*pageSearch)(int direction) = nullptr;

void op_cursor_pup() {
    EditSlot& s = cur();
    if (s.searchMark && pageSearch) {
        pageSearch(-1);
        return;
    }
    gotoLineKeepRow(s.curLine - (paneHeight() - 1));
}

void op_cursor_pdown() {
    EditSlot& s = cur();
    if (s.searchMark && pageSearch) {
        pageSearch(1);
        return;
    }
    gotoLineKeepRow(s.curLine + (paneHeight() - 1));
}

// The lines a roll moves: the binding's argument, at least 1 and at most the file's length.
static int rollCount() {
    int most = cur().lineCount > 1 ? cur().lineCount : 1;
    return readBoundedNumber(boundArgs ? boundArgs[0] : nullptr, 1, most, 1);
}

void op_cursor_rup() {
    gotoLineKeepRow(cur().curLine - rollCount());
    underlineRepaint();
}

void op_cursor_rdown() { gotoLineKeepRow(cur().curLine + rollCount()); }
