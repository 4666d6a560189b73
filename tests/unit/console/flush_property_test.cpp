// Property test of the screen flush: whatever bytes it chooses (inserted or deleted characters,
// bridged gaps, relative cursor moves, scrolls, attributes carried over), a terminal fed with
// them must end up showing exactly the wanted cells. The terminal is libvterm; the wanted
// screen goes through thousands of random writes, clears, sideways shifts, scrolls, stale
// rectangles and full repaints, with a flush after every few, and both screens are compared
// cell by cell (character, width, mark, reverse, underline, bold, colour) and by cursor. A
// second property feeds the flushes operation by operation and checks that rows which already
// show right stay right between any two operations. A third drives the editor's drawing (text
// rows with tabs scrolled sideways and paged; menus, the filer's windows and a line-input box
// framed over them) and checks the terminal against the wanted cells and those against a
// redraw from scratch.
#include "console/state.h"
#include "console/text_rules.h"
#include "console/vscreen.h"

#include <gtest/gtest.h>
#include <vterm.h>

#include <cstring>
#include <deque>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "commands/handlers.h"
#include "config/option_keys.h"
#include "config/options.h"
#include "config/settings.h"
#include "console/console.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "display/panes.h"
#include "display/render.h"
#include "filer/window.h"
#include "frame/editor_state.h"
#include "input/keymap.h"
#include "input/lineinput.h"
#include "input/menu.h"
#include "platform/platform.h"
#include "text/cursor.h"
#include "text/lines.h"
#include "../text/text_lines.h"
#include "unicode/width.h"

namespace {

VTerm* term = nullptr; // the emulator the flushed bytes go to
std::string lastFlush; // the bytes of the latest flush, shown when a step fails
std::string prevFlush; // the bytes of the flush before it
// Called between the operations of a flush (before every escape and control byte) while the
// bytes are fed operation by operation; null feeds each flush whole.
std::function<void()> betweenOperations;
// Called after each flush has reached the terminal; null calls nothing.
std::function<void()> afterFlush;

void feed(const char* bytes, size_t n) {
    prevFlush = lastFlush;
    lastFlush.assign(bytes, n);
    if (!betweenOperations) {
        vterm_input_write(term, bytes, n);
        if (afterFlush) afterFlush();
        return;
    }
    // The bytes from one escape or control byte to the next go in one piece: libvterm read
    // byte by byte draws a mark that arrives apart from its base in the last column on the
    // next row, where a terminal reading the same bytes in any pieces puts it on its base.
    size_t from = 0;
    for (size_t i = 1; i <= n; i++) {
        unsigned char c = i < n ? static_cast<unsigned char>(bytes[i]) : 0x1B;
        if (c != 0x1B && c >= 0x20) continue;
        vterm_input_write(term, bytes + from, i - from);
        from = i;
        if (i < n) betweenOperations();
    }
}

// The bytes with escapes and controls made visible.
std::string visible(const std::string& bytes) {
    std::string s;
    for (unsigned char c : bytes) {
        if (c == 0x1B)
            s += "\\e";
        else if (c < 0x20)
            s += "^" + std::string(1, char(c + 64));
        else
            s += char(c);
    }
    return s;
}

// What the test writes: narrow ASCII, wide kana and kanji, narrow half-width katakana (with the
// half-width voiced mark), a two-byte Latin letter, U+FFFD, letters and kana with combining
// marks (U+0301, the decomposed voiced marks U+3099/U+309A, which join a kana only with NFD on
// and otherwise stand alone as their spacing forms), lone marks and joiners (drawn as
// stand-ins), four-byte emoji, a ZWJ sequence and characters with variation selectors.
const std::vector<std::string> Pieces = {"a",
                                         "b",
                                         "x",
                                         "Z",
                                         "0",
                                         " ",
                                         "  ",
                                         "#",
                                         "abc",
                                         "word ",
                                         "\xE3\x81\x82",
                                         "\xE6\xBC\xA2",
                                         "\xE3\x82\xAB",
                                         "\xEF\xBD\xB1",
                                         "\xE3\x82\x9A",
                                         "\xEF\xBD\xB6\xEF\xBE\x9E",
                                         "\xC3\xA9",
                                         "\xEF\xBF\xBD",
                                         "\xEF\xBF\xBDx\xEF\xBF\xBD",
                                         "a\xCC\x81",
                                         "\xE3\x81\x8B\xE3\x82\x99",
                                         "\xE3\x81\xAF\xE3\x82\x9A",
                                         "\xEF\xBD\xB6\xE3\x82\x99",
                                         "\xE3\x82\x99",
                                         "\xCC\x81",
                                         "\xF0\x9F\x98\x80",
                                         "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
                                         "\xE2\x9D\xA4\xEF\xB8\x8F",
                                         "\xE2\x98\x80\xEF\xB8\x8E",
                                         "\xE2\x80\x8D"};

constexpr int32_t Blank = 32;

uint32_t decodeUtf8(uint32_t packed) {
    unsigned char b[4];
    int n = 0;
    for (int shift = 24; shift >= 0; shift -= 8)
        if ((packed >> shift) & 0xFF || (n == 0 && shift == 0)) b[n++] = (packed >> shift) & 0xFF;
    if (n == 1) return b[0];
    if (n == 2) return ((b[0] & 0x1F) << 6) | (b[1] & 0x3F);
    if (n == 3) return ((b[0] & 0x0F) << 12) | ((b[1] & 0x3F) << 6) | (b[2] & 0x3F);
    return ((b[0] & 0x07) << 18) | ((b[1] & 0x3F) << 12) | ((b[2] & 0x3F) << 6) | (b[3] & 0x3F);
}

class FlushProperty : public ::testing::TestWithParam<std::tuple<int, int, unsigned>> {
  protected:
    void SetUp() override {
        auto [cols, rows, seed] = GetParam();
        console.reset();
        console.screenCols = cols;
        console.screenRows = rows;
        console.termFlags = TermScreen | TermColour | TermColour256;
        // Odd seeds join the decomposed voiced marks to their kana, even ones draw them alone.
        savedNfd = settings.NFD;
        settings.NFD = seed & 1;
        allocScreen();
        term = vterm_new(rows, cols);
        vterm_set_utf8(term, 1);
        screen = vterm_obtain_screen(term);
        vterm_screen_reset(screen, 1);
        setOutputSink(feed);
        rng.seed(seed);
        clearScreen();
        flushScreen();
    }
    void TearDown() override {
        betweenOperations = nullptr;
        afterFlush = nullptr;
        setOutputSink(nullptr);
        vterm_free(term);
        term = nullptr;
        console.reset();
        settings.NFD = savedNfd;
    }

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

    uint16_t randomAttr() {
        static const uint16_t modes[] = {
            0, 0, 0, AttrReverse, AttrUnderline, AttrBold, AttrReverse | AttrBold};
        uint16_t a = modes[pick(7)];
        if (pick(3) == 0) a |= static_cast<uint16_t>(1 + pick(255));
        return a;
    }

    std::string randomText() {
        std::string s;
        for (int n = 1 + pick(6); n > 0; n--) {
            const std::string& piece = Pieces[pick(static_cast<int>(Pieces.size()))];
            // With NFD a voiced mark joins the kana before it, and libvterm then draws the
            // pair two columns wider than any other terminal. The flush mends the cells it
            // blanks behind the pair (see the fixed tests), but in the last columns of a row
            // libvterm wraps the mark onto the next row: with NFD on the voiced marks are
            // left out here.
            bool voiced = piece.find("\xE3\x82\x99") != std::string::npos ||
                          piece.find("\xE3\x82\x9A") != std::string::npos;
            if (settings.NFD && voiced) continue;
            s += piece;
        }
        return s;
    }

    void write(int col, int row) {
        setWritePos(col, row);
        setAttribute(randomAttr());
        putText(randomText().c_str());
    }

    // Shifts the wanted cells of a row sideways by k from col, as typing or deleting does,
    // then blanks any wide character the shift broke.
    void shiftRow(int row, int col, int k) {
        const int cols = console.vs.cols;
        int32_t* ch = console.vs.wantChar + row * cols;
        uint16_t* at = console.vs.wantAttr + row * cols;
        uint32_t* mk = console.vs.wantMark + row * cols;
        int n = cols - col - (k > 0 ? k : -k);
        if (n <= 0) return;
        int from = k > 0 ? col : col - k, to = k > 0 ? col + k : col;
        memmove(ch + to, ch + from, n * sizeof(int32_t));
        memmove(at + to, at + from, n * sizeof(uint16_t));
        memmove(mk + to, mk + from, n * sizeof(uint32_t));
        int gap = k > 0 ? col : cols + k;
        for (int i = gap; i < gap + (k > 0 ? k : -k); i++) {
            ch[i] = Blank;
            at[i] = 0;
            mk[i] = 0;
        }
        for (int i = 0; i < cols; i++) {
            bool wideLeft = isWide(ch[i]) && i + 1 < cols && ch[i + 1] == CellPlaceholder;
            bool orphan = ch[i] == CellPlaceholder && (i == 0 || !isWide(ch[i - 1]));
            bool cut = isWide(ch[i]) && !wideLeft;
            if (orphan || cut) {
                ch[i] = Blank;
                at[i] = 0;
                mk[i] = 0;
            }
        }
        if (pick(2)) write(col, row);
    }

    // Whether a cell holds a character of two bytes or more (four-byte ones pack negative).
    static bool isCharacter(int32_t c) { return c != CellPlaceholder && (c < 0 || c > 255); }

    // Whether the character of a cell takes two columns by the width rules in force.
    static bool isWide(int32_t c) {
        if (!isCharacter(c)) return false;
        char bytes[5] = {};
        int n = 0;
        for (int shift = 24; shift >= 0; shift -= 8)
            if (n || (uint32_t(c) >> shift & 0xFF)) bytes[n++] = char(uint32_t(c) >> shift & 0xFF);
        return clusterWidth(bytes, Columns(-1), currentWidthRules()).n == 2;
    }

    // Scrolls the wanted rows from row down by n as the renderer does, with or without the hint
    // that tells the flush the rows moved (without it the flush has to find the move itself).
    void scroll(int row, int n, bool hint) {
        const size_t cols = console.vs.cols;
        int count = n > 0 ? n : -n;
        if (count >= console.vs.rows - row) return;
        int keep = console.vs.rows - row - count;
        int from = n > 0 ? row : row + count, to = n > 0 ? row + count : row;
        memmove(console.vs.wantChar + to * cols, console.vs.wantChar + from * cols,
                keep * cols * sizeof(int32_t));
        memmove(console.vs.wantAttr + to * cols, console.vs.wantAttr + from * cols,
                keep * cols * sizeof(uint16_t));
        memmove(console.vs.wantMark + to * cols, console.vs.wantMark + from * cols,
                keep * cols * sizeof(uint32_t));
        int fresh = n > 0 ? row : row + keep;
        for (int r = fresh; r < fresh + count; r++) {
            setWritePos(0, r);
            setAttribute(0);
            clearToEnd(0);
            write(0, r);
        }
        if (hint) console.vs.lineShift[row] += n;
    }

    void randomStep() {
        const int cols = console.vs.cols, rows = console.vs.rows;
        int op = pick(100);
        if (op < 40) {
            write(pick(cols), pick(rows));
        } else if (op < 52) {
            setWritePos(pick(cols), pick(rows));
            clearToEnd(pick(4) == 0 ? randomAttr() : 0);
        } else if (op < 70) {
            int k = 1 + pick(4);
            shiftRow(pick(rows), pick(cols), pick(2) ? k : -k);
        } else if (op < 85) {
            int n = 1 + pick(rows / 2);
            scroll(pick(rows), pick(2) ? n : -n, pick(3) != 0);
        } else if (op < 92) {
            invalidateRect(pick(cols), pick(rows), 1 + pick(cols / 2), 1 + pick(3));
        } else if (op < 94) {
            clearScreen();
            for (int r = 0; r < rows; r++)
                if (pick(2)) write(0, r);
        } else {
            console.vs.cursorRequest = pick(4) == 0 ? 2 : 1;
        }
    }

    // Both versions of a row for a failure message: '~' marks a right half.
    std::string rows(int row) {
        std::string shown, wanted;
        for (int col = 0; col < console.vs.cols; col++) {
            VTermScreenCell cell;
            vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
            for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i]; i++)
                shown += cell.chars[i] == 0xFFFFFFFFu ? "~" : utf8(cell.chars[i]);
            if (!cell.chars[0]) shown += ' ';
            int32_t w = console.vs.wantChar[row * console.vs.cols + col];
            uint32_t m = console.vs.wantMark[row * console.vs.cols + col];
            wanted += w == CellPlaceholder ? "~" : utf8(decodeUtf8(uint32_t(w)));
            if (m) wanted += utf8(decodeUtf8(m));
        }
        return "\n  terminal |" + shown + "|\n  wanted   |" + wanted + "|";
    }

    static std::string utf8(uint32_t c) {
        std::string s;
        if (c < 0x80) {
            s += char(c);
        } else if (c < 0x800) {
            s += char(0xC0 | (c >> 6));
            s += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            s += char(0xE0 | (c >> 12));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        } else {
            s += char(0xF0 | (c >> 18));
            s += char(0x80 | ((c >> 12) & 0x3F));
            s += char(0x80 | ((c >> 6) & 0x3F));
            s += char(0x80 | (c & 0x3F));
        }
        return s;
    }

    // Compares every cell libvterm shows with the wanted one, and the cursor; returns a
    // description of the first difference, or "".
    std::string difference() {
        for (int row = 0; row < console.vs.rows; row++) {
            std::string diff = rowDifference(row);
            if (!diff.empty()) return diff;
        }
        VTermPos cursor;
        vterm_state_get_cursorpos(vterm_obtain_state(term), &cursor);
        if (cursor.row != console.vs.conRow || cursor.col != console.vs.conCol)
            return "cursor at " + std::to_string(cursor.row) + "," + std::to_string(cursor.col) +
                   ", wanted " + std::to_string(console.vs.conRow) + "," +
                   std::to_string(console.vs.conCol);
        return "";
    }

    // The same for the cells of one row.
    std::string rowDifference(int row) {
        {
            for (int col = 0; col < console.vs.cols; col++) {
                size_t at = static_cast<size_t>(row) * console.vs.cols + col;
                int32_t want = console.vs.wantChar[at];
                uint16_t attr = console.vs.wantAttr[at];
                uint32_t mark = console.vs.wantMark[at];
                VTermScreenCell cell;
                vterm_screen_get_cell(screen, VTermPos{row, col}, &cell);
                auto where = [&] {
                    return "row " + std::to_string(row) + " col " + std::to_string(col) + rows(row);
                };
                if (want == CellPlaceholder && col > 0 && isWide(console.vs.wantChar[at - 1])) {
                    if (cell.chars[0] != 0xFFFFFFFFu) return where() + ": not a right half";
                    continue;
                }
                uint32_t shown = cell.chars[0] == 0 ? ' ' : cell.chars[0];
                uint32_t expected = want == CellPlaceholder ? ' ' : decodeUtf8(uint32_t(want));
                if (shown != expected)
                    return where() + ": shows U+" + std::to_string(shown) + ", wanted U+" +
                           std::to_string(expected);
                uint32_t shownMark = cell.chars[0] ? cell.chars[1] : 0;
                if (shownMark != (mark ? decodeUtf8(mark) : 0)) return where() + ": mark differs";
                int width = isWide(want) ? 2 : 1;
                if (cell.width != width) return where() + ": width " + std::to_string(cell.width);
                if (bool(cell.attrs.reverse) != bool(attr & AttrReverse) ||
                    bool(cell.attrs.underline) != bool(attr & AttrUnderline) ||
                    bool(cell.attrs.bold) != bool(attr & AttrBold))
                    return where() + ": reverse/underline/bold differ";
                int colour = attr & AttrColour;
                bool plain = VTERM_COLOR_IS_DEFAULT_FG(&cell.fg);
                if (colour == 0 ? !plain
                                : plain || !VTERM_COLOR_IS_INDEXED(&cell.fg) ||
                                      cell.fg.indexed.idx != colour)
                    return where() + ": colour differs (wanted " + std::to_string(colour) + ")";
            }
        }
        return "";
    }

    // Rows the flush is to leave alone: the terminal is believed to show them as wanted.
    std::vector<int> rowsShownRight() {
        std::vector<int> right;
        const size_t cols = console.vs.cols;
        for (int r = 0; r < console.vs.rows; r++) {
            size_t at = r * cols;
            if (memcmp(console.vs.wantChar + at, console.vs.conChar + at, cols * sizeof(int32_t)) ==
                    0 &&
                memcmp(console.vs.wantAttr + at, console.vs.conAttr + at,
                       cols * sizeof(uint16_t)) == 0 &&
                memcmp(console.vs.wantMark + at, console.vs.conMark + at,
                       cols * sizeof(uint32_t)) == 0)
                right.push_back(r);
        }
        return right;
    }

    int savedNfd = 0;              // the NFD setting before the test
    VTermScreen* screen = nullptr; // libvterm's cells
    std::mt19937 rng;              // the fixed-seed source of every choice
};

TEST_P(FlushProperty, TerminalShowsTheWantedScreenAfterRandomUpdates) {
    const unsigned seed = std::get<2>(GetParam());
    for (int step = 0; step < 3000; step++) {
        for (int n = 1 + pick(3); n > 0; n--)
            randomStep();
        setWritePos(pick(console.vs.cols), pick(console.vs.rows));
        flushScreen();
        std::string diff = difference();
        ASSERT_EQ(diff, "") << "seed " << seed << ", step " << step << ", last flush "
                            << visible(lastFlush) << ", the one before " << visible(prevFlush);
    }
}

// A row that already shows right is never disturbed on the way, not even for the moment until
// it is sent again: a terminal may draw between any two operations, so erasing the screen below
// or scrolling rows that are right would flicker them. Only when the renderer itself moved rows
// (its scroll hint) or cleared the screen may they change in between.
TEST_P(FlushProperty, RowsThatShowRightStayRightWhileTheFlushArrives) {
    const unsigned seed = std::get<2>(GetParam());
    std::vector<int> right;
    std::string broken;
    betweenOperations = [&] {
        for (int r : right) {
            if (!broken.empty()) return;
            std::string diff = rowDifference(r);
            if (!diff.empty()) broken = diff;
        }
    };
    for (int step = 0; step < 400; step++) {
        for (int n = 1 + pick(3); n > 0; n--)
            randomStep();
        setWritePos(pick(console.vs.cols), pick(console.vs.rows));
        bool moved = console.vs.fullRepaint;
        for (int r = 0; r < console.vs.rows; r++)
            moved = moved || console.vs.lineShift[r] != 0;
        right = moved ? std::vector<int>{} : rowsShownRight();
        broken.clear();
        flushScreen();
        ASSERT_EQ(broken, "") << "seed " << seed << ", step " << step << ", flush "
                              << visible(lastFlush);
        ASSERT_EQ(difference(), "") << "seed " << seed << ", step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, FlushProperty,
                         ::testing::Values(std::make_tuple(12, 5, 1u), std::make_tuple(20, 8, 2u),
                                           std::make_tuple(80, 25, 3u),
                                           std::make_tuple(33, 10, 4u)));

// A kana with a joined voiced mark (NFD on) written over the start of a row that shows right:
// libvterm blanks the two cells behind the kana, so the flush sends them again.
class VoicedMarkOverARow : public FlushProperty {};

TEST_P(VoicedMarkOverARow, CellsBehindTheKanaStayAsTheyWere) {
    struct Row {
        const char* before; // the row as the terminal shows it
        const char* kana;   // written at column 0
    } rows[] = {
        {"xyab  cd", "\xE3\x81\x8B\xE3\x82\x99"}, // が, wide
        {"xab   cd", "\xEF\xBD\xB6\xE3\x82\x99"}, // ｶ + U+3099, narrow
        {"xyzw", "\xE3\x81\xAF\xE3\x82\x9A"},     // ぱ before the row's blank tail
    };
    for (const Row& r : rows) {
        clearScreen();
        setWritePos(0, 1);
        putText(r.before);
        flushScreen();
        setWritePos(0, 1);
        putText(r.kana);
        setWritePos(0, 2);
        flushScreen();
        EXPECT_EQ(difference(), "") << r.before << ", flush " << visible(lastFlush);
    }
}

INSTANTIATE_TEST_SUITE_P(Nfd, VoicedMarkOverARow, ::testing::Values(std::make_tuple(12, 3, 1u)));

// The same property one layer up: the editor's own drawing (text rows with tabs, marks and
// wide characters, scrolled sideways and paged, with menus and the filer's windows framed over
// them) flushed to the terminal shows the wanted cells, and the wanted cells are what a redraw
// from scratch gives.
class RedrawProperty : public FlushProperty {
  protected:
    void SetUp() override {
        createOptionStore();
        writeOptionDefaults();
        resetEditorState();
        FlushProperty::SetUp();
        settings.NFD = std::get<2>(GetParam()) & 1;
        settings.TabMark = pick(2);
        settings.CrMark = 1;
        settings.EOFMark = 1;
        settings.Number = pick(3) == 0;
        settings.FrameChar = pick(3);
        settings.col_frame = 0x400;
        settings.col_menuc = AttrReverse;
        settings.col_tab = 4;
        initPanes();
        createStandingPanes();
        installKeyMaps();
        resetKeyInput();
        setConsoleEventSource(consoleRead, nothingPending);
        editor.curSlot = 0;
        EditSlot& s = cur();
        strcpy(s.file.name, "/tmp/redraw-property.txt");
        s.file.tabStop = 2 + pick(7);
        lines.clear();
        for (int n = 20 + pick(30); n > 0; n--)
            lines.push_back(randomLine());
        appendTextLines(lines);
        s.cursor.line = s.view.cursorRow = 1;
        s.cursor.node = lineAt(1);
        loadLineIntoPane();
        placeCursor(s.cursor.lineBuf, Bytes(0));
    }
    void TearDown() override {
        if (menuShown) removePane(&menu.pane);
        for (FilerWindow& w : filerState.windows)
            removePane(&w.list.pane);
        setConsoleEventSource(nullptr, nullptr);
        resetKeyInput();
        boxKeys().clear();
        freeLines();
        cur().file.name[0] = 0;
        resetEditorState();
        FlushProperty::TearDown();
    }

    // A line of text pieces and tabs, from empty to a few times the screen's width.
    std::string randomLine() {
        std::string line;
        for (int n = pick(console.vs.cols / 3); n > 0; n--)
            line += pick(4) == 0 ? std::string("\t") : randomText();
        return line;
    }

    // The filer's windows framed over the text (one or both, laid out as the filer lays them
    // out), or the ones shown taken away again.
    void toggleFiler() {
        if (filerShown) {
            for (FilerWindow& w : filerState.windows) {
                clearList(w.list);
                removePane(&w.list.pane);
            }
            filerShown = false;
            return;
        }
        for (int i = 0, n = 1 + pick(2); i < n; i++) {
            MenuList& list = filerState.windows[i].list;
            initList(list);
            list.title = "/tmp/" + randomText();
            list.footer = randomText();
            list.inactive = i;
            entries[i].clear();
            for (int k = pick(console.vs.rows); k > 0; k--)
                entries[i].push_back(randomText());
            fillList(
                list, int(entries[i].size()),
                [](int k, MenuItem& item, void* d) {
                    item.text = (*static_cast<std::vector<std::string>*>(d))[k];
                },
                &entries[i]);
            registerPane(&list.pane);
        }
        layoutFilerWindows();
        filerShown = true;
    }

    // The keys the line-input box reads; Escape once they run out.
    static std::deque<plat::ConsoleEvent>& boxKeys() {
        static std::deque<plat::ConsoleEvent> k;
        return k;
    }
    static int consoleRead(plat::ConsoleEvent* out, int) {
        out[0] = plat::ConsoleEvent{};
        out[0].ch = 27;
        if (!boxKeys().empty()) {
            out[0] = boxKeys().front();
            boxKeys().pop_front();
        }
        return 1;
    }
    static bool nothingPending() { return false; }

    // A line-input box opened under the cursor with a text holding tabs, its field edited and
    // moved through sideways (every flush checked on the terminal), then closed with Escape.
    void inputBox() {
        auto key = [](char32_t ch) {
            plat::ConsoleEvent e;
            e.ch = ch;
            boxKeys().push_back(e);
        };
        for (int n = 3 + pick(12); n > 0; n--) {
            int k = pick(10);
            if (k < 4) {
                key(k < 2 ? 19 : 4); // ^S left, ^D right
            } else if (k < 5) {
                key(8); // backspace
            } else {
                const std::string piece = randomText();
                for (size_t i = 0; i < piece.size();) {
                    char32_t c = 0;
                    int len = 1;
                    unsigned char b = piece[i];
                    if (b < 0x80)
                        c = b;
                    else {
                        len = b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
                        c = b & (0x7F >> len);
                        for (int j = 1; j < len; j++)
                            c = c << 6 | (piece[i + j] & 0x3F);
                    }
                    key(c);
                    i += len;
                }
            }
        }
        std::string text = randomLine();
        if (text.size() > 200) text.resize(text.find('\t') < 200 ? text.find('\t') + 1 : 0);
        std::string broken;
        afterFlush = [&] {
            if (broken.empty()) broken = difference();
        };
        lineInput(randomText().c_str(), text, 20 + pick(std::max(1, console.vs.cols - 24)), 2048,
                  InputPlain, -1);
        afterFlush = nullptr;
        boxKeys().clear();
        boxBroken = broken;
    }

    // A menu framed over the text somewhere, or the one shown taken away again.
    void toggleMenu() {
        if (menuShown) {
            clearList(menu);
            removePane(&menu.pane);
            menuShown = false;
            return;
        }
        initList(menu);
        menu.popup = true;
        menu.title = randomText();
        menu.pane.x = pick(console.vs.cols / 2);
        menu.pane.y = 1 + pick(console.vs.rows / 2);
        items.clear();
        for (int n = 1 + pick(4); n > 0; n--)
            items.push_back(randomText());
        fillList(
            menu, int(items.size()),
            [](int i, MenuItem& item, void* d) {
                item.text = (*static_cast<std::vector<std::string>*>(d))[i];
            },
            &items);
        menuShown = true;
    }

    void randomCommand() {
        static void (*const moves[])() = {
            op_cursor_left,  op_cursor_left,   op_cursor_right,  op_cursor_right, op_cursor_right,
            op_cursor_up,    op_cursor_down,   op_cursor_down,   op_cursor_pdown, op_cursor_pup,
            op_cursor_sleft, op_cursor_sright, op_cursor_tknext, op_cursor_tkprev};
        int op = pick(100);
        if (op < 8)
            toggleMenu();
        else if (op < 12)
            toggleFiler();
        else if (op < 16)
            inputBox();
        else
            moves[pick(int(std::size(moves)))]();
    }

    // Draws as the main loop does before it reads a key.
    void draw() {
        redrawSlots();
        drawAllPanes();
        setWritePos(cur().cursor.lineBuf.screenCol + slotPaneLeft() + settings.gutterWidth(),
                    cur().view.cursorRow + slotPaneTop() - 1);
    }

    // The wanted cells as a redraw from scratch makes them, compared with the drawn ones.
    std::string redrawDifference() {
        const size_t cells = static_cast<size_t>(console.vs.cols) * console.vs.rows;
        std::vector<int32_t> ch(console.vs.wantChar, console.vs.wantChar + cells);
        std::vector<uint16_t> attr(console.vs.wantAttr, console.vs.wantAttr + cells);
        std::vector<uint32_t> mark(console.vs.wantMark, console.vs.wantMark + cells);
        const int col = console.vs.writeCol, row = console.vs.writeRow;
        for (size_t i = 0; i < cells; i++) {
            console.vs.wantChar[i] = Blank;
            console.vs.wantAttr[i] = 0;
            console.vs.wantMark[i] = 0;
        }
        draw();
        console.vs.writeCol = col;
        console.vs.writeRow = row;
        for (size_t i = 0; i < cells; i++) {
            if (ch[i] == console.vs.wantChar[i] && attr[i] == console.vs.wantAttr[i] &&
                mark[i] == console.vs.wantMark[i])
                continue;
            int r = int(i / console.vs.cols);
            std::string redrawn = rows(r);
            const int cols = console.vs.cols;
            std::swap_ranges(ch.begin() + r * cols, ch.begin() + (r + 1) * cols,
                             console.vs.wantChar + r * cols);
            std::swap_ranges(mark.begin() + r * cols, mark.begin() + (r + 1) * cols,
                             console.vs.wantMark + r * cols);
            return "row " + std::to_string(r) + " col " + std::to_string(i % console.vs.cols) +
                   " differs from a redraw; redrawn:" + redrawn + "\n drawn:" + rows(r);
        }
        return "";
    }

    std::vector<std::string> lines; // the slot's text
    MenuList menu;                  // the menu framed over the text
    std::vector<std::string> items; // its items
    bool menuShown = false;
    std::vector<std::string> entries[2]; // the filer windows' entries
    bool filerShown = false;
    std::string boxBroken; // the first difference seen while the input box was up
};

TEST_P(RedrawProperty, TerminalShowsWhatARedrawDraws) {
    const unsigned seed = std::get<2>(GetParam());
    for (int step = 0; step < 200; step++) {
        for (int n = 1 + pick(2); n > 0; n--)
            randomCommand();
        ASSERT_EQ(boxBroken, "") << "seed " << seed << ", step " << step
                                 << " (input box), last flush " << visible(lastFlush);
        draw();
        flushScreen();
        std::string diff = difference();
        ASSERT_EQ(diff, "") << "seed " << seed << ", step " << step << ", last flush "
                            << visible(lastFlush) << ", the one before " << visible(prevFlush);
        diff = redrawDifference();
        ASSERT_EQ(diff, "") << "seed " << seed << ", step " << step;
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, RedrawProperty,
                         ::testing::Values(std::make_tuple(30, 12, 5u), std::make_tuple(41, 15, 6u),
                                           std::make_tuple(24, 9, 7u),
                                           std::make_tuple(48, 14, 8u)));

} // namespace
