// drawSlotText, the per-row rendering, keyword and comment colouring, and the comment flags.
#include "display/render.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "config/keywords.h"
#include "config/settings.h"
#include "console/state.h"
#include "console/text_rules.h"
#include "console/vscreen.h"
#include "display/columns.h"
#include "display/panes.h"
#include "search/match.h"
#include "text/block.h"
#include "text/lines.h"
#include "text/metrics.h"
#include "text/words.h"

// Expansion stops taking new clusters once the shown text reaches this many bytes; the cluster
// that crosses the limit (a tab's blanks, a caret pair) is still added whole.
constexpr int ShownLimit = 2048;

// ---- Expansion -------------------------------------------------------------------------------

void expandLine(const char* text, int tabStop, std::string& shown, std::vector<uint16_t>& attrs,
                std::vector<int>& srcToShown) {
    // Builds the shown form of a line, with one attribute per shown byte and a map from every
    // source byte, and from the end position, to the shown byte where its cluster begins.
    shown.clear();
    attrs.clear();
    size_t len = strlen(text);
    // It has len + 1 entries so the end of the text maps too; -1 marks bytes not yet reached.
    srcToShown.assign(len + 1, -1);
    // Only the low byte of the control-character colour is used.
    uint16_t ctrl = uint16_t(settings.col_ctrl & 0xFF);
    int col = 0;
    size_t i = 0;
    auto put = [&](const char* bytes, int n, uint16_t attr) {
        shown.append(bytes, n);
        attrs.insert(attrs.end(), n, attr);
    };
    const WidthRules rules = currentWidthRules();
    while (i < len && shown.size() < ShownLimit) {
        const unsigned char* p = reinterpret_cast<const unsigned char*>(text + i);
        int clen = clusterLength(text + i, rules).n;
        // Every byte of a cluster maps to the cluster's first shown byte, so a position inside a
        // character lands on its start.
        for (int k = 0; k < clen; k++) srcToShown[i + k] = int(shown.size());
        if (p[0] == '\t') {
            int ts = tabStop > 0 ? tabStop : 8;
            // Example: tab stop 4 at column 6 gives n = 2 and the next column is 8; a tab stop of
            // 0 or less is taken as 8.
            int n = ts - col % ts;
            // Only the tab's first column shows the mark; TabCode 0 or 0xFF means no mark, and the
            // rest of the tab is always blanks.
            if (settings.TabMark && settings.TabCode != 0xFF && settings.TabCode != 0) {
                char c = char(settings.TabCode);
                put(&c, 1, uint16_t(settings.col_tab | AttrWhole));
            } else {
                put(" ", 1, 0);
            }
            for (int k = 1; k < n; k++) put(" ", 1, 0);
            col += n;
        } else if (p[0] < 0x20 || p[0] == 0x7F) {
            // Each control is two columns: 0x01 shows as "^A", 0x1B as "^[", 0x7F as "^?".
            char caret[2] = {'^', char(p[0] == 0x7F ? '?' : p[0] + 64)};
            put(caret, 2, ctrl);
            col += 2;
        } else if (p[0] == 0xC0 && p[1] == 0x80) {
            put("^@", 2, ctrl);  // a NUL byte of the file
            col += 2;
        } else if (const char* standIn = clusterStandIn(text + i)) {
            // A C1 control, a broken character or a lone zero-width character is never sent
            // to the terminal as it is: it shows as its stand-in, as wide as the metrics say.
            put(standIn, int(strlen(standIn)), ctrl);
            col += clusterWidth(text + i, Columns(col), rules).n;
        } else if (settings.ZenSpace && p[0] == 0xE3 && p[1] == 0x80 && p[2] == 0x80) {
            put(settings.ZenSpaceChar, 3, uint16_t(settings.col_zenspace & 0xFF));
            col += 2;
        } else {
            col += clusterWidth(text + i, Columns(col), rules).n;
            put(text + i, clen, 0);
        }
        i += clen;
    }
    // Source bytes never reached because of the limit map to the end of the shown text, so block
    // ends beyond it highlight up to the end.
    for (size_t k = 0; k <= len; k++)
        if (srcToShown[k] < 0) srcToShown[k] = int(shown.size());
}

// ---- Keyword, search and comment colours -----------------------------------------------------

static void colourRange(std::vector<uint16_t>& attrs, int from, int to, int colour) {
    // The end is held to the attribute count, so a range past the shown text is cut rather than
    // overrunning it.
    for (int k = from; k < to && k < int(attrs.size()); k++) attrs[k] = uint16_t(colour | AttrWhole);
}

static void colourKeywords(const std::string& shown, std::vector<uint16_t>& attrs) {
    const EditSlot& s = cur();
    const char* t = shown.c_str();
    int n = int(shown.size());
    // Every keyword set of the file and every word in it are searched over the whole line; a later
    // hit overwrites the colour of an earlier one on the same bytes.
    for (KeywordRef* ref = s.file.keywordSets; ref; ref = ref->next) {
        const KeywordSet* set = ref->set;
        for (const std::string& word : set->keywords) {
            if (word.empty()) continue;
            int from = 0, st = 0, en = 0;
            while (from <= n) {
                if (set->isRegex) {
                    MatchRange r{-1, -1};
                    // A failed search or an empty match ends the search for this word, which keeps
                    // the loop from standing still.
                    if (!findKeywordExpression(t, from, word.c_str(), r) || r.end <= r.start) break;
                    st = r.start;
                    en = r.end;
                } else {
                    const char* hit = strstr(t + from, word.c_str());
                    if (!hit) break;
                    st = int(hit - t);
                    en = st + int(word.size());
                    if (!set->isRegex && !isWholeWord(t, Bytes(st), Bytes(en))) {
                        // A hit inside a longer word is skipped past its end, so overlapping hits
                        // that start inside it are not found.
                        from = en;
                        continue;
                    }
                }
                colourRange(attrs, st, en, set->colour);
                from = en;
            }
        }
    }
}

static void colourSearch(const std::string& shown, std::vector<uint16_t>& attrs) {
    const EditSlot& s = cur();
    // Search hits are coloured only while the search mark is on, no replace scope is active and
    // there is search text.
    if (!s.view.searchMark || s.view.replaceScope != ReplaceScope::None || !search.text[0]) return;
    const char* t = shown.c_str();
    int n = int(shown.size());
    int from = 0;
    MatchRange r{-1, -1};
    while (from <= n && findHighlight(t, from, r)) {
        int st = r.start, en = r.end;
        if (en <= st) break;
        if (settings.SearchWord && !isWholeWord(t, Bytes(st), Bytes(en))) {
            // Inside a longer word: later matches on the line may still be whole words.
            from = st + std::max(1, clusterLength(t + st, currentWidthRules()).n);
            continue;
        }
        colourRange(attrs, st, en, settings.col_search);
        from = en;
    }
}

static void colourComments(const std::string& shown, std::vector<uint16_t>& attrs, int flags) {
    // Flag value 2 means the line starts inside a block comment, so colouring begins at its first
    // byte.
    bool startedInside = flags & 2;
    enum { None, Block, LineComment } mode = startedInside ? Block : None;
    bool inString = false;
    int openAt = -10;
    uint16_t colour = uint16_t(settings.col_ccomment | AttrWhole);
    for (size_t i = 0; i < shown.size(); i++) {
        char c = shown[i];
        char next = i + 1 < shown.size() ? shown[i + 1] : 0;
        if (mode == None) {
            // Double quotes switch string state only on lines that did not start inside a comment;
            // comment openers inside a string are ignored.
            if (c == '"' && !startedInside)
                inString = !inString;
            else if (!inString && c == '/' && next == '*')
                mode = Block, openAt = int(i);
            else if (!inString && c == '/' && next == '/')
                mode = LineComment;
        }
        if (mode != None) attrs[i] = colour;
        if (mode == Block && c == '/' && i > 0 && shown[i - 1] == '*' && int(i) - 1 > openAt + 1)
            mode = None;
    }
}

// ---- Rows ------------------------------------------------------------------------------------

struct RenderContext {
    int row;        // screen row to draw next
    int line;       // its line number
    int left;       // screen column of the pane's left edge
    int width;      // text columns (after the line numbers)
    bool active;    // the pane with the cursor
    // Start and end of the block as a line and a byte, from blockEnds.
    int blockStartLine, blockEndLine, blockStartByte, blockEndByte;
    BlockState blockState;
};

// Cuts the shown text to the visible columns [scroll, scroll + width): a wide character cut by
// either edge becomes blanks. Returns true when text was cut at the right edge.
static bool visiblePart(const std::string& shown, const std::vector<uint16_t>& attrs, int scroll,
                        int width, std::string& out, std::vector<uint16_t>& outAttrs,
                        int& firstShown, bool& fills) {
    // The first loop skips the columns before scroll, the second copies whole clusters until width
    // columns are used; a wide character crossing either edge is replaced by blanks in its own
    // attribute.
    out.clear();
    outAttrs.clear();
    int col = 0;
    size_t i = 0;
    const char* t = shown.c_str();
    const WidthRules rules = currentWidthRules();
    while (i < shown.size() && col < scroll) {
        int len = clusterLength(t + i, rules).n;
        int w = clusterWidth(t + i, Columns(col), rules).n;
        if (col + w > scroll) {
            // Example: scroll 5 and a 2-column character at column 4 give one blank for column 5,
            // which is the only part of it in view.
            for (int k = scroll; k < col + w && k - scroll < width; k++) {
                out += ' ';
                outAttrs.push_back(attrs[i]);
            }
            col += w;
            i += len;
            break;
        }
        col += w;
        i += len;
    }
    // firstShown is the shown byte after any cluster cut by the left edge.
    firstShown = int(i);
    int used = int(out.size());
    bool cut = false;
    while (i < shown.size()) {
        int len = clusterLength(t + i, rules).n;
        int w = clusterWidth(t + i, Columns(used + scroll), rules).n;
        if (used + w > width) {
            cut = true;
            while (used < width) {
                out += ' ';
                outAttrs.push_back(attrs[i]);
                used++;
            }
            break;
        }
        out.append(t + i, len);
        outAttrs.insert(outAttrs.end(), attrs.begin() + i, attrs.begin() + i + len);
        used += w;
        i += len;
    }
    // fills tells that the row's width is used up, which keeps the line-end mark off a full row.
    fills = used >= width;
    return cut || i < shown.size();
}

// The block on the line ctx.line, as a range [hlFrom, hlTo) of shown bytes (map takes text
// bytes to shown bytes), or wholeLine when the block takes whole lines; hlFrom stays -1 when
// the line has no part of a block within lines.
static void blockOnLine(const RenderContext& ctx, const EditSlot& s, const char* text,
                        bool isCursorLine, const std::vector<int>& map, int& hlFrom, int& hlTo,
                        bool& wholeLine) {
    int textLen = int(strlen(text));
    if (ctx.blockState != BlockState::None && ctx.line >= ctx.blockStartLine && ctx.line <= ctx.blockEndLine) {
        if (ctx.blockState == BlockState::Lines) {
            // In line mode every line from the start up to, but not including, the end line is
            // coloured whole; the end line itself is left plain.
            if (ctx.line != ctx.blockEndLine) wholeLine = true;
        } else {
            // In character mode the start line is coloured from the start byte, the end line up to
            // the end byte, and the lines between are coloured whole.
            int from = ctx.line == ctx.blockStartLine ? ctx.blockStartByte : 0;
            int to = ctx.line == ctx.blockEndLine ? ctx.blockEndByte : textLen;
            // The cursor cell stays plain.
            if (isCursorLine && s.cursor.lineBuf.bytePos == from && from < to)
                from += std::max(1, clusterLength(text + from, currentWidthRules()).n);
            from = std::clamp(from, 0, textLen);
            to = std::clamp(to, 0, textLen);
            if (ctx.line > ctx.blockStartLine && ctx.line < ctx.blockEndLine)
                from = 0, to = textLen;
            hlFrom = map[from];
            hlTo = map[to];
            // Only textLen is used, not the shown length, so an appended "[EOF]" is never taken
            // into the block.
            if (ctx.line < ctx.blockEndLine) hlTo = map[textLen];
        }
    }
}

static void renderLine(const Line* line, RenderContext& ctx) {
    EditSlot& s = cur();
    // cursorRow counts from 1 within the pane, so its screen row is cursorRow + slotPaneTop() - 1.
    bool underline = settings.Underline && ctx.active && ctx.row == s.view.cursorRow + slotPaneTop() - 1;
    uint16_t rowAttr = underline ? AttrUnderline : 0;

    if (settings.Number) {
        setAttribute(uint16_t(settings.col_linenum));
        setWritePos(ctx.left, ctx.row);
        // Five digits and a colon fill the line-number gutter.
        printText("%5ld:", long(ctx.line));
    }
    int textLeft = ctx.left + settings.gutterWidth();
    setWritePos(textLeft, ctx.row);

    if (!line) {
        // A row past the end of the file shows "~" and is cleared to the right edge.
        setAttribute(rowAttr);
        putText("~");
        clearToEnd(rowAttr);
        setAttribute(0);
        ctx.row++;
        ctx.line++;
        return;
    }

    bool isCursorLine = ctx.line == s.cursor.line;
    // The cursor's line is drawn from the line buffer, so the text being edited shows before it is
    // stored.
    const char* text = isCursorLine ? s.cursor.lineBuf.text : line->text;
    bool hasNext = line->next != nullptr;
    bool continued = line->ending == EndContinued;
    // The "!" line-end mark goes only on lines followed by another line and not ending as a
    // continuation.
    bool pendingCr = hasNext && !continued && settings.CrMark;
    std::string source = text;
    // "[EOF]" is part of the expanded text, so it scrolls and is cut like the text itself.
    if (!hasNext && settings.EOFMark) source += "[EOF]";

    std::string shown;
    std::vector<uint16_t> attrs;
    std::vector<int> map;
    expandLine(source.c_str(), s.file.tabStop, shown, attrs, map);

    int hlFrom = -1, hlTo = -1;
    bool wholeLine = false;
    blockOnLine(ctx, s, text, isCursorLine, map, hlFrom, hlTo, wholeLine);
    bool inBlock = wholeLine || hlFrom >= 0;
    // The block colour replaces keyword, search and comment colouring on any line the block
    // touches.
    if (wholeLine) {
        colourRange(attrs, 0, int(shown.size()), settings.col_block);
    } else if (hlFrom >= 0) {
        colourRange(attrs, hlFrom, hlTo, settings.col_block);
    } else {
        colourKeywords(shown, attrs);
        colourSearch(shown, attrs);
        // A comment colour of -1 turns comment colouring off, and a line with no comment flags is
        // not scanned.
        if (s.file.isCSource && settings.col_ccomment != -1 && line->commentFlags != 0)
            colourComments(shown, attrs, line->commentFlags);
    }

    std::string visible;
    std::vector<uint16_t> vattrs;
    int firstShown = 0;
    bool fills = false;
    bool cut = visiblePart(shown, attrs, s.cursor.lineBuf.scroll, ctx.width, visible, vattrs, firstShown, fills);
    // The attributes get one more entry, for the text's terminating byte.
    vattrs.push_back(0);
    setAttribute(rowAttr);
    putText(visible.c_str(), vattrs.data());

    int used = textWidth(visible.c_str(), currentWidthRules()).n;
    // The mark is written only when the text was neither cut at the right edge nor filling the
    // row, so it never falls outside the pane.
    if (pendingCr && !cut && !fills) {
        // While a block is marked within lines, every line it touches shows its line end in
        // the block colour.
        bool blockMark = inBlock && ctx.blockState == BlockState::Chars;
        setAttribute(uint16_t((blockMark ? settings.col_block : settings.col_crmark) | rowAttr));
        putText("!");
        used++;
    }
    // A whole-line block keeps its colour up to the pane's right edge.
    if (wholeLine && used < ctx.width) {
        setAttribute(uint16_t(settings.col_block));
        putColumns("", Columns(ctx.width - used));
    }
    setAttribute(rowAttr);
    clearToEnd(rowAttr);
    setAttribute(0);
    ctx.row++;
    ctx.line++;
}

void drawSlotText(bool active) {
    if (!validSlot(editor.curSlot)) return;
    EditSlot& s = cur();
    RenderContext ctx{};
    ctx.row = slotPaneTop();
    ctx.left = slotPaneLeft();
    ctx.width = slotPaneWidth() - settings.gutterWidth();
    ctx.active = active;
    int rows = slotPaneRows();
    int top = s.cursor.line - s.view.cursorRow + 1;
    ctx.line = top;

    BlockEnds ends = blockEnds(s);
    ctx.blockState = s.block.state;
    ctx.blockStartLine = ends.first.line;
    ctx.blockStartByte = ends.first.byte;
    ctx.blockEndLine = ends.last.line;
    ctx.blockEndByte = ends.last.byte;

    // With the same horizontal scroll as the last draw, the top line's movement since then is
    // added to lineShift at the pane's first row; example: last top - 1 was 35, now top is 39, so
    // d = -3.
    if (s.cursor.lineBuf.scroll == s.view.drawnScroll) {
        int d = s.view.drawnTopBefore - (top - 1);
        int firstRow =
            (layout.splitMode == SplitMode::UpperLower && layout.paneSlot[1] == editor.curSlot) ? layout.lowerTop : 1;
        // Only moves smaller than rows - 3 are recorded; larger ones leave lineShift as it is.
        if (d != 0 && std::abs(d) < rows - 3 && firstRow < console.vs.rows)
            console.vs.lineShift[firstRow] += d;
    }

    const Line* line = top >= 1 ? lineAt(top) : nullptr;
    if (top < 1) line = nullptr;
    for (int i = 0; i < rows; i++) {
        // Line numbers outside 1..lineCount are drawn as empty "~" rows.
        renderLine(ctx.line >= 1 && ctx.line <= s.lineCount ? line : nullptr, ctx);
        if (line) line = line->next;
    }
    // These values are what the next draw compares against to find the vertical shift.
    s.view.drawnScroll = s.cursor.lineBuf.scroll;
    s.view.drawnTopBefore = top - 1;
    s.view.drawnRow = s.view.cursorRow;
}

void redrawSlots() {
    if (!validSlot(editor.curSlot)) {
        clearScreen();
        return;
    }
    if (layout.splitMode == SplitMode::None) {
        drawSlotText(true);
        return;
    }
    // The real current slot is saved before each SlotScope, so only its pane is drawn as active,
    // with the cursor underline.
    int real = editor.curSlot;
    for (int p = 0; p < 2; p++) {
        if (!validSlot(layout.paneSlot[p])) continue;
        SlotScope scope(layout.paneSlot[p]);
        drawSlotText(layout.paneSlot[p] == real);
    }
}
