// The virtual screen: the wanted cells that drawing code fills through putText and clearToEnd,
// the console cells that record what the terminal is believed to show, and flushScreen, which
// compares the two and sends what costs fewest bytes: per changed row the cheaper of
// overwriting from the first changed cell or inserting/deleting characters there first; unchanged
// cells sent again where that is shorter than jumping over them; the shortest cursor movement
// (CR, LF, BS, reverse index, relative or absolute); SGR attributes only when they change; one
// erase to end of line in place of trailing blanks; when the text scrolled (as the renderer
// says, or as the flush finds by matching rows), line insert/delete or a scroll region,
// whichever is shorter; and an erase of the screen below when most rows are rewritten. Also
// the attribute model's parser for colour texts of the rc file.
//
// Sequences this file may send: "\e[m" "\e[7m" "\e[4m" "\e[1m" "\e[3%dm" "\e[39m" "\e[38;5;%dm"
// "\e[H\e[2J" "\e[J" "\e[%d;%dH" "\e[%dA" "\e[%dB" "\e[%dC" "\e[%dD" "\eM" "\r" "\n" "\b" "\e[K"
// "\e[%d@" "\e[%dP" "\e[%dL" "\e[%dM" "\e[%dr" "\e[r" "\e[?25l" "\e[?25h".
#include "console/vscreen.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/console.h"
#include "console/output.h"
#include "console/state.h"
#include "console/text_rules.h"
#include "platform/fatal.h"
#include "text/metrics.h"
#include "unicode/utf8.h"

// The screen this file draws into: the console record's.
static VirtualScreen& vs = console.vs;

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
    vs.cols = console.screenCols > 0 ? console.screenCols : 1;
    vs.rows = console.screenRows > 0 ? console.screenRows : 1;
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
    vs.cursorKnown = false;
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
    const WidthRules rules = currentWidthRules();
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

// The attribute bits the terminal shows; the rest are the renderer's own marks.
static constexpr uint16_t AttrShown = AttrColour | AttrReverse | AttrUnderline | AttrBold;

// Appends what moves the terminal from the attribute sent to the wanted one with as few
// sequences as SGR allows: attributes can only be switched off all together, so losing one
// resets everything. Nothing is sent when the wanted attribute is already in force.
static void attributeBytes(std::string& out, uint16_t& sent, uint16_t want) {
    if (((sent ^ want) & AttrShown) == 0) return;
    const uint16_t modes = AttrReverse | AttrUnderline | AttrBold;
    if (sent & modes & ~want) {
        out += "\x1b[m";
        sent = 0;
    }
    if (console.termFlags & TermColour) {
        int sentColour = sent & AttrColour, wantColour = want & AttrColour;
        if (sentColour != 0 && wantColour == 0) {
            out += "\x1b[m";
            sent = 0;
            sentColour = 0;
        }
        char buf[24];
        if (sentColour != wantColour) {
            if (console.termFlags & TermColour256) {
                snprintf(buf, sizeof buf, "\x1b[38;5;%dm", wantColour);
                out += buf;
            } else if (wantColour >= 8 && wantColour <= 15) {
                snprintf(buf, sizeof buf, "\x1b[3%dm", wantColour - 8);
                out += buf;
            } else {
                // Not one of the eight ANSI colours (a digit 8 or 9 in the rc file): the
                // terminal's default colour, rather than a malformed "\e[38m".
                out += "\x1b[39m";
            }
        }
    }
    if ((want & AttrReverse) && !(sent & AttrReverse)) out += "\x1b[7m";
    if ((want & AttrUnderline) && !(sent & AttrUnderline)) out += "\x1b[4m";
    if ((want & AttrBold) && !(sent & AttrBold)) out += "\x1b[1m";
    sent = want;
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
            if (console.termFlags & TermColour256) {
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

// Where the terminal's cursor is and which attribute is in force while a flush is composed. A
// row or column of -1 is unknown: after a write into the last column the terminal waits to
// wrap, and terminals differ in where a relative move from there lands.
struct Pen {
    int row = -1;      // cursor row, or -1
    int col = -1;      // cursor column, or -1
    uint16_t attr = 0; // attribute the terminal is in
};

// One row's cells: the characters, attributes and marks of the wanted or the console row.
struct RowCells {
    int32_t* ch;    // characters
    uint16_t* attr; // attributes
    uint32_t* mark; // marks drawn on top
};

// Largest insert or delete of characters tried on one row.
static constexpr int MaxShift = 16;
// Updates up to this size go out without hiding the cursor: they reach the terminal in one
// piece, so it is never seen wandering.
static constexpr size_t ShortUpdate = 256;

// Appends the character of one cell. Control bytes, stray bytes of broken UTF-8 and the C1
// controls U+0080..U+009F never reach the terminal raw: they show as "?".
static void cellBytes(std::string& out, int32_t c) {
    if (c == CellPlaceholder) {
        out += ' '; // a right half whose left half is gone
    } else if (!isMultiByte(c)) {
        out += (c < 0x20 || c >= 0x7F) ? '?' : static_cast<char>(c);
    } else if (c >= 0xC280 && c <= 0xC29F) {
        out += '?';
    } else {
        uint32_t v = static_cast<uint32_t>(c);
        for (int shift = 24; shift > 0; shift -= 8)
            if ((v >> shift) & 0xFF) out += static_cast<char>((v >> shift) & 0xFF);
        out += static_cast<char>(v & 0xFF);
    }
}

// Appends the mark or selector drawn on top of the cell just sent.
static void markBytes(std::string& out, uint32_t mark) {
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((mark >> shift) & 0xFF) out += static_cast<char>((mark >> shift) & 0xFF);
}

// "\e[<n><final>", with the count left out when it is 1.
static std::string csi(int n, char final) {
    std::string s = "\x1b[";
    if (n != 1) s += std::to_string(n);
    s += final;
    return s;
}

// The cheapest way to move the cursor: an absolute address, or a vertical part (LF, RI, CUD,
// CUU) followed by a horizontal one (CR, BS, CUF, CUB, or CR then CUF).
static void moveBytes(std::string& out, Pen& pen, int row, int col) {
    if (pen.row == row && pen.col == col) return;
    std::string best = "\x1b[";
    if (row > 0) best += std::to_string(row + 1);
    if (col > 0) {
        best += ';';
        best += std::to_string(col + 1);
    }
    best += 'H';
    if (pen.row >= 0) {
        std::string v;
        int d = row - pen.row;
        if (d > 0) {
            std::string cud = csi(d, 'B');
            v = d <= static_cast<int>(cud.size()) ? std::string(d, '\n') : cud;
        } else if (d < 0) {
            std::string cuu = csi(-d, 'A');
            v = 2 * -d <= static_cast<int>(cuu.size()) ? std::string() : cuu;
            if (v.empty())
                for (int i = 0; i < -d; i++)
                    v += "\x1bM";
        }
        std::string h = "\r";
        if (col > 0) h += csi(col, 'C');
        if (pen.col >= 0 && pen.col != col) {
            int e = col - pen.col;
            std::string rel = e > 0 ? csi(e, 'C') : csi(-e, 'D');
            if (e < 0 && -e <= static_cast<int>(rel.size())) rel = std::string(-e, '\b');
            if (rel.size() < h.size()) h = rel;
        } else if (pen.col == col) {
            h.clear();
        }
        if (v.size() + h.size() < best.size()) best = v + h;
    }
    out += best;
    pen.row = row;
    pen.col = col;
}

// Columns the wanted cell at col takes: two for the left half of a wide character.
static int unitWidth(const RowCells& w, int col, int cols) {
    return w.ch[col] != CellPlaceholder && col + 1 < cols && w.ch[col + 1] == CellPlaceholder ? 2
                                                                                              : 1;
}

static bool cellDiffers(const RowCells& w, const RowCells& c, int col) {
    return w.ch[col] != c.ch[col] || w.attr[col] != c.attr[col] || w.mark[col] != c.mark[col];
}

static bool unitDiffers(const RowCells& w, const RowCells& c, int col, int width) {
    for (int i = col; i < col + width; i++)
        if (cellDiffers(w, c, i)) return true;
    return false;
}

// The combining voiced and semi-voiced sound marks U+3099 and U+309A, packed.
static bool isSoundMark(uint32_t mark) {
    return mark == 0xE38299 || mark == 0xE3829A;
}

// Sends the wanted unit at col (a cell, or both halves of a wide character) from where the
// cursor is and records it as shown; returns its width.
static int writeUnit(std::string& out, Pen& pen, const RowCells& w, RowCells& c, int col,
                     int cols) {
    attributeBytes(out, pen.attr, w.attr[col]);
    cellBytes(out, w.ch[col]);
    // A mark goes out right behind its base, which the terminal draws it on.
    if (w.ch[col] != CellPlaceholder) markBytes(out, w.mark[col]);
    int width = unitWidth(w, col, cols);
    for (int i = col; i < col + width; i++) {
        c.ch[i] = w.ch[i];
        c.attr[i] = w.attr[i];
        c.mark[i] = w.mark[i];
    }
    // Terminals disagree on where a mark leaves the cursor (some advance it again by the width
    // of its base), so after one the column is not trusted.
    bool marked = w.ch[col] != CellPlaceholder && w.mark[col];
    pen.col = col + width < cols && !marked ? col + width : -1;
    // libvterm (the terminal of vim and neovim) counts a voiced sound mark two columns of its
    // own: it blanks the two cells behind the base's width as the right half of the base. They
    // are sent again, which mends them there and changes nothing elsewhere.
    if (marked && isSoundMark(w.mark[col]))
        for (int i = col + width; i < col + width + 2 && i < cols; i++)
            c.ch[i] = CellStale;
    return width;
}

// Sends what turns console row r into the wanted one by overwriting: each changed unit in
// order, with a cursor move in front of it unless the unchanged cells in between cost no more
// to send again than the move; trailing cells that should be blank go with one erase.
static void overwriteRow(std::string& out, Pen& pen, int r, const RowCells& w, RowCells& c) {
    const int cols = vs.cols;
    int end = cols;
    while (end > 0 && w.ch[end - 1] == Blank && w.attr[end - 1] == 0 && w.mark[end - 1] == 0)
        end--;
    for (int i = 0; i < end;) {
        int width = unitWidth(w, i, cols);
        if (!unitDiffers(w, c, i, width)) {
            i += width;
            continue;
        }
        bool bridged = false;
        // Every unit between the cursor and i is unchanged, so sending it again is harmless;
        // a move never costs more than 8 bytes, so a longer gap is never worth sending.
        if (pen.row == r && pen.col >= 0 && pen.col < i && i - pen.col <= 8 &&
            w.ch[pen.col] != CellPlaceholder) {
            std::string gap, move;
            Pen gapPen = pen, movePen = pen;
            for (int g = pen.col; g < i;)
                g += writeUnit(gap, gapPen, w, c, g, cols);
            moveBytes(move, movePen, r, i);
            if (gap.size() <= move.size()) {
                out += gap;
                pen = gapPen;
                bridged = true;
            }
        }
        if (!bridged) moveBytes(out, pen, r, i);
        i += writeUnit(out, pen, w, c, i, cols);
    }
    int first = -1; // first trailing cell the terminal does not show blank
    for (int j = end; j < cols && first < 0; j++)
        if (c.ch[j] != Blank || c.attr[j] != 0 || c.mark[j] != 0) first = j;
    if (first < 0) return;
    int at = pen.row == r && pen.col >= end && pen.col <= first ? pen.col : first;
    moveBytes(out, pen, r, at);
    attributeBytes(out, pen.attr, 0);
    out += "\x1b[K";
    fillCells(c.ch + end, c.attr + end, cols - end, Blank, 0);
    clearMarks(c.mark + end, cols - end);
}

// Moves the cells of a console row as "\e[k@" (insert) or "\e[kP" (delete) at col moves the
// terminal's: the cells from col on shift, blanks fill the gap. A wide character whose right
// half is pushed off the edge is left stale, to be sent again.
static void shiftCells(RowCells& c, int col, int k, bool insert, int cols) {
    int moved = cols - col - k;
    if (insert) {
        bool cut = c.ch[cols - k] == CellPlaceholder;
        memmove(c.ch + col + k, c.ch + col, moved * sizeof(int32_t));
        memmove(c.attr + col + k, c.attr + col, moved * sizeof(uint16_t));
        memmove(c.mark + col + k, c.mark + col, moved * sizeof(uint32_t));
        fillCells(c.ch + col, c.attr + col, k, Blank, 0);
        clearMarks(c.mark + col, k);
        if (cut) c.ch[cols - 1] = CellStale;
    } else {
        memmove(c.ch + col, c.ch + col + k, moved * sizeof(int32_t));
        memmove(c.attr + col, c.attr + col + k, moved * sizeof(uint16_t));
        memmove(c.mark + col, c.mark + col + k, moved * sizeof(uint32_t));
        fillCells(c.ch + cols - k, c.attr + cols - k, k, Blank, 0);
        clearMarks(c.mark + cols - k, k);
    }
}

// Bytes of an update of the cursor's row (cursorRow) counted with the move to the cursor
// (cursorCol) that follows it, since where an update leaves the cursor decides what that costs.
static size_t rowCost(const std::string& bytes, const Pen& end, int r, int cursorRow,
                      int cursorCol) {
    if (r != cursorRow) return bytes.size();
    std::string move;
    Pen p = end;
    moveBytes(move, p, cursorRow, cursorCol);
    return bytes.size() + move.size();
}

// Sends the cheapest update of row r: overwriting from the first changed cell, or inserting or
// deleting characters there first when the rest of the row only moved sideways. Returns false
// when the row needed nothing.
static bool paintRow(std::string& out, Pen& pen, int r, int cursorRow, int cursorCol) {
    const int cols = vs.cols;
    RowCells w{wantRow(r), wantAttrRow(r), wantMarkRow(r)};
    RowCells c{conRow(r), conAttrRow(r), conMarkRow(r)};
    int first = 0;
    while (first < cols && !cellDiffers(w, c, first))
        first++;
    if (first == cols) return false;

    std::vector<int32_t> ch[2];
    std::vector<uint16_t> attr[2];
    std::vector<uint32_t> mark[2];
    auto scratch = [&](int s) {
        ch[s].assign(c.ch, c.ch + cols);
        attr[s].assign(c.attr, c.attr + cols);
        mark[s].assign(c.mark, c.mark + cols);
        return RowCells{ch[s].data(), attr[s].data(), mark[s].data()};
    };
    int wantEnd = cols; // where the wanted row's blank tail begins
    while (wantEnd > 0 && w.ch[wantEnd - 1] == Blank && w.attr[wantEnd - 1] == 0 &&
           w.mark[wantEnd - 1] == 0)
        wantEnd--;
    RowCells best = scratch(0);
    Pen bestPen = pen;
    std::string bestBytes;
    overwriteRow(bestBytes, bestPen, r, w, best);
    size_t bestCost = rowCost(bestBytes, bestPen, r, cursorRow, cursorCol);

    // Shifting pays only when it lines old cells up with wanted ones, and never splits a wide
    // character at the shift point.
    if (c.ch[first] != CellPlaceholder) {
        for (int k = 1; k <= MaxShift && first + k < cols; k++) {
            for (bool insert : {true, false}) {
                int from = insert ? first : first + k, to = insert ? first + k : first;
                if (c.ch[from] != w.ch[to] || c.attr[from] != w.attr[to]) continue;
                if (!insert && c.ch[first + k] == CellPlaceholder) continue;
                // Before an insert, the cells that it would push into the wanted row's blank
                // tail (or half off the right edge) may be erased, which is cheaper than
                // erasing behind them afterwards.
                int cutAt = std::max(first + 1, std::min(wantEnd, cols) - k);
                if (cutAt < cols && c.ch[cutAt] == CellPlaceholder) cutAt--;
                bool cut = false;
                for (int j = cutAt; insert && cutAt > first && j < cols && !cut; j++)
                    cut = c.ch[j] != Blank || c.attr[j] != 0 || c.mark[j] != 0;
                for (bool erase : {false, true}) {
                    if (erase && !cut) continue;
                    RowCells trial = scratch(1);
                    Pen trialPen = pen;
                    std::string bytes;
                    if (erase) {
                        moveBytes(bytes, trialPen, r, cutAt);
                        attributeBytes(bytes, trialPen.attr, 0);
                        bytes += "\x1b[K";
                        fillCells(trial.ch + cutAt, trial.attr + cutAt, cols - cutAt, Blank, 0);
                        clearMarks(trial.mark + cutAt, cols - cutAt);
                    }
                    moveBytes(bytes, trialPen, r, first);
                    attributeBytes(bytes, trialPen.attr, 0);
                    bytes += csi(k, insert ? '@' : 'P');
                    shiftCells(trial, first, k, insert, cols);
                    overwriteRow(bytes, trialPen, r, w, trial);
                    size_t cost = rowCost(bytes, trialPen, r, cursorRow, cursorCol);
                    if (cost < bestCost) {
                        bestCost = cost;
                        bestBytes.swap(bytes);
                        bestPen = trialPen;
                        std::swap(ch[0], ch[1]);
                        std::swap(attr[0], attr[1]);
                        std::swap(mark[0], mark[1]);
                        best = RowCells{ch[0].data(), attr[0].data(), mark[0].data()};
                    }
                }
            }
        }
    }
    out += bestBytes;
    pen = bestPen;
    memcpy(c.ch, best.ch, cols * sizeof(int32_t));
    memcpy(c.attr, best.attr, cols * sizeof(uint16_t));
    memcpy(c.mark, best.mark, cols * sizeof(uint32_t));
    return true;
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

// Scrolls rows row..bottom by n (n > 0 down, inserting blank rows at row; n < 0 up) with the
// shorter of: insert/delete line at row, or a scroll region from row to the bottom with line
// feeds at its bottom (up) or reverse line feeds at its top (down).
static void scrollBytes(std::string& out, Pen& pen, int row, int n) {
    int count = n > 0 ? n : -n;
    std::string lines;
    Pen linesPen = pen;
    attributeBytes(lines, linesPen.attr, 0);
    moveBytes(lines, linesPen, row, 0);
    lines += csi(count, n > 0 ? 'L' : 'M');

    std::string region;
    Pen regionPen = pen;
    attributeBytes(region, regionPen.attr, 0);
    region += "\x1b[" + std::to_string(row + 1) + "r";
    regionPen.row = regionPen.col = 0; // setting the region homes the cursor
    moveBytes(region, regionPen, n > 0 ? row : vs.rows - 1, 0);
    for (int i = 0; i < count; i++)
        region += n > 0 ? "\x1bM" : "\n";
    region += "\x1b[r";
    regionPen.row = regionPen.col = 0;

    if (region.size() < lines.size()) {
        out += region;
        pen = regionPen;
    } else {
        out += lines;
        pen = linesPen;
    }
    shiftConsoleModel(row, n);
}

// A copy of the console cells, so that one way of updating can be composed, measured and undone.
struct ConsoleCopy {
    std::vector<int32_t> ch;    // characters
    std::vector<uint16_t> attr; // attributes
    std::vector<uint32_t> mark; // marks
};

static void saveConsole(ConsoleCopy& copy) {
    const size_t cells = static_cast<size_t>(vs.cols) * vs.rows;
    copy.ch.assign(vs.conChar, vs.conChar + cells);
    copy.attr.assign(vs.conAttr, vs.conAttr + cells);
    copy.mark.assign(vs.conMark, vs.conMark + cells);
}

static void restoreConsole(const ConsoleCopy& copy) {
    memcpy(vs.conChar, copy.ch.data(), copy.ch.size() * sizeof(int32_t));
    memcpy(vs.conAttr, copy.attr.data(), copy.attr.size() * sizeof(uint16_t));
    memcpy(vs.conMark, copy.mark.data(), copy.mark.size() * sizeof(uint32_t));
}

// Bytes of an update counted with the move to the cursor that ends every flush.
static size_t withCursorMove(const std::string& bytes, const Pen& end, int cursorRow,
                             int cursorCol) {
    std::string move;
    Pen p = end;
    moveBytes(move, p, cursorRow, cursorCol);
    return bytes.size() + move.size();
}

// Paints every row, top to bottom, or the cursor's row first; returns true when rows other
// than cursorRow changed.
static bool paintRowsInOrder(std::string& out, Pen& pen, int cursorRow, int cursorCol,
                             bool cursorFirst) {
    bool otherRows = false;
    if (cursorFirst) paintRow(out, pen, cursorRow, cursorRow, cursorCol);
    for (int r = 0; r < vs.rows; r++) {
        if (cursorFirst && r == cursorRow) continue;
        if (paintRow(out, pen, r, cursorRow, cursorCol) && r != cursorRow) otherRows = true;
    }
    return otherRows;
}

// Paints every row; returns true when rows other than cursorRow changed. When the terminal's
// cursor already stands on the cursor's row, that row may go first: its change (a typed
// character) then needs no move and keeps the attribute already in force, and the other rows
// (the status line's column) follow with one move back at the end.
static bool paintRows(std::string& out, Pen& pen, int cursorRow, int cursorCol) {
    if (pen.row != cursorRow || pen.col < 0)
        return paintRowsInOrder(out, pen, cursorRow, cursorCol, false);
    ConsoleCopy before, inOrder;
    saveConsole(before);
    std::string bytes;
    Pen endPen = pen;
    bool otherRows = paintRowsInOrder(bytes, endPen, cursorRow, cursorCol, false);
    if (otherRows) {
        saveConsole(inOrder);
        restoreConsole(before);
        std::string first;
        Pen firstPen = pen;
        paintRowsInOrder(first, firstPen, cursorRow, cursorCol, true);
        if (withCursorMove(first, firstPen, cursorRow, cursorCol) <
            withCursorMove(bytes, endPen, cursorRow, cursorCol)) {
            bytes.swap(first);
            endPen = firstPen;
        } else {
            restoreConsole(inOrder);
        }
    }
    out += bytes;
    pen = endPen;
    return otherRows;
}

// True when wanted row w and console row c hold the same cells.
static bool rowsEqual(int w, int c) {
    const size_t cols = vs.cols;
    return memcmp(wantRow(w), conRow(c), cols * sizeof(int32_t)) == 0 &&
           memcmp(wantAttrRow(w), conAttrRow(c), cols * sizeof(uint16_t)) == 0 &&
           memcmp(wantMarkRow(w), conMarkRow(c), cols * sizeof(uint32_t)) == 0;
}

// True when wanted row w is blank throughout.
static bool wantBlank(int w) {
    const int32_t* ch = wantRow(w);
    const uint16_t* attr = wantAttrRow(w);
    const uint32_t* mark = wantMarkRow(w);
    for (int i = 0; i < vs.cols; i++)
        if (ch[i] != Blank || attr[i] != 0 || mark[i] != 0) return false;
    return true;
}

// A hash of each wanted and console row, to find rows that moved without comparing every pair.
static uint64_t rowHash(const int32_t* ch, const uint16_t* attr, const uint32_t* mark) {
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < vs.cols; i++) {
        h = (h ^ static_cast<uint32_t>(ch[i])) * 1099511628211ull;
        h = (h ^ attr[i]) * 1099511628211ull;
        h = (h ^ mark[i]) * 1099511628211ull;
    }
    return h;
}

// The scroll that lines up the most console rows with the wanted ones: rows top..bottom move by
// n (n < 0 up, n > 0 down), top being the first row that gains. Blank rows do not count. Sets
// n to 0 when no row gains.
static void bestScroll(int first, int& top, int& n) {
    const int rows = vs.rows;
    std::vector<uint64_t> want, con;
    std::vector<char> blank;
    want.resize(rows);
    con.resize(rows);
    blank.resize(rows);
    const uint64_t blankHash = [] {
        std::vector<int32_t> ch(vs.cols, Blank);
        std::vector<uint16_t> attr(vs.cols, 0);
        std::vector<uint32_t> mark(vs.cols, 0);
        return rowHash(ch.data(), attr.data(), mark.data());
    }();
    for (int r = 0; r < rows; r++) {
        want[r] = rowHash(wantRow(r), wantAttrRow(r), wantMarkRow(r));
        con[r] = rowHash(conRow(r), conAttrRow(r), conMarkRow(r));
        blank[r] = want[r] == blankHash;
    }
    n = 0;
    int bestMatches = 0;
    for (int d = 1; d < rows - first; d++) {
        int up = 0, down = 0, upTop = -1, downTop = -1;
        for (int r = first; r + d < rows; r++) {
            if (!blank[r] && want[r] == con[r + d] && want[r] != con[r] && rowsEqual(r, r + d)) {
                up++;
                if (upTop < 0) upTop = r;
            }
            if (!blank[r + d] && want[r + d] == con[r] && want[r + d] != con[r + d] &&
                rowsEqual(r + d, r)) {
                down++;
                if (downTop < 0) downTop = r;
            }
        }
        // A scroll that would move away a row that already shows right is passed over: the
        // row would be wrong until it is sent again.
        auto movesRightRow = [&](int from, int shift) {
            for (int r = from; r < rows; r++) {
                if (blank[r] || want[r] != con[r]) continue;
                int src = r - shift;
                uint64_t after = src >= from && src < rows ? con[src] : blankHash;
                if (after != want[r]) return true;
            }
            return false;
        };
        if (up > bestMatches && !movesRightRow(upTop, -d)) n = -d, top = upTop, bestMatches = up;
        if (down > bestMatches && !movesRightRow(downTop, d))
            n = d, top = downTop, bestMatches = down;
    }
}

// Paints the rows the cheapest way: each row as it is; after scrolling the rows from the first
// changed one down so that old rows line up with wanted ones; after erasing the rows below the
// last one that shows right, which spares each rewritten row its erase to end of line; or after
// both. Returns true when rows other than cursorRow changed.
static bool chooseRowUpdate(std::string& out, Pen& pen, int cursorRow, int cursorCol) {
    int first = 0, changed = 0;
    for (int r = vs.rows - 1; r >= 0; r--)
        if (!rowsEqual(r, r)) first = r, changed++;
    // A change on one row has nothing to gain from moving or erasing the others.
    if (changed < 2) return paintRows(out, pen, cursorRow, cursorCol);

    ConsoleCopy before, best;
    saveConsole(before);
    std::string bestBytes;
    Pen bestPen = pen;
    bool bestOther = paintRows(bestBytes, bestPen, cursorRow, cursorCol);
    size_t bestCost = withCursorMove(bestBytes, bestPen, cursorRow, cursorCol);
    auto consider = [&](std::string& bytes, Pen& trialPen, bool other) {
        size_t cost = withCursorMove(bytes, trialPen, cursorRow, cursorCol);
        if (cost < bestCost) {
            bestCost = cost;
            bestBytes.swap(bytes);
            bestPen = trialPen;
            bestOther = other;
            saveConsole(best);
        }
        restoreConsole(before);
    };
    saveConsole(best);
    restoreConsole(before);

    int top = 0, n = 0;
    bestScroll(first, top, n);
    // Scrolled or not, the rows below the last one that already shows right may be erased all
    // at once. Only rows that change anyway (or stay blank) are erased: a row that shows right
    // is never blanked on the way, not even for the moment until it is sent again.
    for (bool scroll : {true, false}) {
        if (scroll && n == 0) continue;
        for (bool erase : {false, true}) {
            if (!scroll && !erase) continue; // painting each row alone is the first way
            std::string bytes;
            Pen trialPen = pen;
            if (scroll) scrollBytes(bytes, trialPen, top, n);
            int from = vs.rows;
            while (from > first && (!rowsEqual(from - 1, from - 1) || wantBlank(from - 1)))
                from--;
            if (erase && from >= vs.rows) continue;
            bool other = false;
            if (erase) {
                // The rows above go first, so that the cursor passes the erase on its way down.
                for (int r = 0; r < from; r++)
                    if (paintRow(bytes, trialPen, r, cursorRow, cursorCol) && r != cursorRow)
                        other = true;
                attributeBytes(bytes, trialPen.attr, 0);
                moveBytes(bytes, trialPen, from, 0);
                bytes += "\x1b[J";
                const size_t at = static_cast<size_t>(from) * vs.cols;
                const size_t cells = static_cast<size_t>(vs.rows - from) * vs.cols;
                fillCells(vs.conChar + at, vs.conAttr + at, cells, Blank, 0);
                clearMarks(vs.conMark + at, cells);
            }
            other = paintRows(bytes, trialPen, cursorRow, cursorCol) || other;
            consider(bytes, trialPen, scroll || other || from != cursorRow);
        }
    }
    restoreConsole(best);
    out += bestBytes;
    pen = bestPen;
    return bestOther;
}

// Composes the whole update into out; returns true when rows other than cursorRow changed.
static bool repaint(std::string& out, Pen& pen, int cursorRow, int cursorCol) {
    bool otherRows = false;
    const size_t cells = static_cast<size_t>(vs.cols) * vs.rows;
    if (vs.fullRepaint) {
        attributeBytes(out, pen.attr, 0);
        out += "\x1b[H\x1b[2J";
        pen.row = pen.col = 0;
        fillCells(vs.conChar, vs.conAttr, cells, Blank, 0);
        clearMarks(vs.conMark, cells);
        vs.fullRepaint = false;
        otherRows = true;
    }

    bool repaintRegion = false;
    for (int r = 0; r < vs.rows; r++) {
        int n = vs.lineShift[r];
        if (n == 0) continue;
        vs.lineShift[r] = 0;
        if (vs.regionMode == 0) {
            int count = n > 0 ? n : -n;
            if (count >= vs.rows - r) {
                // Everything from r down scrolls away: the rows are simply sent again.
                staleRect(0, r, vs.cols, vs.rows - r);
            } else {
                scrollBytes(out, pen, r, n);
                otherRows = true;
            }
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

    return chooseRowUpdate(out, pen, cursorRow, cursorCol) || otherRows;
}

void flushScreen() {
    if (!vs.wantChar) return;
    int col = vs.writeCol, row = vs.writeRow;
    if (vs.cursorRequest == 2) {
        col = vs.cols - 1;
        row = 0;
    }
    Pen pen;
    pen.attr = vs.sentAttr;
    if (vs.cursorKnown) {
        pen.row = vs.conRow;
        pen.col = vs.conCol;
    }
    // A position off the screen shows at its nearest edge, as the terminal would put it.
    int showCol = std::clamp(col, 0, vs.cols - 1), showRow = std::clamp(row, 0, vs.rows - 1);
    std::string body;
    bool otherRows = repaint(body, pen, showRow, showCol);
    // The cursor is hidden while a large update that reaches beyond its row is drawn.
    bool hide = otherRows && body.size() > ShortUpdate;
    if (hide) outWrite("\x1b[?25l", 6);
    outWrite(body.data(), body.size());
    if (hide) outWrite("\x1b[?25h", 6);
    std::string move;
    moveBytes(move, pen, showRow, showCol);
    outWrite(move.data(), move.size());
    vs.sentAttr = pen.attr;
    vs.writeCol = col;
    vs.writeRow = row;
    vs.conCol = showCol;
    vs.conRow = showRow;
    vs.cursorKnown = true;
    outFlush();
}
