// The virtual screen: the wanted cells that drawing code fills through putText and clearToEnd,
// the console cells that record what the terminal is believed to show, and flushScreen, which
// compares the two and sends only the difference: cursor addresses at the start of each changed
// span, SGR attributes only when they change, one erase to end of line in place of trailing
// blanks, and line insert/delete when the text scrolled. Also the attribute model's parser for
// colour texts of the rc file.
//
// Sequences this file may send: "\e[m" "\e[7m" "\e[4m" "\e[1m" "\e[3%dm" "\e[39m" "\e[38;5;%dm"
// "\e[;H\e[2J" "\e[%d;%dH" "\e[K" "\e[%dL" "\e[%dM" "\e[?25l" "\e[?25h".
#include "console/vscreen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console/console.h"
#include "console/output.h"
#include "config/settings.h"
#include "console/screen_size.h"
#include "platform/fatal.h"
#include "text/metrics.h"
#include "unicode/utf8.h"

VirtualScreen vs;

// ---------------------------------------------------------------------------------------------
// Cells

static constexpr int32_t Blank = 32;

// A cell is multi-byte when it holds a packed character of two or more bytes, or the placeholder.
static bool isMultiByte(int32_t c) {
    return c < 0 || c > 255;
}

static int32_t* wantRow(int row) {
    return vs.wantChar + static_cast<size_t>(row) * vs.cols;
}
static uint16_t* wantAttrRow(int row) {
    return vs.wantAttr + static_cast<size_t>(row) * vs.cols;
}
static int32_t* conRow(int row) {
    return vs.conChar + static_cast<size_t>(row) * vs.cols;
}
static uint16_t* conAttrRow(int row) {
    return vs.conAttr + static_cast<size_t>(row) * vs.cols;
}

static uint32_t* wantMarkRow(int row) {
    return vs.wantMark + static_cast<size_t>(row) * vs.cols;
}
static uint32_t* conMarkRow(int row) {
    return vs.conMark + static_cast<size_t>(row) * vs.cols;
}

static void fillCells(int32_t* chars, uint16_t* attrs, size_t n, int32_t ch, uint16_t attr) {
    for (size_t i = 0; i < n; i++) {
        chars[i] = ch;
        attrs[i] = attr;
    }
}
static void clearMarks(uint32_t* marks, size_t n) {
    memset(marks, 0, n * sizeof(uint32_t));
}

// ---------------------------------------------------------------------------------------------
// Buffers and writing

void allocScreen() {
    free(vs.wantChar);
    free(vs.wantAttr);
    free(vs.conChar);
    free(vs.conAttr);
    free(vs.wantMark);
    free(vs.conMark);
    free(vs.lineShift);
    vs.cols = screenCols > 0 ? screenCols : 1;
    vs.rows = screenRows > 0 ? screenRows : 1;
    size_t n = static_cast<size_t>(vs.cols) * vs.rows;
    vs.wantChar = static_cast<int32_t*>(xmalloc(n * sizeof(int32_t)));
    vs.wantAttr = static_cast<uint16_t*>(xmalloc(n * sizeof(uint16_t)));
    vs.conChar = static_cast<int32_t*>(xmalloc(n * sizeof(int32_t)));
    vs.conAttr = static_cast<uint16_t*>(xmalloc(n * sizeof(uint16_t)));
    vs.wantMark = static_cast<uint32_t*>(xmalloc(n * sizeof(uint32_t)));
    vs.conMark = static_cast<uint32_t*>(xmalloc(n * sizeof(uint32_t)));
    clearMarks(vs.wantMark, n);
    clearMarks(vs.conMark, n);
    vs.lineShift = static_cast<int32_t*>(xmalloc(vs.rows * sizeof(int32_t)));
    fillCells(vs.wantChar, vs.wantAttr, n, Blank, 0);
    fillCells(vs.conChar, vs.conAttr, n, Blank, 0);
    memset(vs.lineShift, 0, vs.rows * sizeof(int32_t));
    vs.fullRepaint = false;
}

void clearScreen() {
    if (!vs.wantChar) return;
    fillCells(vs.wantChar, vs.wantAttr, static_cast<size_t>(vs.cols) * vs.rows, Blank, 0);
    clearMarks(vs.wantMark, static_cast<size_t>(vs.cols) * vs.rows);
    memset(vs.lineShift, 0, vs.rows * sizeof(int32_t));
    vs.fullRepaint = true;
}

void setWritePos(int col, int row) {
    vs.writeCol = col;
    vs.writeRow = row;
}

void setAttribute(uint16_t attr) {
    vs.curAttr = attr;
}

// Writing at a column that holds the right half of a two-column character leaves the left half
// alone on screen: it becomes a blank.
static void breakWideAt(int row, int col) {
    int32_t* chars = wantRow(row);
    if (col > 0 && col < vs.cols && chars[col] == CellPlaceholder) {
        chars[col - 1] = Blank;
        wantAttrRow(row)[col - 1] = 0;
        wantMarkRow(row)[col - 1] = 0;
    }
}

// The attribute of a cell from the attribute entry of its first byte: a whole entry is taken
// whole (with the current underline), any other entry gives its colour to the current
// attribute; no entry (or 0) leaves the current attribute.
static uint16_t cellAttribute(uint16_t entry, uint16_t cur) {
    if (entry & AttrWhole)
        return static_cast<uint16_t>((entry | (cur & AttrUnderline)) & ~AttrWhole);
    if (entry) return static_cast<uint16_t>((entry & AttrColour) | (cur & 0x0F00));
    return cur;
}

static uint32_t packBytes(const unsigned char* p, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; i++)
        v = (v << 8) | p[i];
    return v;
}

int putText(const char* text, const uint16_t* attrs) {
    if (!vs.wantChar || !text) return 0;
    if (vs.writeRow < 0 || vs.writeRow >= vs.rows || vs.writeCol < 0) return 0;
    int32_t* chars = wantRow(vs.writeRow);
    uint16_t* cellAttrs = wantAttrRow(vs.writeRow);
    uint32_t* marks = wantMarkRow(vs.writeRow);
    const uint16_t cur = vs.curAttr;
    int col = vs.writeCol;
    int result = 0;
    breakWideAt(vs.writeRow, col);

    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    size_t at = 0; // byte offset into text and attrs
    const WidthRules rules = widthRules();
    while (p[at] && col < vs.cols) {
        const char* here = text + at;
        int len = clusterLength(here, rules).n;
        uint16_t a = cellAttribute(attrs ? attrs[at] : 0, cur);
        const char* standIn = clusterStandIn(here);
        const unsigned char* shown = standIn ? reinterpret_cast<const unsigned char*>(standIn) : p + at;
        int n = utf8LeadLength(shown[0]).n;
        if (utf8LeadLength(shown[0]) == Bytes(1) || (standIn && !shown[1])) {
            // One byte per cell: ASCII, a stray byte, a one-letter stand-in. A two-letter
            // stand-in ("^@") takes two cells.
            for (int i = 0; shown[i] && col < vs.cols && (standIn || i < 1); i++) {
                chars[col] = shown[i];
                cellAttrs[col] = a;
                marks[col] = 0;
                col++;
            }
            at += standIn ? size_t(len) : 1;
            continue;
        }
        // The byte count, not the width, decides whether a character still fits.
        if (col + n > vs.cols) break;
        int width = clusterWidth(here, Columns(-1), rules).n;
        chars[col] = static_cast<int32_t>(packBytes(shown, n));
        cellAttrs[col] = a;
        // What the cluster holds behind its first character is drawn on top of it.
        marks[col] = !standIn && len > n ? packBytes(p + at + n, std::min(len - n, 4)) : 0;
        if (marks[col]) result = 1;
        if (width == 2 && col + 1 < vs.cols) {
            chars[col + 1] = CellPlaceholder;
            cellAttrs[col + 1] = 0;
            marks[col + 1] = 0;
        }
        col += width;
        at += size_t(len);
    }
    // The left half of a two-column character was overwritten: its right half goes too.
    if (col < vs.cols && chars[col] == CellPlaceholder) {
        chars[col] = Blank;
        cellAttrs[col] = 0;
    }
    vs.writeCol = col;
    return result;
}

int printText(const char* format, ...) {
    char buf[2048];
    va_list ap;
    va_start(ap, format);
    vsnprintf(buf, sizeof buf, format, ap);
    va_end(ap);
    return putText(buf);
}

void clearToEnd(uint16_t attr) {
    if (!vs.wantChar || vs.writeRow < 0 || vs.writeRow >= vs.rows) return;
    int col = vs.writeCol < 0 ? 0 : vs.writeCol;
    if (col >= vs.cols) return;
    int32_t* chars = wantRow(vs.writeRow);
    uint16_t* attrs = wantAttrRow(vs.writeRow);
    breakWideAt(vs.writeRow, col);
    fillCells(chars + col, attrs + col, vs.cols - col, Blank, attr);
    clearMarks(wantMarkRow(vs.writeRow) + col, vs.cols - col);
    if (attr & AttrUnderline) attrs[col] |= AttrFillStart;
}

// Clips a rectangle to the screen and marks its console cells stale.
static void staleRect(int col, int row, int width, int height) {
    int right = col + width, bottom = row + height;
    if (col < 0) col = 0;
    if (row < 0) row = 0;
    if (right > vs.cols) right = vs.cols;
    if (bottom > vs.rows) bottom = vs.rows;
    for (int r = row; r < bottom; r++)
        for (int c = col; c < right; c++)
            conRow(r)[c] = CellStale;
}

void invalidateRect(int col, int row, int width, int height) {
    if (vs.conChar) staleRect(col, row, width, height);
}

// ---------------------------------------------------------------------------------------------
// Attributes

// Moves the terminal from the sent attribute to the current one with as few sequences as SGR
// allows: attributes can only be switched off all together, so losing one resets everything.
static void emitAttribute() {
    uint16_t cur = vs.curAttr;
    const uint16_t modes = AttrReverse | AttrUnderline | AttrBold;
    if (vs.sentAttr & modes & ~cur) {
        outWrite("\x1b[m", 3);
        vs.sentAttr = 0;
    }
    if (termFlags & TermColour) {
        int sentColour = vs.sentAttr & AttrColour, curColour = cur & AttrColour;
        if (sentColour != 0 && curColour == 0) {
            outWrite("\x1b[m", 3);
            vs.sentAttr = 0;
            sentColour = 0;
        }
        if (sentColour != curColour) {
            if (termFlags & TermColour256)
                outPrintf("\x1b[38;5;%dm", curColour);
            else if (curColour >= 8 && curColour <= 15)
                outPrintf("\x1b[3%dm", curColour - 8);
            else
                // Not one of the eight ANSI colours (a digit 8 or 9 in the rc file): the
                // terminal's default colour, rather than a malformed "\e[38m".
                outWrite("\x1b[39m", 5);
        }
    }
    if ((cur & AttrReverse) && !(vs.sentAttr & AttrReverse)) outWrite("\x1b[7m", 4);
    if ((cur & AttrUnderline) && !(vs.sentAttr & AttrUnderline)) outWrite("\x1b[4m", 4);
    if ((cur & AttrBold) && !(vs.sentAttr & AttrBold)) outWrite("\x1b[1m", 4);
    vs.sentAttr = cur;
}

int parseColour(const char* text) {
    int attr = 0;
    if (!text) return 0;
    for (const char* p = text; *p; p++) {
        char c = *p;
        if (c == 'B' || c == 'b')
            attr |= AttrBold;
        else if (c == 'R' || c == 'r')
            attr |= AttrReverse;
        else if (c == 'U' || c == 'u')
            attr |= AttrUnderline;
        else if (c >= '0' && c <= '9') {
            if (termFlags & TermColour256) {
                // The number is kept modulo 256 as it is read: a number past the colour byte
                // keeps only its colour bits, so it never turns on reverse, underline, bold
                // or the renderer's own flags, and no length of digits overflows.
                int n = 0;
                while (p[0] >= '0' && p[0] <= '9') {
                    n = (n * 10 + (p[0] - '0')) & AttrColour;
                    p++;
                }
                attr |= n;
                p--;
            } else {
                attr |= c - '0' + 8;
            }
        }
    }
    return attr;
}

// ---------------------------------------------------------------------------------------------
// Flush

// Sends one cell's character. Control bytes, stray bytes of broken UTF-8 and the C1 controls
// U+0080..U+009F never reach the terminal raw: they show as "?".
static void sendCell(int32_t c) {
    char bytes[4];
    int n = 0;
    if (c == CellPlaceholder) {
        bytes[n++] = ' '; // a right half whose left half is gone
    } else if (!isMultiByte(c)) {
        bytes[n++] = (c < 0x20 || c >= 0x7F) ? '?' : static_cast<char>(c);
    } else if (c >= 0xC280 && c <= 0xC29F) {
        bytes[n++] = '?';
    } else {
        uint32_t v = static_cast<uint32_t>(c);
        for (int shift = 24; shift > 0; shift -= 8)
            if ((v >> shift) & 0xFF) bytes[n++] = static_cast<char>((v >> shift) & 0xFF);
        bytes[n++] = static_cast<char>(v & 0xFF);
    }
    outWrite(bytes, n);
}

// Sends the mark or selector drawn on top of the cell just sent.
static void sendMark(uint32_t mark) {
    if (!mark) return;
    char bytes[4];
    int n = 0;
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((mark >> shift) & 0xFF) bytes[n++] = static_cast<char>((mark >> shift) & 0xFF);
    outWrite(bytes, n);
}

static void sendAddress(int row, int col) {
    outPrintf("\x1b[%d;%dH", row + 1, col + 1);
}

// Moves the console model as "\e[nL" (n > 0) or "\e[nM" (n < 0) at row moves the terminal.
static void shiftConsoleModel(int row, int n) {
    int count = n > 0 ? n : -n;
    if (count > vs.rows - row) count = vs.rows - row;
    int keep = vs.rows - row - count; // rows that survive the shift
    size_t cols = vs.cols;
    int from = n > 0 ? row : row + count, to = n > 0 ? row + count : row;
    int blankFrom = n > 0 ? row : row + keep;
    memmove(conRow(to), conRow(from), keep * cols * sizeof(int32_t));
    memmove(conMarkRow(to), conMarkRow(from), keep * cols * sizeof(uint32_t));
    clearMarks(conMarkRow(blankFrom), count * cols);
    memmove(conAttrRow(to), conAttrRow(from), keep * cols * sizeof(uint16_t));
    fillCells(conRow(blankFrom), conAttrRow(blankFrom), count * cols, Blank, 0);
}

static bool sameCell(const int32_t* w, const uint16_t* wa, const int32_t* c, const uint16_t* ca,
                     int col) {
    return w[col] == c[col] && wa[col] == ca[col];
}

// Sends the differences of one row.
static void repaintRow(int r) {
    int32_t* w = wantRow(r);
    uint16_t* wa = wantAttrRow(r);
    uint32_t* wm = wantMarkRow(r);
    int32_t* c = conRow(r);
    uint16_t* ca = conAttrRow(r);
    uint32_t* cm = conMarkRow(r);
    const int cols = vs.cols;
    // A cell differs in its character, its attribute or the mark drawn on top of it.
    auto same = [&](int col) { return sameCell(w, wa, c, ca, col) && wm[col] == cm[col]; };

    // The row ends after its last cell that is not a plain blank; trailing cells the console
    // still shows something in are erased at the end instead of being sent.
    int end = cols;
    bool needErase = false;
    while (end > 0 && w[end - 1] == Blank && wa[end - 1] == 0) {
        end--;
        if (c[end] != Blank || ca[end] != 0) needErase = true;
    }

    int col = 0;
    while (col < end) {
        int start, stop;
        if (isMultiByte(w[col]) || isMultiByte(c[col])) {
            int e = col;
            bool differs = false;
            while (e < cols && (isMultiByte(w[e]) || isMultiByte(c[e]))) {
                if (e < end && !same(e)) differs = true;
                e++;
            }
            if (!differs) {
                col = e;
                continue;
            }
            start = col;
            stop = e < end ? e : end;
        } else {
            start = col;
            while (start < end && !isMultiByte(w[start]) && !isMultiByte(c[start]) && same(start))
                start++;
            if (start >= end || isMultiByte(w[start]) || isMultiByte(c[start])) {
                col = start;
                continue;
            }
            stop = start;
            while (stop < end && !isMultiByte(w[stop]) && !isMultiByte(c[stop]) && !same(stop))
                stop++;
        }

        sendAddress(r, start);
        int at = start;
        while (at < stop) {
            vs.curAttr = wa[at];
            emitAttribute();
            sendCell(w[at]);
            // A mark goes out right behind its base, which the terminal draws it on.
            if (w[at] != CellPlaceholder) sendMark(wm[at]);
            c[at] = w[at];
            ca[at] = wa[at];
            cm[at] = wm[at];
            int cells = 1;
            if (w[at] != CellPlaceholder && at + 1 < cols && w[at + 1] == CellPlaceholder) {
                c[at + 1] = w[at + 1];
                ca[at + 1] = wa[at + 1];
                cm[at + 1] = wm[at + 1];
                cells = 2;
            }
            at += cells;
        }
        col = at > stop ? at : stop;
    }

    if (needErase) {
        sendAddress(r, col);
        vs.curAttr = 0;
        emitAttribute();
        outWrite("\x1b[K", 3);
        fillCells(c + end, ca + end, cols - end, Blank, 0);
        clearMarks(cm + end, cols - end);
    }
}

static void repaint() {
    outWrite("\x1b[?25l", 6);
    const size_t cells = static_cast<size_t>(vs.cols) * vs.rows;
    if (vs.fullRepaint) {
        vs.curAttr = 0;
        emitAttribute();
        outWrite("\x1b[;H\x1b[2J", 8);
        vs.writeCol = vs.writeRow = 0;
        vs.conCol = vs.conRow = 0;
        fillCells(vs.conChar, vs.conAttr, cells, Blank, 0);
        clearMarks(vs.conMark, cells);
        vs.fullRepaint = false;
    }

    bool repaintRegion = false;
    for (int r = 0; r < vs.rows; r++) {
        int n = vs.lineShift[r];
        if (n == 0) continue;
        vs.lineShift[r] = 0;
        vs.curAttr = 0;
        emitAttribute();
        sendAddress(r, 0);
        if (vs.regionMode == 0) {
            outPrintf(n > 0 ? "\x1b[%dL" : "\x1b[%dM", n > 0 ? n : -n);
            shiftConsoleModel(r, n);
        } else {
            // The terminal did not move, so neither does the model: the region is repainted.
            repaintRegion = true;
        }
    }
    if (repaintRegion) {
        if (vs.regionWhole) {
            staleRect(0, 0, vs.cols, vs.rows);
            vs.regionWhole = false;
        } else {
            staleRect(vs.regionLeft, vs.regionTop, vs.regionCols, vs.regionRows);
        }
    }

    for (int r = 0; r < vs.rows; r++)
        repaintRow(r);
    outWrite("\x1b[?25h", 6);
}

void flushScreen() {
    if (!vs.wantChar) return;
    int col = vs.writeCol, row = vs.writeRow;
    uint16_t drawAttr = vs.curAttr;
    repaint();
    // The repaint moves the current attribute through the cells; drawing carries on with its own.
    vs.curAttr = drawAttr;
    if (vs.cursorRequest == 2) {
        col = vs.cols - 1;
        row = 0;
    }
    vs.writeCol = col;
    vs.writeRow = row;
    sendAddress(row, col);
    vs.conCol = col;
    vs.conRow = row;
    outFlush();
}
