// Editing commands at the cursor: typed characters, control-character input, the line breaks
// and joins, the six deletions and case toggling, with the internal operations they share
// (splitLine, joinNext, deleteChars, insertText). Deleted text goes onto the undo stack
// (text/undo.cpp) as whole clusters, so a base character comes back with its marks.
//
// Line ends of the lines a break or a join makes: a break means the user typed a line end
// after the text before the cursor, so the first half gets EndNone (it takes the slot's line
// end when saved) and the second half keeps the ending the line had; the last line of a file
// without a final line end thus stays without one, and the second half of a continued piece
// still runs into the next piece. A join gives the joined line the ending of the line that
// was second, which is where the joined text now ends; its undo entry keeps the ending the
// first line had, so undoing it brings back a CRLF or a piece boundary exactly. Empty lines
// and the pieces around them follow the rule of the line store (settleEmptyLine): a blank
// row on the screen is always a blank line in the file.
#include "text/editing.h"
#include "unicode/utf8.h"

#include <cstdio>
#include <cstring>

#include "config/settings.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "console/vscreen.h"
#include "display/messages.h"
#include "display/panes.h"
#include "display/render.h"
#include "frame/commands.h"
#include "text/cursor.h"
#include "text/lines.h"
#include "text/metrics.h"

int (*editKeyReader)() = readKeyCode;

// ---- Helpers ---------------------------------------------------------------------------------

static int textLength(const LineBuffer& b) { return int(strnlen(b.text, LineBufferSize - 1)); }

// Puts the cursor on a cluster boundary within the text (an earlier line undo may have left it
// beyond the end) and remembers the column.
static void normaliseCursor() {
    LineBuffer& b = cur().lineBuf;
    int len = textLength(b);
    if (b.bytePos > len) b.bytePos = len;
    if (b.bytePos < 0) b.bytePos = 0;
    placeCursor(b, b.bytePos);
    rememberColumn();
}

// The end of the cluster that covers byte `to`, walking clusters from the boundary `from`:
// a range ending inside a cluster grows to take the whole cluster.
static int clusterEndFrom(const char* text, int from, int to) {
    int p = from;
    while (p < to) {
        int cl = clusterLength(text + p, widthRules()).n;
        if (cl <= 0) break;
        p += cl;
    }
    return p;
}

// Asks the virtual screen to insert (+1) or delete (-1) one row at the cursor's row, so the
// flush moves the rows below instead of repainting them.
static void shiftRowAtCursor(int delta) {
    int row = cur().cursorRow + slotPaneTop() - 1;
    if (vs.lineShift && row >= 0 && row < vs.rows) vs.lineShift[row] += delta;
}

// The C comment scan of a line: outside a comment "//" or "/*" opens one, inside "*/" closes
// it. Returns whether the text ends inside a comment; with firstBrace, stops at the first '{'
// outside a comment and reports it there instead.
static bool scanComments(const char* t, bool* firstBrace) {
    bool inside = false;
    if (firstBrace) *firstBrace = false;
    for (int i = 0; t[i]; i++) {
        if (!inside) {
            if (firstBrace && t[i] == '{') {
                *firstBrace = true;
                return false;
            }
            if (t[i] == '/' && (t[i + 1] == '/' || t[i + 1] == '*')) {
                inside = true;
                i++;  // the pair is used up: "/*/" does not close itself
            }
        } else if (t[i] == '*' && t[i + 1] == '/') {
            inside = false;
            i++;
        }
    }
    return inside;
}

int lineRoom() { return LineLimit - textLength(cur().lineBuf); }

void refuseLineOverflow() {
    ringBell();
    showMessage(msg(MsgLineOverflow));
    // The key that ends the wait goes whole: the other bytes of a character with it.
    int k = editKeyReader();
    for (int i = 1; k >= 0 && k <= 0xFF && i < utf8LeadLength(uint8_t(k)).n; i++)
        editKeyReader();
}

// ---- Typing ----------------------------------------------------------------------------------

void typeByte(int byte) {
    EditSlot& s = cur();
    LineBuffer& b = s.lineBuf;
    byte &= 0xFF;
    if (byte == 0) return;
    int n = utf8LeadLength(uint8_t(byte)).n;
    uint32_t ch = uint32_t(byte);
    for (int i = 1; i < n; i++) {
        int k = editKeyReader();
        // Something other than a continuation byte: the character is broken, insert nothing.
        if (k < 0 || k > 0xFF || !isContinuationByte(uint8_t(k))) return;
        ch = ch << 8 | uint32_t(k);
    }
    normaliseCursor();

    // Decide before changing anything, so an overwrite never deletes a character it cannot
    // replace. The buffer takes a character while it holds fewer than `limit` bytes.
    int replaced = settings.Overwrite ? clusterLength(b.text + b.bytePos, widthRules()).n : 0;
    if (textLength(b) - replaced >= b.limit) {
        ringBell();
        showMessage(msg(MsgLineOverflow));
        return;
    }
    if (replaced) {
        bufferEdit(b, 0, EditDelete);
        rememberColumn();
    }
    // A closing brace typed after a TAB takes one level of indentation back.
    if (n == 1 && byte == '}' && s.isCSource && !scanComments(b.text, nullptr) && b.bytePos > 0 &&
        b.text[b.bytePos - 1] == '\t') {
        placeCursor(b, b.bytePos - 1);
        bufferEdit(b, 0, EditDelete);
        rememberColumn();
    }
    bufferEdit(b, ch, EditInsert);
    rememberColumn();
    trackBlock();
}

void op_char_input() {
    char echo[8];
    snprintf(echo, sizeof echo, "^%c", 'P');
    showMessage(echo);
    drawAllPanes();
    showMessage(msg(MsgInputControl));
    int k = editKeyReader();
    if (k > 0 && k < 0x100) {
        // 'I' gives TAB, '[' gives ESC; bytes from 128 on are taken as they are.
        if (k < 0x80) k &= 0x1F;
        if (k) typeByte(k);
    }
    flushScreen();
    clearMessage();
}

// ---- Line breaks and joins -------------------------------------------------------------------

bool splitLine(int moveCursor, int indent, int cSource, uint8_t firstEnding) {
    EditSlot& s = cur();
    LineBuffer& b = s.lineBuf;
    normaliseCursor();
    const char* t = b.text;
    int len = textLength(b);
    int pos = b.bytePos;

    std::string lead;  // indentation of the new line
    if (indent || cSource) {
        // The indentation is that of the physical line: on a later piece of a long line, the
        // blanks its first piece starts with (those at the start of this piece are just text).
        const char* from = t;
        bool laterPiece = false;
        Line* first = lineAt(s.curLine);
        while (first->prev != &s.head && first->prev->ending == EndContinued) {
            first = first->prev;
            laterPiece = true;
        }
        if (laterPiece) from = first->text;
        int blanks = 0;
        while (from[blanks] == ' ' || from[blanks] == '\t') blanks++;
        // A cursor inside the leading blanks breaks without copying them.
        if (laterPiece || pos >= blanks) lead.assign(from, blanks);
        bool brace = false;
        if (cSource) scanComments(t, &brace);
        if (brace) lead += '\t';
    }
    // Indentation that would take the new line past the limit refuses the break; the moved
    // text alone always fits, since it comes out of this line.
    if (!lead.empty() && lead.size() + size_t(len - pos) > size_t(LineLimit)) {
        refuseLineOverflow();
        return false;
    }
    std::string text = lead;
    text.append(t + pos, len - pos);

    Line* line = lineAt(s.curLine);
    uint8_t ending = line->ending;
    b.text[pos] = 0;
    storeCurrentLine();
    line = lineAt(s.curLine);
    line->ending = firstEnding;
    settleEmptyLine(line);
    insertLineAfter(line, text.data(), uint32_t(text.size()), ending);
    s.modified = 1;
    if (s.isCSource) updateCommentFlags(s.curLine, 2);

    if (moveCursor) {
        setRow(s.cursorRow + 1);
        placeCursor(cur().lineBuf, int(lead.size()));
    }
    rememberColumn();
    trackBlock();
    return true;
}

bool joinNext() {
    EditSlot& s = cur();
    LineBuffer& b = s.lineBuf;
    if (s.curLine >= s.lineCount) return false;
    Line* next = lineAt(s.curLine + 1);
    int len = textLength(b);
    // An empty next line joins even onto a line that typing took past the limit.
    if (next->length > 0 && size_t(len) + next->length > size_t(LineLimit)) {
        refuseLineOverflow();
        return false;
    }
    std::string joined(b.text, len);
    joined.append(next->text, next->length);
    uint8_t ending = next->ending;
    deleteLines(s.curLine + 1, s.curLine + 1);
    Line* line = lineAt(s.curLine);
    setLineTextN(line, joined.data(), uint32_t(joined.size()));
    line->ending = ending;
    settleEmptyLine(line);
    s.modified = 1;
    loadCurrentLine();
    if (s.isCSource) updateCommentFlags(s.curLine, 1);
    return true;
}

void op_line_cr() { splitLine(1, settings.AutoIndent, cur().isCSource); }

void op_line_new() {
    EditSlot& s = cur();
    storeCurrentLine();
    Line* line = insertLineAfter(lineAt(s.curLine - 1), "", 0, EndNone);
    s.curNode = line;  // the new line now carries the number curLine
    loadCurrentLine();
    placeCursor(s.lineBuf, 0);
    rememberColumn();
    trackBlock();
    s.modified = 1;
    shiftRowAtCursor(+1);
    if (s.isCSource) updateCommentFlags(s.curLine, 1);
}

// Deleting forward at the end of a line joins the next line.
static void joinForward() {
    EditSlot& s = cur();
    if (s.curLine >= s.lineCount) return;
    storeCurrentLine();
    uint8_t ending = lineAt(s.curLine)->ending;
    if (joinNext()) {
        shiftRowAtCursor(-1);
        pushUndo(UndoAfter, "\n", ending);
    }
}

// Deleting backward at the start of a line joins it to the previous line.
static void joinBackward() {
    if (cur().curLine < 2) return;
    op_cursor_up();
    op_cursor_sright();
    uint8_t ending = lineAt(cur().curLine)->ending;
    if (joinNext()) {
        shiftRowAtCursor(-1);
        pushUndo(UndoBefore, "\n", ending);
    }
}

// ---- Deletions -------------------------------------------------------------------------------

void deleteChars(int n, int countBytes) {
    LineBuffer& b = cur().lineBuf;
    while (n > 0) {
        int cl = clusterLength(b.text + b.bytePos, widthRules()).n;
        if (cl <= 0) break;
        bufferEdit(b, 0, EditDelete);
        rememberColumn();
        n -= countBytes ? cl : 1;
    }
}

void op_del_char() {
    normaliseCursor();
    LineBuffer& b = cur().lineBuf;
    if (!b.text[b.bytePos]) {
        joinForward();
    } else {
        std::string gone(b.text + b.bytePos, clusterLength(b.text + b.bytePos, widthRules()).n);
        bufferEdit(b, 0, EditDelete);
        rememberColumn();
        pushUndo(UndoAfter, gone);
    }
    trackBlock();
}

void op_del_bs() {
    normaliseCursor();
    LineBuffer& b = cur().lineBuf;
    if (b.bytePos == 0) {
        joinBackward();
        return;
    }
    placeCursor(b, b.bytePos - 1);
    rememberColumn();
    trackBlock();
    std::string gone(b.text + b.bytePos, clusterLength(b.text + b.bytePos, widthRules()).n);
    bufferEdit(b, 0, EditDelete);
    rememberColumn();
    pushUndo(UndoBefore, gone);
}

void op_del_tknext() {
    normaliseCursor();
    LineBuffer& b = cur().lineBuf;
    int pos = b.bytePos;
    if (!b.text[pos]) {
        joinForward();
    } else {
        int end = clusterEndFrom(b.text, pos, nextWordStart(b.text, Bytes(pos), 0).n);
        if (end > pos) {
            std::string gone(b.text + pos, end - pos);
            deleteChars(end - pos, 1);
            pushUndo(UndoAfter, gone);
        }
    }
    trackBlock();
}

void op_del_tkprev() {
    normaliseCursor();
    LineBuffer& b = cur().lineBuf;
    int pos = b.bytePos;
    if (pos == 0) {
        joinBackward();
        return;
    }
    // A word start inside a cluster rounds down to the cluster's start.
    placeCursor(b, prevWordStart(b.text, Bytes(pos), 0).n);
    int start = b.bytePos;
    rememberColumn();
    trackBlock();
    if (start >= pos) return;
    std::string gone(b.text + start, pos - start);
    deleteChars(pos - start, 1);
    pushUndo(UndoBefore, gone);
}

void op_del_sright() {
    normaliseCursor();
    LineBuffer& b = cur().lineBuf;
    int pos = b.bytePos;
    int len = textLength(b);
    if (pos >= len) return;
    std::string gone(b.text + pos, len - pos);
    deleteChars(len - pos, 1);
    pushUndo(UndoAfter, gone);
    trackBlock();
}

void op_del_sleft() {
    normaliseCursor();
    LineBuffer& b = cur().lineBuf;
    int pos = b.bytePos;
    if (pos == 0) return;
    std::string gone(b.text, pos);
    placeCursor(b, 0);
    rememberColumn();
    trackBlock();
    deleteChars(pos, 1);
    pushUndo(UndoBefore, gone);
}

// ---- Insertion and case ----------------------------------------------------------------------

bool insertText(const char* s, int keepCursor) {
    normaliseCursor();
    LineBuffer& b = cur().lineBuf;
    int n = int(strlen(s));
    if (n == 0) return true;
    int len = textLength(b);
    if (len + n > LineLimit) {
        refuseLineOverflow();
        return false;
    }
    int start = b.bytePos;
    memmove(b.text + start + n, b.text + start, size_t(len - start + 1));
    memcpy(b.text + start, s, size_t(n));
    // Behind the cluster holding the last inserted byte, marks that follow it included.
    placeCursor(b, keepCursor ? start : clusterEndFrom(b.text, start, start + n));
    rememberColumn();
    trackBlock();
    return true;
}

static bool asciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

void op_char_upperlower() {
    storeCurrentLine();
    normaliseCursor();
    LineBuffer& b = cur().lineBuf;
    char* p = b.text + b.bytePos;
    if (!asciiLetter(*p)) return;
    bool toUpper = *p >= 'a';
    // Only ASCII letters: a byte of a multi-byte character is never touched.
    for (; asciiLetter(*p); p++) {
        if (toUpper && *p >= 'a') *p = char(*p & 0xDF);
        else if (!toUpper && *p <= 'Z') *p = char(*p | 0x20);
    }
}
