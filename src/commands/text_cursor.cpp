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

// Each horizontal jump ends the same way: the offset is placed first, so rememberColumn and
// trackBlock both see the new position.
static void cursorTo(int pos) {
    placeCursor(cur().cursor.lineBuf, Bytes(pos));
    rememberColumn(cur());
    trackBlock(cur());
}

static int textLength() {
    return int(strlen(cur().cursor.lineBuf.text));
}

// Repaints the row the cursor was drawn on and the one below, so the underline follows it.
static void underlineRepaint() {
    // The top of the two-row rectangle is drawnRow in screen rows; for example, drawnRow 3 in a
    // pane whose top is 2 repaints screen rows 4 and 5.
    if (!settings.Underline || console.screenCols < 1) return;
    EditSlot& s = cur();
    int row = s.view.drawnRow + slotPaneTop() - 1;
    invalidateRect(0, row, console.screenCols, 2);
}

void op_cursor_up() {
    setRow(cur(), cur().view.cursorRow - 1);
    underlineRepaint();
}

void op_cursor_down() {
    EditSlot& s = cur();
    // Only moves while the cursor is above the file's last line, so down on the last line does
    // nothing.
    if (s.cursor.line < s.lineCount) setRow(cur(), s.view.cursorRow + 1);
}

void op_cursor_left() {
    EditSlot& s = cur();
    if (s.cursor.lineBuf.bytePos > 0) {
        placeCursor(s.cursor.lineBuf, Bytes(s.cursor.lineBuf.bytePos - 1));
    } else if (s.cursor.line >= 2) {
        op_cursor_up();
        placeCursor(cur().cursor.lineBuf, Bytes(textLength()));
    }
    rememberColumn(cur());
    trackBlock(cur());
}

void op_cursor_right() {
    EditSlot& s = cur();
    int pos = s.cursor.lineBuf.bytePos;
    // A nonzero byte means the cursor is not at the line end, so it steps over one whole cluster;
    // at the end it goes to offset 0 of the next line, if there is one.
    if (s.cursor.lineBuf.text[pos]) {
        placeCursor(s.cursor.lineBuf, Bytes(pos + clusterLength(s.cursor.lineBuf.text + pos, s.cursor.lineBuf.rules).n));
    } else if (s.cursor.line < s.lineCount) {
        setRow(cur(), s.view.cursorRow + 1);
        placeCursor(cur().cursor.lineBuf, Bytes(0));
    }
    rememberColumn(cur());
    trackBlock(cur());
}

void op_cursor_tkprev() {
    EditSlot& s = cur();
    // At offset 0 the word move falls back to the character move, which wraps to the previous
    // line.
    if (s.cursor.lineBuf.bytePos >= 1)
        cursorTo(prevWordStart(s.cursor.lineBuf.text, Bytes(s.cursor.lineBuf.bytePos), 1).n);
    else
        op_cursor_left();
}

void op_cursor_tknext() {
    EditSlot& s = cur();
    if (s.cursor.lineBuf.text[s.cursor.lineBuf.bytePos])
        cursorTo(nextWordStart(s.cursor.lineBuf.text, Bytes(s.cursor.lineBuf.bytePos), 1).n);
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
    gotoLine(cur(), s.cursor.line + k - s.view.cursorRow);
    int h = slotPaneRows() - 1;
    s.view.cursorRow = h > 1 ? 1 : h;
}

void op_cursor_sdown() {
    EditSlot& s = cur();
    int last = s.lineCount + s.view.cursorRow - s.cursor.line;
    int h = slotPaneRows() - 1;
    setRow(cur(), h >= last ? last : h);
}

void op_cursor_top() {
    EditSlot& s = cur();
    // The line before the jump is saved in the first jump mark, even when the cursor does not
    // move.
    editor.jumpMarks[0] = s.cursor.line;
    int target = s.lineCount < 2 ? s.lineCount : 1;
    if (target == s.cursor.line) return;
    // The row is reset only when the target lies above the pane's top.
    if (target < s.view.cursorRow) {
        int h = slotPaneRows() - 1;
        s.view.cursorRow = h > 1 ? 1 : h;
    }
    gotoLine(cur(), target);
}

void op_cursor_bottom() {
    EditSlot& s = cur();
    editor.jumpMarks[0] = s.cursor.line;
    gotoLineKeepRow(cur(), s.lineCount);
    setRow(cur(), slotPaneRows() - 1);
}

void op_cursor_pup() {
    EditSlot& s = cur();
    // While matches are highlighted, the page keys step through matches instead of scrolling.
    if (s.view.searchMark) {
        searchPage(-1);
        return;
    }
    gotoLineKeepRow(cur(), s.cursor.line - (slotPaneRows() - 1));
}

void op_cursor_pdown() {
    EditSlot& s = cur();
    if (s.view.searchMark) {
        searchPage(1);
        return;
    }
    gotoLineKeepRow(cur(), s.cursor.line + (slotPaneRows() - 1));
}

// The lines a roll moves: the binding's argument, at least 1 and at most the file's length.
static int rollCount() {
    // A file of 0 or 1 lines still gives the range 1 to 1.
    int most = cur().lineCount > 1 ? cur().lineCount : 1;
    return readBoundedNumber(keys.boundArgs ? keys.boundArgs[0] : nullptr, 1, most, 1);
}

void op_cursor_rup() {
    gotoLineKeepRow(cur(), cur().cursor.line - rollCount());
    underlineRepaint();
}

void op_cursor_rdown() {
    gotoLineKeepRow(cur(), cur().cursor.line + rollCount());
}
