// The edits at the cursor that the editing, undo and search commands share: a typed character,
// the line breaks and joins, deletion and insertion (splitLine, joinNext, deleteChars,
// insertText). Text the commands delete goes onto the undo stack (text/undo.cpp) as whole
// clusters, so a base character comes back with its marks.
//
// Line ends of the lines a break or a join makes: a break means the user typed a line end
// after the text before the cursor, so the first half gets EndNone (it takes the slot's line
// end when saved) and the second half keeps the ending the line had; the last line of a file
// without a final line end thus stays without one, and the second half of a continued piece
// still runs into the next piece. A join gives the joined line the ending of the line that
// was second, which is where the joined text now ends; its undo entry keeps the ending the
// first line had, so undoing it brings back a CRLF or a piece boundary exactly. Empty lines
// and the pieces around them follow the rule of the line store (settleEmptyLine): a blank
// row on the screen is always a blank line in the file. So that no edit adds a line end the
// user never typed, no edit leaves an empty row inside a long line: a break at either end of
// a piece only ends the piece, and a deletion that empties a piece takes its row away.
#include "text/editing.h"
#include "unicode/utf8.h"

#include <algorithm>
#include <cstring>

#include "text/comments.h"
#include "text/cursor.h"
#include "text/lines.h"
#include "text/metrics.h"

// ---- Helpers ---------------------------------------------------------------------------------

static int textLength(const LineBuffer& b) { return int(strnlen(b.text, LineBufferSize - 1)); }

void normaliseCursor(EditSlot& s) {
    LineBuffer& b = s.cursor.lineBuf;
    int len = textLength(b);
    if (b.bytePos > len) b.bytePos = len;
    if (b.bytePos < 0) b.bytePos = 0;
    placeCursor(b, Bytes(b.bytePos));
    rememberColumn(s);
}

// Moves the cursor (on a cluster start) `inside` bytes on when that stays within its cluster
// and lands between two characters, where a deletion's undo puts the text back.
static void stepInsideCluster(LineBuffer& b, int inside) {
    if (inside <= 0) return;
    int end = b.bytePos + clusterLength(b.text + b.bytePos, b.rules).n;
    int p = b.bytePos;
    while (p < b.bytePos + inside && p < end)
        p += std::max(1, charLength(b.text + p).n);
    if (p == b.bytePos + inside && p < end) b.bytePos = p;
}

Bytes clusterEndFrom(const char* text, Bytes from, Bytes to, const WidthRules& rules) {
    Bytes p = from;
    while (p < to) {
        Bytes cl = clusterLength(text + p.n, rules);
        if (cl.n <= 0) break;
        p += cl;
    }
    return p;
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

// The whole text of the physical line whose first Line is `first`, the current one as the
// line buffer holds it.
static std::string physicalText(EditSlot& s, int first) {
    std::string out;
    for (int n = first;; n++) {
        Line* piece = lineAt(s, n);
        if (n == s.cursor.line)
            out += s.cursor.lineBuf.text;
        else
            out.append(piece->text, piece->length);
        if (!goesOnInNext(piece)) break;
    }
    return out;
}

int lineRoom(const EditSlot& s) {
    return s.file.lineLimit - textLength(s.cursor.lineBuf);
}

// ---- Typing ----------------------------------------------------------------------------------

bool typeCharacter(EditSlot& s, std::string_view ch, bool overwrite) {
    LineBuffer& b = s.cursor.lineBuf;
    normaliseCursor(s);

    // Decide before changing anything, so an overwrite never deletes a character it cannot
    // replace. The buffer takes a character while it holds fewer than `limit` bytes.
    int replaced = overwrite ? clusterLength(b.text + b.bytePos, b.rules).n : 0;
    if (textLength(b) - replaced >= b.limit) return false;
    if (replaced) {
        bufferEdit(b, {}, EditDelete);
        rememberColumn(s);
    }
    // A closing brace typed after a TAB takes one level of indentation back, unless the line
    // (all of its pieces) ends inside a comment.
    if (ch == "}" && s.file.isCSource &&
        !scanComments(physicalText(s, physicalStart(s, s.cursor.line)).c_str(), nullptr) &&
        b.bytePos > 0 && b.text[b.bytePos - 1] == '\t') {
        placeCursor(b, Bytes(b.bytePos - 1));
        bufferEdit(b, {}, EditDelete);
        rememberColumn(s);
    }
    bufferEdit(b, ch, EditInsert);
    rememberColumn(s);
    trackBlock(s);
    return true;
}

// ---- Line breaks and joins -------------------------------------------------------------------

bool splitLine(EditSlot& s, SplitCursor cursor, SplitIndent indent, uint8_t firstEnding,
               int inside) {
    bool moveCursor = cursor == SplitCursor::ToNewLine;
    LineBuffer& b = s.cursor.lineBuf;
    normaliseCursor(s);
    stepInsideCluster(b, inside);
    const char* t = b.text;
    int len = textLength(b);
    int pos = b.bytePos;

    std::string lead;  // indentation of the new line
    if (indent != SplitIndent::None) {
        // The indentation is that of the physical line: the blanks it starts with, which on a
        // later piece of a long line are those of its first piece (running on into the next
        // pieces while a piece is all blanks), not the blanks that happen to start this piece.
        int firstNo = physicalStart(s, s.cursor.line);
        int before = 0; // bytes of the physical line in front of this piece
        for (int n = firstNo; n < s.cursor.line; n++)
            before += int(lineAt(s, n)->length);
        for (int n = firstNo;; n++) {
            Line* piece = lineAt(s, n);
            const char* from = n == s.cursor.line ? t : piece->text;
            int blanks = 0;
            while (from[blanks] == ' ' || from[blanks] == '\t')
                blanks++;
            lead.append(from, size_t(blanks));
            if (from[blanks] || !goesOnInNext(piece)) break;
        }
        // A cursor inside the leading blanks breaks without copying them.
        if (before + pos < int(lead.size())) lead.clear();
        // The brace that indents the next line may stand on any piece of the physical line.
        bool brace = false;
        if (indent == SplitIndent::CopyAndBrace) scanComments(physicalText(s, firstNo).c_str(), &brace);
        if (brace) lead += '\t';
    }
    // Indentation that would take the new line past the limit refuses the break; the moved
    // text alone always fits, since it comes out of this line.
    if (!lead.empty() && lead.size() + size_t(len - pos) > size_t(s.file.lineLimit)) return false;
    std::string text = lead;
    text.append(t + pos, len - pos);

    Line* line = lineAt(s, s.cursor.line);
    uint8_t ending = line->ending;
    bool continues = continuesPiece(s, line);
    // A break at an end of a row inside a long line makes no empty row (which would be a
    // blank line in the file, an extra line end the user never typed).
    if (firstEnding == EndContinued && (pos == 0 || text.empty())) {
        // Putting back a piece boundary where the row already ends: the text stays as it is.
        rememberColumn(s);
        trackBlock(s);
        return true;
    }
    if (text.empty() && ending == EndContinued) {
        // At the end of a piece: the rest of the physical line is already on the next row,
        // so the break only ends the piece.
        storeCurrentLine(s);
        lineAt(s, s.cursor.line)->ending = firstEnding;
        s.textVersion++;
        s.file.modified = true;
        if (moveCursor) {
            setRow(s, s.view.cursorRow + 1);
            placeCursor(s.cursor.lineBuf, Bytes(0));
        }
        rememberColumn(s);
        trackBlock(s);
        return true;
    }
    if (pos == 0 && continues) {
        // At the start of a later piece: the piece before ends the line, and this row, behind
        // the indentation, starts the next one.
        memcpy(b.text, text.data(), text.size());
        b.text[text.size()] = 0;
        storeCurrentLine(s);
        line = lineAt(s, s.cursor.line);
        line->prev->ending = firstEnding;
        s.textVersion++;
        s.file.modified = true;
        updateCommentFlags(s, s.cursor.line - 1, 2);
        if (moveCursor) {
            placeCursor(b, Bytes(int(lead.size())));
        } else {
            setRow(s, s.view.cursorRow - 1);
            placeCursor(s.cursor.lineBuf, Bytes(textLength(s.cursor.lineBuf)));
        }
        rememberColumn(s);
        trackBlock(s);
        return true;
    }
    b.text[pos] = 0;
    storeCurrentLine(s);
    line = lineAt(s, s.cursor.line);
    line->ending = firstEnding;
    s.textVersion++;
    settleEmptyLine(s, line);
    insertLineAfter(s, line, text.data(), uint32_t(text.size()), ending);
    s.file.modified = true;
    updateCommentFlags(s, s.cursor.line, 2);

    if (moveCursor) {
        setRow(s, s.view.cursorRow + 1);
        placeCursor(s.cursor.lineBuf, Bytes(int(lead.size())));
    }
    rememberColumn(s);
    trackBlock(s);
    return true;
}

EditOutcome joinNext(EditSlot& s) {
    LineBuffer& b = s.cursor.lineBuf;
    if (s.cursor.line >= s.lineCount) return EditNone;
    Line* next = lineAt(s, s.cursor.line + 1);
    int len = textLength(b);
    // An empty next line joins even onto a line that typing took past the limit.
    if (next->length > 0 && size_t(len) + next->length > size_t(s.file.lineLimit)) return EditTooLong;
    std::string joined(b.text, len);
    joined.append(next->text, next->length);
    uint8_t ending = next->ending;
    deleteLines(s, s.cursor.line + 1, s.cursor.line + 1);
    Line* line = lineAt(s, s.cursor.line);
    setLineTextN(s, line, joined.data(), uint32_t(joined.size()));
    line->ending = ending;
    s.textVersion++;
    settleEmptyLine(s, line);
    s.file.modified = true;
    loadCurrentLine(s);
    updateCommentFlags(s, s.cursor.line, 1);
    return EditDone;
}

// ---- Deletions and insertion -----------------------------------------------------------------

void finishDeletion(EditSlot& s, bool undoPushed) {
    int at = s.cursor.lineBuf.bytePos;
    placeCursor(s.cursor.lineBuf, Bytes(s.cursor.lineBuf.bytePos));
    if (undoPushed && at > s.cursor.lineBuf.bytePos) setUndoInside(at - s.cursor.lineBuf.bytePos);
    rememberColumn(s);
    trackBlock(s);
    if (s.cursor.lineBuf.text[0]) return;
    Line* line = lineAt(s, s.cursor.line);
    bool goesOn = goesOnInNext(line);
    if (!goesOn && !continuesPiece(s, line)) return;
    // The piece before takes over the ending when this was the last piece (deleteLines).
    deleteLines(s, s.cursor.line, s.cursor.line);
    s.file.modified = true;
    if (goesOn) {
        // The next piece now carries the number curLine; the cursor goes to its start.
        loadCurrentLine(s);
        placeCursor(s.cursor.lineBuf, Bytes(0));
    } else {
        s.cursor.line--;
        s.cursor.node = nullptr;
        if (s.view.cursorRow > 1) s.view.cursorRow--;
        loadCurrentLine(s);
        placeCursor(s.cursor.lineBuf, Bytes(textLength(s.cursor.lineBuf)));
    }
    updateCommentFlags(s, s.cursor.line, 1);
    rememberColumn(s);
    trackBlock(s);
}

void deleteChars(EditSlot& s, int n, DeleteCount count) {
    LineBuffer& b = s.cursor.lineBuf;
    while (n > 0) {
        int cl = clusterLength(b.text + b.bytePos, b.rules).n;
        if (cl <= 0) break;
        bufferEdit(b, {}, EditDelete);
        rememberColumn(s);
        n -= count == DeleteCount::Bytes ? cl : 1;
    }
}

bool insertText(EditSlot& s, const char* text, InsertCursor cursor, int inside) {
    normaliseCursor(s);
    stepInsideCluster(s.cursor.lineBuf, inside);
    LineBuffer& b = s.cursor.lineBuf;
    int n = int(strlen(text));
    if (n == 0) return true;
    int len = textLength(b);
    if (len + n > s.file.lineLimit) return false;
    int start = b.bytePos;
    memmove(b.text + start + n, b.text + start, size_t(len - start + 1));
    memcpy(b.text + start, text, size_t(n));
    // Behind the cluster holding the last inserted byte, marks that follow it included.
    placeCursor(b, cursor == InsertCursor::Stays ? Bytes(start)
                              : clusterEndFrom(b.text, Bytes(start), Bytes(start + n), b.rules));
    rememberColumn(s);
    trackBlock(s);
    return true;
}
