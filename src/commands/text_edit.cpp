// The editing commands at the cursor: typed characters, control-character input, the line
// breaks and joins, the six deletions, case toggling, undo and full-width/half-width
// conversion. The edits themselves are the text core's (text/editing.h); here the keys are
// read, the line-limit refusal is shown and the flush is told of rows that move.
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/handlers.h"
#include "commands/text_edit.h"
#include "config/settings.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "console/state.h"
#include "console/vscreen.h"
#include "display/messages.h"
#include "display/panes.h"
#include "input/readcommand.h"
#include "text/block.h"
#include "text/comments.h"
#include "text/cursor.h"
#include "text/editing.h"
#include "text/lines.h"
#include "text/metrics.h"
#include "unicode/utf8.h"

static int textLength(const LineBuffer& b) {
    return int(strnlen(b.text, LineBufferSize - 1));
}

// Asks the virtual screen to insert (+1) or delete (-1) one row at the cursor's row, so the
// flush moves the rows below instead of repainting them.
static void shiftRowAtCursor(int delta) {
    int row = cur().view.cursorRow + slotPaneTop() - 1;
    if (console.vs.lineShift && row >= 0 && row < console.vs.rows)
        console.vs.lineShift[row] += delta;
}

void refuseLineOverflow() {
    ringBell();
    showMessage(msg(MsgLineOverflow));
    readCommandKey(); // the key that ends the wait, whole
}

void typeText(const KeyPress& key) {
    if (!key.isCharacter() || key.code == 0) return;
    if (!typeCharacter(cur(), key.text(), settings.Overwrite)) {
        ringBell();
        showMessage(msg(MsgLineOverflow));
    }
}

void op_char_input() {
    char echo[8];
    snprintf(echo, sizeof echo, "^%c", 'P');
    showMessage(echo);
    drawAllPanes();
    showMessage(msg(MsgInputControl));
    KeyPress key = readCommandKey();
    // 'I' gives TAB, '[' gives ESC; a character from 128 on is taken as it is.
    if (key.isCharacter() && key.code > 0)
        typeText(key.code < 0x80 ? KeyPress::fromCode(key.code & 0x1F) : key);
    flushScreen();
    clearMessage();
}

// The indentation a line break typed in the current file gets: AutoIndent copies the line's,
// and a C source always does, with a TAB more behind an opening brace.
static SplitIndent typedBreakIndent() {
    if (cur().file.isCSource) return SplitIndent::CopyAndBrace;
    return settings.AutoIndent ? SplitIndent::Copy : SplitIndent::None;
}

void op_line_cr() {
    if (!splitLine(cur(), SplitCursor::ToNewLine, typedBreakIndent())) refuseLineOverflow();
}

void op_line_new() {
    EditSlot& s = cur();
    storeCurrentLine();
    Line* line = insertLineAfter(lineAt(s.cursor.line - 1), "", 0, EndNone);
    s.cursor.node = line; // the new line now carries the number curLine
    loadCurrentLine();
    placeCursor(s.cursor.lineBuf, Bytes(0));
    rememberColumn(cur());
    trackBlock(cur());
    s.file.modified = true;
    shiftRowAtCursor(+1);
    updateCommentFlags(s, s.cursor.line, 1);
}

// Deleting forward at the end of a line joins the next line.
static void joinForward() {
    EditSlot& s = cur();
    if (s.cursor.line >= s.lineCount) return;
    storeCurrentLine();
    uint8_t ending = lineAt(s.cursor.line)->ending;
    EditOutcome joined = joinNext(cur());
    if (joined == EditTooLong) refuseLineOverflow();
    if (joined == EditDone) {
        shiftRowAtCursor(-1);
        pushUndo(UndoAfter, "\n", ending);
        finishDeletion(cur());
    }
}

// Deleting backward at the start of a line joins it to the previous line.
static void joinBackward() {
    if (cur().cursor.line < 2) return;
    op_cursor_up();
    op_cursor_sright();
    uint8_t ending = lineAt(cur().cursor.line)->ending;
    EditOutcome joined = joinNext(cur());
    if (joined == EditTooLong) refuseLineOverflow();
    if (joined == EditDone) {
        shiftRowAtCursor(-1);
        pushUndo(UndoBefore, "\n", ending);
        finishDeletion(cur());
    }
}

void op_del_char() {
    normaliseCursor(cur());
    LineBuffer& b = cur().cursor.lineBuf;
    if (!b.text[b.bytePos]) {
        joinForward();
    } else {
        std::string gone(b.text + b.bytePos, clusterLength(b.text + b.bytePos, b.rules).n);
        bufferEdit(b, {}, EditDelete);
        rememberColumn(cur());
        pushUndo(UndoAfter, gone);
        finishDeletion(cur());
    }
    trackBlock(cur());
}

void op_del_bs() {
    normaliseCursor(cur());
    LineBuffer& b = cur().cursor.lineBuf;
    if (b.bytePos == 0) {
        joinBackward();
        return;
    }
    placeCursor(b, Bytes(b.bytePos - 1));
    rememberColumn(cur());
    trackBlock(cur());
    std::string gone(b.text + b.bytePos, clusterLength(b.text + b.bytePos, b.rules).n);
    bufferEdit(b, {}, EditDelete);
    rememberColumn(cur());
    pushUndo(UndoBefore, gone);
    finishDeletion(cur());
}

void op_del_tknext() {
    normaliseCursor(cur());
    LineBuffer& b = cur().cursor.lineBuf;
    int pos = b.bytePos;
    if (!b.text[pos]) {
        joinForward();
    } else {
        int end =
            clusterEndFrom(b.text, Bytes(pos), nextWordStart(b.text, Bytes(pos), 0), b.rules).n;
        if (end > pos) {
            std::string gone(b.text + pos, end - pos);
            deleteChars(cur(), end - pos, DeleteCount::Bytes);
            pushUndo(UndoAfter, gone);
            finishDeletion(cur());
        }
    }
    trackBlock(cur());
}

void op_del_tkprev() {
    normaliseCursor(cur());
    LineBuffer& b = cur().cursor.lineBuf;
    int pos = b.bytePos;
    if (pos == 0) {
        joinBackward();
        return;
    }
    // A word start inside a cluster rounds down to the cluster's start.
    placeCursor(b, prevWordStart(b.text, Bytes(pos), 0));
    int start = b.bytePos;
    rememberColumn(cur());
    trackBlock(cur());
    if (start >= pos) return;
    std::string gone(b.text + start, pos - start);
    deleteChars(cur(), pos - start, DeleteCount::Bytes);
    pushUndo(UndoBefore, gone);
    finishDeletion(cur());
}

void op_del_sright() {
    normaliseCursor(cur());
    LineBuffer& b = cur().cursor.lineBuf;
    int pos = b.bytePos;
    int len = textLength(b);
    if (pos >= len) return;
    std::string gone(b.text + pos, len - pos);
    deleteChars(cur(), len - pos, DeleteCount::Bytes);
    pushUndo(UndoAfter, gone);
    finishDeletion(cur());
    trackBlock(cur());
}

void op_del_sleft() {
    normaliseCursor(cur());
    LineBuffer& b = cur().cursor.lineBuf;
    int pos = b.bytePos;
    if (pos == 0) return;
    std::string gone(b.text, pos);
    placeCursor(b, Bytes(0));
    rememberColumn(cur());
    trackBlock(cur());
    deleteChars(cur(), pos, DeleteCount::Bytes);
    pushUndo(UndoBefore, gone);
    finishDeletion(cur());
}

static bool asciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

void op_char_upperlower() {
    storeCurrentLine();
    normaliseCursor(cur());
    LineBuffer& b = cur().cursor.lineBuf;
    char* p = b.text + b.bytePos;
    if (!asciiLetter(*p)) return;
    bool toUpper = *p >= 'a';
    // Only ASCII letters: a byte of a multi-byte character is never touched.
    for (; asciiLetter(*p); p++) {
        if (toUpper && *p >= 'a')
            *p = char(*p & 0xDF);
        else if (!toUpper && *p <= 'Z')
            *p = char(*p | 0x20);
    }
}

// ---- Undo ------------------------------------------------------------------------------------

// Character undo reinserts the top entry at the cursor of whatever slot is current; line undo
// reloads the current line from the line store.
void op_char_undo() {
    const UndoEntry* entry = undoEntry(0);
    if (!entry) return;
    UndoEntry top = *entry;
    if (top.tag != UndoBefore && top.tag != UndoAfter) {
        popUndo();
        return;
    }
    // A removed line break comes back without indentation and with the ending it had (a
    // piece boundary stays one); with UndoBefore the cursor goes to the start of the new
    // line, where it stood before the join.
    bool done = top.text == "\n"
                    ? splitLine(cur(), top.tag == UndoBefore ? SplitCursor::ToNewLine : SplitCursor::Stays,
                                SplitIndent::None, top.ending, top.inside)
                    : insertText(cur(), top.text.c_str(),
                                 top.tag == UndoAfter ? InsertCursor::Stays : InsertCursor::After,
                                 top.inside);
    if (!done && top.text != "\n") {
        // Text that no longer fits into its row goes back as the pieces of a long line, the
        // way a paste does.
        YankEntry back;
        back.text = top.text;
        back.source = cur().file.name;
        insertYankEntry(cur(), back, top.tag == UndoBefore);
        done = true;
    }
    // Whatever still did not go back keeps its entry, so nothing is lost.
    if (done)
        popUndo();
    else
        refuseLineOverflow();
}

void op_line_undo() {
    loadCurrentLine();
    // The offset stays, but on a boundary of the reloaded text.
    LineBuffer& b = cur().cursor.lineBuf;
    placeCursor(b, Bytes(b.bytePos));
}

// ---- Full-width / half-width -----------------------------------------------------------------

void op_char_zenhan() {
    if (!convertZenhan(cur())) refuseLineOverflow();
}
