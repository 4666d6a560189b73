// The block operations: taking the range of the marked block, its yank entry, deleting it, and
// inserting a yank entry or pasted text at the cursor.
//
// A physical line longer than the slot's line limit lives in several Lines, all but the last
// ending EndContinued. Everything here keeps that shape: block text joins the pieces without a
// line feed; a line block is widened to whole physical lines; a line entry is pasted in front of
// the physical line that holds the cursor; and any line a cut or a paste makes longer than the
// limit is written back as continued pieces cut at cluster boundaries.
//
// Nothing here pushes on the undo stack: the yank buffer is where a cut text waits to come back.
#include "text/block.h"

#include <string>
#include <string_view>
#include <vector>

#include "text/comments.h"
#include "text/cursor.h"
#include "text/lines.h"
#include "unicode/utf8.h"

// ---- Helpers ---------------------------------------------------------------------------------

static int clampLine(const EditSlot& s, int n) {
    int count = s.lineCount;
    return n < 1 ? 1 : n > count ? count : n;
}

// A byte offset on line n brought inside its text and back onto a character start: an anchor
// left behind by later edits may point past the end or into a character.
static int clampByte(EditSlot& s, int n, int byte) {
    const Line* line = lineAt(s, n);
    if (byte <= 0 || line == &s.head) return 0;
    if (byte > int(line->length)) return line->length;
    return charStartAt(line->text, Bytes(byte)).n;
}

// Writes text[0..n) as one physical line: into `reuse` when given (its first piece), else as a
// new Line after `after`; the pieces beyond the line limit follow as new Lines, all but the last
// ending EndContinued. Returns the last Line written; *lines counts the Lines it made or used.
static Line* putPhysicalLine(EditSlot& s, Line* reuse, Line* after, const char* text, size_t n,
                             uint8_t ending, uint8_t flags, int* lines) {
    size_t pos = 0;
    Line* line = nullptr;
    do {
        uint32_t piece =
            linePieceLength(text + pos, uint32_t(n - pos), s.file.lineLimit, s.cursor.lineBuf.rules);
        uint8_t end = pos + piece >= n ? ending : uint8_t(EndContinued);
        if (!line && reuse) {
            line = reuse;
            setLineTextN(s, line, text + pos, piece);
        } else {
            line = insertLineAfter(s, line ? line : after, text + pos, piece, end);
        }
        line->ending = end;
        s.textVersion++;
        line->flags = flags;
        ++*lines;
        pos += piece;
    } while (pos < n);
    return line;
}

// Makes line n (whose node is known) current with the cursor on pane row `row`, loading it
// into the line buffer. Used after the list changed under the cursor.
static void landOn(EditSlot& s, int n, Line* node, int row) {
    s.cursor.line = n;
    s.cursor.node = node;
    int h = s.view.paneRows - 1;
    if (row > h) row = h;
    if (row > n) row = n;
    s.view.cursorRow = row < 1 ? 1 : row;
    loadCurrentLine(s);
}

// Puts the cursor at byte `offset` of the physical text that starts at Line n; an offset
// beyond that Line runs on into its continued pieces.
static void cursorToOffset(EditSlot& s, int n, int offset) {
    const Line* line = lineAt(s, n);
    while (offset > int(line->length) && line->ending == EndContinued && line->next) {
        offset -= line->length;
        line = line->next;
        n++;
    }
    if (n != s.cursor.line) setRow(s, s.view.cursorRow + n - s.cursor.line);
    placeCursor(s.cursor.lineBuf, Bytes(offset));
    rememberColumn(s);
    trackBlock(s);
}

static void textChanged(EditSlot& s, int from, int count) {
    s.file.modified = true;
    updateCommentFlags(s, from, count < 1 ? 1 : count);
}

// ---- Ranges ----------------------------------------------------------------------------------

BlockEnds orderBlockEnds(TextPlace anchor, TextPlace end) {
    bool anchorFirst =
        anchor.line < end.line || (anchor.line == end.line && anchor.byte <= end.byte);
    return anchorFirst ? BlockEnds{anchor, end} : BlockEnds{end, anchor};
}

BlockEnds blockEnds(const EditSlot& s) {
    return orderBlockEnds({s.block.anchorLine, s.block.anchorByte}, {s.block.endLine, s.block.endByte});
}

bool takeBlockRange(EditSlot& s, BlockRange& r) {
    storeCurrentLine(s);
    if (s.block.state != BlockState::None) {
        int al = clampLine(s, s.block.anchorLine), ab = clampByte(s, al, s.block.anchorByte);
        int el = clampLine(s, s.block.endLine), eb = clampByte(s, el, s.block.endByte);
        BlockEnds ends = orderBlockEnds({al, ab}, {el, eb});
        r.kind = s.block.state == BlockState::Lines ? YankLines : YankChars;
        r.startLine = ends.first.line;
        r.startByte = ends.first.byte;
        r.endLine = ends.last.line;
        r.endByte = ends.last.byte;
        if (r.kind == YankLines) {
            r.startByte = r.endByte = 0;
            // Whole physical lines: a long line is never cut between its pieces.
            if (r.endLine > r.startLine) {
                r.startLine = physicalStart(s, r.startLine);
                r.endLine = physicalEnd(s, r.endLine - 1) + 1;
            }
        }
    } else {
        r.kind = YankLines;
        r.startLine = physicalStart(s, s.cursor.line);
        r.endLine = physicalEnd(s, s.cursor.line) + 1;
        r.startByte = r.endByte = 0;
    }
    // Lines up to the end of the text: the last line has no line feed to take, so its text is
    // taken as characters and the line itself stays.
    if (r.kind == YankLines && r.endLine > s.lineCount) {
        r.kind = YankChars;
        r.endLine = s.lineCount;
        r.endByte = s.tail->length;
    }
    s.block.state = BlockState::None;
    if (r.kind == YankLines) return r.endLine > r.startLine;
    if (r.startLine == r.endLine) return r.endByte > r.startByte;
    // Characters across Lines: the range may hold no more than the boundary between two
    // pieces of a long line, which is no text.
    const Line* line = lineAt(s, r.startLine);
    if (r.startByte < int(line->length)) return true;
    for (int n = r.startLine; n < r.endLine && line; n++, line = line->next)
        if (line->ending != EndContinued || (n > r.startLine && line->length > 0)) return true;
    return r.endByte > 0;
}

YankEntry blockEntry(EditSlot& s, const BlockRange& r) {
    YankEntry e;
    e.kind = r.kind;
    e.source = s.file.name;
    bool lines = r.kind == YankLines;
    int last = lines ? r.endLine - 1 : r.endLine;
    uint8_t lossy = 0;
    const Line* line = lineAt(s, r.startLine);
    for (int n = r.startLine; n <= last && line; n++, line = line->next) {
        int from = !lines && n == r.startLine ? r.startByte : 0;
        int to = !lines && n == last ? r.endByte : int(line->length);
        if (to > from) {
            e.text.append(line->text + from, size_t(to - from));
            lossy |= line->flags & LineLossy;
        }
        // The break after this line belongs to the range unless the range ends on it.
        if ((n < last || lines) && line->next && line->ending != EndContinued) {
            e.text += '\n';
            e.ends.push_back(line->ending);
            e.lossy.push_back(lossy);
            lossy = 0;
        }
    }
    e.lossy.push_back(lossy);
    return e;
}

void deleteBlockRange(EditSlot& s, const BlockRange& r) {
    int row = s.view.cursorRow + r.startLine - s.cursor.line;
    Line* start = lineAt(s, r.startLine);
    // The numbering now counts from the start line, which every case keeps or replaces.
    s.cursor.line = r.startLine;
    s.cursor.node = start;
    if (r.kind == YankLines) {
        deleteLines(s, r.startLine, r.endLine - 1);
        landOn(s, r.startLine, s.cursor.node, row);
        restoreColumn(s);
        trackBlock(s);
        textChanged(s, r.startLine, 1);
        return;
    }
    const Line* end = lineAt(s, r.endLine);
    std::string joined(start->text, size_t(r.startByte));
    joined.append(end->text + r.endByte, end->length - size_t(r.endByte));
    uint8_t ending = end->ending;
    uint8_t flags = (start->flags | end->flags) & LineLossy;
    if (r.endLine > r.startLine) deleteLines(s, r.startLine + 1, r.endLine);
    if (joined.empty() && (continuesPiece(s, start) || ending == EndContinued) && s.lineCount > 1) {
        // Nothing is left of a row inside a long line: the row goes (the piece before takes
        // its ending), so that no blank row adds a line end to the file.
        start->ending = ending;
        s.textVersion++;
        deleteLines(s, r.startLine, r.startLine);
        int n = r.startLine, offset = 0;
        Line* node = s.cursor.node;
        if (n > s.lineCount || !node) {
            n = s.lineCount;
            node = s.tail;
            offset = node->length;
        }
        landOn(s, n, node, row);
        cursorToOffset(s, n, offset);
        textChanged(s, n, 1);
        return;
    }
    int pieces = 0;
    s.cursor.node = nullptr; // the pieces go in behind the current line; no need to track them
    putPhysicalLine(s, start, nullptr, joined.data(), joined.size(), ending, flags, &pieces);
    landOn(s, r.startLine, start, row);
    cursorToOffset(s, r.startLine, r.startByte);
    textChanged(s, r.startLine, pieces);
}

// ---- Inserting -------------------------------------------------------------------------------

void insertYankEntry(EditSlot& s, const YankEntry& e, bool toEnd) {
    storeCurrentLine(s);
    // Line ends come back as they were only in the file they were taken from; elsewhere a new
    // line takes the slot's own.
    bool sameFile = e.source == s.file.name;
    auto endAt = [&](size_t i) {
        return sameFile && i < e.ends.size() ? e.ends[i] : uint8_t(EndNone);
    };
    auto lossyAt = [&](size_t i) { return i < e.lossy.size() ? e.lossy[i] : uint8_t(0); };
    std::vector<std::string_view> parts;
    std::string_view text = e.text;
    for (size_t from = 0;;) {
        size_t lf = text.find('\n', from);
        parts.push_back(text.substr(from, lf == std::string_view::npos ? lf : lf - from));
        if (lf == std::string_view::npos) break;
        from = lf + 1;
    }

    if (e.kind == YankLines) {
        // Whole lines go in front of the physical line that holds the cursor; a text without a
        // final line feed still makes its last line.
        if (parts.size() > 1 && parts.back().empty()) parts.pop_back();
        int first = physicalStart(s, s.cursor.line);
        int row = s.view.cursorRow - (s.cursor.line - first);
        Line* anchor = lineAt(s, first - 1);
        s.cursor.node = nullptr;
        Line* after = anchor;
        int count = 0;
        for (size_t i = 0; i < parts.size(); i++)
            after = putPhysicalLine(s, nullptr, after, parts[i].data(), parts[i].size(), endAt(i),
                                    lossyAt(i), &count);
        landOn(s, first, anchor->next, row);
        restoreColumn(s);
        trackBlock(s);
        textChanged(s, first, count);
        if (toEnd) setRow(s, s.view.cursorRow + count);
        return;
    }

    Line* line = lineAt(s, s.cursor.line);
    int pos = clampByte(s, s.cursor.line, s.cursor.lineBuf.bytePos);
    std::string head(line->text, size_t(pos));
    std::string tail(line->text + pos, line->length - size_t(pos));
    uint8_t ending = line->ending;
    uint8_t flags = line->flags & LineLossy;
    int lineNo = s.cursor.line, row = s.view.cursorRow;
    s.cursor.node = nullptr;
    int count = 0;
    int lastStart = lineNo; // first Line of the last physical line written
    Line* after = nullptr;
    std::string piece;
    for (size_t i = 0; i < parts.size(); i++) {
        bool first = i == 0, last = i + 1 == parts.size();
        piece.assign(first ? head : std::string());
        piece.append(parts[i]);
        if (last) {
            lastStart = lineNo + count;
            piece.append(tail);
        }
        // A paste ending at the end of a piece leaves nothing for the last line: the rest of
        // the physical line is already the next Line, and an empty row there would add a line
        // end.
        if (last && !first && piece.empty() && ending == EndContinued) break;
        uint8_t f = lossyAt(i) | ((first || last) ? flags : 0);
        after = putPhysicalLine(s, first ? line : nullptr, after, piece.data(), piece.size(),
                                last ? ending : endAt(i), f, &count);
    }
    if (parts.size() > 1 && line->length == 0 && continuesPiece(s, line)) {
        // A paste starting with a line end at the start of a later piece: that line end ends
        // the piece before, and the emptied row goes.
        s.cursor.line = lineNo;
        s.cursor.node = line;
        deleteLines(s, lineNo, lineNo);
        line = s.cursor.node;
        lastStart--;
        count--;
    }
    landOn(s, lineNo, line, row);
    textChanged(s, lineNo, count);
    if (toEnd) {
        int end = int(parts.back().size()) + (parts.size() == 1 ? pos : 0);
        cursorToOffset(s, lastStart, end);
    } else {
        cursorToOffset(s, lineNo, pos);
    }
}

void insertPastedText(EditSlot& s, const std::string& text) {
    YankEntry e;
    e.kind = YankChars;
    e.text = text;
    insertYankEntry(s, e, true);
}

// ---- The block's ends ------------------------------------------------------------------------

void exchangeBlockEnds(EditSlot& s) {
    if (s.block.state == BlockState::None) return;
    storeCurrentLine(s);
    BlockState state = s.block.state;
    int line = clampLine(s, s.block.anchorLine);
    int byte = clampByte(s, line, s.block.anchorByte);
    s.block.anchorLine = s.cursor.line;
    s.block.anchorByte = s.cursor.lineBuf.bytePos;
    gotoLineKeepRow(s, line);
    placeCursor(s.cursor.lineBuf, Bytes(byte));
    rememberColumn(s);
    trackBlock(s);
    s.block.state = state;
}
