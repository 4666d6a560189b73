// The sixteen cursor commands: by character, word, line end, pane, page, roll and file.
#include <cstring>

#include "commands/handlers.h"
#include "commands/search.h"
#include "config/option_keys.h"
#include "config/settings.h"
#include "console/state.h"
#include "console/vscreen.h"
#include "display/panes.h"
#include "input/keymap.h"
#include "text/cursor.h"
#include "text/lines.h"
#include "text/metrics.h"

static void cursorTo(int pos) {
    placeCursor(cur().lineBuf, Bytes(pos));
    rememberColumn(cur());
    trackBlock(cur());
}

static int textLength() {
    return int(strlen(cur().lineBuf.text));
}

// Repaints the row the cursor was drawn on and the one below, so the underline follows it.
static void underlineRepaint() {
    if (!settings.Underline || console.screenCols < 1) return;
    EditSlot& s = cur();
    int row = s.drawnRow + slotPaneTop() - 1;
    invalidateRect(0, row, console.screenCols, 2);
}

void op_cursor_up() {
    setRow(cur(), cur().cursorRow - 1);
    underlineRepaint();
}

void op_cursor_down() {
    EditSlot& s = cur();
    if (s.curLine < s.lineCount) setRow(cur(), s.cursorRow + 1);
}

void op_cursor_left() {
    EditSlot& s = cur();
    if (s.lineBuf.bytePos > 0) {
        placeCursor(s.lineBuf, Bytes(s.lineBuf.bytePos - 1));
    } else if (s.curLine >= 2) {
        op_cursor_up();
        placeCursor(cur().lineBuf, Bytes(textLength()));
    }
    rememberColumn(cur());
    trackBlock(cur());
}

void op_cursor_right() {
    EditSlot& s = cur();
    int pos = s.lineBuf.bytePos;
    if (s.lineBuf.text[pos]) {
        placeCursor(s.lineBuf, Bytes(pos + clusterLength(s.lineBuf.text + pos, s.lineBuf.rules).n));
    } else if (s.curLine < s.lineCount) {
        setRow(cur(), s.cursorRow + 1);
        placeCursor(cur().lineBuf, Bytes(0));
    }
    rememberColumn(cur());
    trackBlock(cur());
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

void op_cursor_sleft() {
    cursorTo(0);
}
void op_cursor_sright() {
    cursorTo(textLength());
}

void op_cursor_sup() {
    EditSlot& s = cur();
    int k = s.lineCount >= 2 ? 1 : s.lineCount;
    gotoLine(cur(), s.curLine + k - s.cursorRow);
    int h = slotPaneRows() - 1;
    s.cursorRow = h > 1 ? 1 : h;
}

void op_cursor_sdown() {
    EditSlot& s = cur();
    int last = s.lineCount + s.cursorRow - s.curLine;
    int h = slotPaneRows() - 1;
    setRow(cur(), h >= last ? last : h);
}

void op_cursor_top() {
    EditSlot& s = cur();
    editor.jumpMarks[0] = s.curLine;
    int target = s.lineCount < 2 ? s.lineCount : 1;
    if (target == s.curLine) return;
    if (target < s.cursorRow) {
        int h = slotPaneRows() - 1;
        s.cursorRow = h > 1 ? 1 : h;
    }
    gotoLine(cur(), target);
}

void op_cursor_bottom() {
    EditSlot& s = cur();
    editor.jumpMarks[0] = s.curLine;
    gotoLineKeepRow(cur(), s.lineCount);
    setRow(cur(), slotPaneRows() - 1);
}

void op_cursor_pup() {
    EditSlot& s = cur();
    if (s.searchMark) {
        searchPage(-1);
        return;
    }
    gotoLineKeepRow(cur(), s.curLine - (slotPaneRows() - 1));
}

void op_cursor_pdown() {
    EditSlot& s = cur();
    if (s.searchMark) {
        searchPage(1);
        return;
    }
    gotoLineKeepRow(cur(), s.curLine + (slotPaneRows() - 1));
}

// The lines a roll moves: the binding's argument, at least 1 and at most the file's length.
static int rollCount() {
    int most = cur().lineCount > 1 ? cur().lineCount : 1;
    return readBoundedNumber(keys.boundArgs ? keys.boundArgs[0] : nullptr, 1, most, 1);
}

void op_cursor_rup() {
    gotoLineKeepRow(cur(), cur().curLine - rollCount());
    underlineRepaint();
}

void op_cursor_rdown() {
    gotoLineKeepRow(cur(), cur().curLine + rollCount());
}
