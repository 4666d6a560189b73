// Tests of the virtual screen: how putText and clearToEnd fill the wanted cells, and the exact
// bytes flushScreen sends for each kind of change, on a small 10x4 screen.
#include "console/state.h"
#include "console/text_rules.h"
#include "console/vscreen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "console/console.h"
#include "console/output.h"
#include "text/metrics.h"

namespace {

std::string sent; // what the terminal would have received

void capture(const char* bytes, size_t n) {
    sent.append(bytes, n);
}

const char* Aa = "\xE3\x81\x82";         // 'あ', two columns
const char* EAcute = "\xC3\xA9";         // 'é', one column
const char* HalfA = "\xEF\xBD\xB1";      // U+FF71 half-width katakana, one column
const char* Emoji = "\xF0\x9F\x98\x80";  // U+1F600, four bytes
const char* VoicedMark = "\xE3\x82\x99"; // U+3099 combining voiced sound mark
constexpr int32_t AaCell = 0xE38182;

class VScreen : public ::testing::Test {
  protected:
    void SetUp() override {
        console.reset();
        console.screenCols = 10;
        console.screenRows = 4;
        allocScreen();
        setOutputSink(capture);
        sent.clear();
    }
    void TearDown() override {
        setOutputSink(nullptr);
        console.reset();
    }

    // Writes text at (col, row) with the given attribute.
    static int put(int col, int row, const char* text, uint16_t attr = 0,
                   const uint16_t* attrs = nullptr) {
        setWritePos(col, row);
        setAttribute(attr);
        return putText(text, attrs);
    }
    // Flushes with the cursor placed at (col, row) and returns the bytes sent.
    static std::string flush(int col = 0, int row = 0) {
        setWritePos(col, row);
        sent.clear();
        flushScreen();
        return sent;
    }
    static int32_t cell(int col, int row) {
        return console.vs.wantChar[row * console.vs.cols + col];
    }
    static uint16_t attr(int col, int row) {
        return console.vs.wantAttr[row * console.vs.cols + col];
    }
    static int32_t conCell(int col, int row) {
        return console.vs.conChar[row * console.vs.cols + col];
    }
};

// ----- putText -----

TEST_F(VScreen, OverwritingAWideCharacter) {
    put(3, 0, Aa);
    ASSERT_EQ(cell(3, 0), AaCell);
    ASSERT_EQ(cell(4, 0), CellPlaceholder);

    put(3, 0, "ab"); // over both halves
    EXPECT_EQ(cell(3, 0), 'a');
    EXPECT_EQ(cell(4, 0), 'b');

    put(3, 0, Aa);
    put(4, 0, "a"); // over the right half: the left half goes
    EXPECT_EQ(cell(3, 0), ' ');
    EXPECT_EQ(attr(3, 0), 0);
    EXPECT_EQ(cell(4, 0), 'a');

    put(3, 0, Aa);
    put(3, 0, "a"); // over the left half: the right half goes
    EXPECT_EQ(cell(3, 0), 'a');
    EXPECT_EQ(cell(4, 0), ' ');
    EXPECT_EQ(attr(4, 0), 0);
}

TEST_F(VScreen, RightEdgeCutsByByteCount) {
    struct Case {
        int col;
        std::string text;
        int endCol; // write column afterwards
    } cases[] = {
        {8, std::string(Aa) + "x", 8},       // 8 + 3 bytes > 10: nothing, not even the x
        {7, std::string(Aa) + "xy", 10},     // fits, then the x; y cut
        {8, std::string(EAcute) + "xy", 10}, // 8 + 2 = 10 fits, then x; y cut
        {9, EAcute, 9},
        {6, Emoji, 8},
        {7, std::string(Emoji) + "x", 7},
        {8, "abcdef", 10},
    };
    for (const Case& c : cases) {
        allocScreen();
        put(c.col, 1, c.text.c_str());
        EXPECT_EQ(console.vs.writeCol, c.endCol) << c.col << " " << c.text;
        for (int col = c.endCol; col < 10; col++)
            EXPECT_EQ(cell(col, 1), ' ') << c.text;
    }
}

TEST_F(VScreen, CellWidthsByCharacterKind) {
    put(0, 0, Emoji);
    EXPECT_EQ(cell(0, 0), static_cast<int32_t>(0xF09F9880u));
    EXPECT_EQ(cell(1, 0), CellPlaceholder);
    EXPECT_EQ(console.vs.writeCol, 2);

    put(0, 1, HalfA); // always one column
    EXPECT_EQ(cell(0, 1), 0xEFBDB1);
    EXPECT_EQ(cell(1, 1), ' ');
    EXPECT_EQ(console.vs.writeCol, 1);

    put(0, 2, EAcute);
    EXPECT_EQ(cell(0, 2), 0xC3A9);
    EXPECT_EQ(console.vs.writeCol, isNarrow(0xC3A9, currentWidthRules()) ? 1 : 2);

    put(0, 3, "a");
    put(0, 4, "z"); // below the last row: ignored
    EXPECT_EQ(console.vs.writeCol, 0);
}

TEST_F(VScreen, ResultFlagsCombiningMarks) {
    EXPECT_EQ(put(0, 0, "abc"), 0);
    EXPECT_EQ(put(0, 0, Aa), 0);
    EXPECT_EQ(put(0, 1, (std::string("\xE3\x81\x8B") + VoicedMark).c_str()), 1);
    EXPECT_EQ(put(0, 3, "\xE2\x9D\xA4\xEF\xB8\x8F"), 1);     // U+2764 U+FE0F
    EXPECT_EQ(put(0, 3, "\xE8\x91\x9B\xF3\xA0\x84\x80"), 1); // 葛 U+E0100
    // Standing alone, a mark or selector is written as its stand-in: no mark reaches a cell.
    EXPECT_EQ(put(0, 2, "\xE3\x82\x9A"), 0);      // U+309A
    EXPECT_EQ(put(0, 3, "a\xF3\xA0\x84\x80"), 0); // U+E0100 after ASCII
}

// A mark or selector absorbed into a cluster shares its base's cell, as a terminal draws it;
// one that stands alone becomes its stand-in, as wide as the metrics count it.
TEST_F(VScreen, ClustersTakeTheColumnsTheMetricsGive) {
    struct Case {
        const char* what;
        const char* text;
        std::vector<int32_t> cells;  // the first cells of the row
        std::vector<uint32_t> marks; // the marks drawn on top of them
    };
    const int32_t P = CellPlaceholder;
    const Case cases[] = {
        {"heart + U+FE0F", "\xE2\x9D\xA4\xEF\xB8\x8Fx", {0xE29DA4, 'x', ' '}, {0xEFB88F, 0, 0}},
        {"ka + voiced mark", "\xE3\x81\x8B\xE3\x82\x99x", {0xE3818B, P, 'x'}, {0xE38299, 0, 0}},
        {"lone selector", "\xEF\xB8\x8Fx", {'?', 'x', ' '}, {0, 0, 0}},
        {"lone voiced mark", "\xE3\x82\x99x", {0xE3829B, P, 'x'}, {0, 0, 0}},
        {"e + combining acute", "e\xCC\x81x", {'e', '?', 'x'}, {0, 0, 0}},
        {"ZWJ between emoji",
         "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9",
         {int32_t(0xF09F91A8), P, '?', int32_t(0xF09F91A9), P},
         {0, 0, 0, 0, 0}},
    };
    const int savedNfd = settings.NFD;
    settings.NFD = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearScreen();
        put(0, 0, c.text);
        EXPECT_EQ(console.vs.writeCol, textWidth(c.text, currentWidthRules()).n);
        for (size_t i = 0; i < c.cells.size(); i++) {
            EXPECT_EQ(cell(int(i), 0), c.cells[i]) << i;
            EXPECT_EQ(console.vs.wantMark[i], c.marks[i]) << i;
        }
    }
    settings.NFD = savedNfd;
}

TEST_F(VScreen, PerByteAttributes) {
    const uint16_t cur = AttrUnderline | AttrReverse | 0x0B;
    // a: no entry; b: colour only; c: taken whole plus the current underline; then 'あ' by its
    // lead byte's colour.
    const uint16_t attrs[] = {0, 0x10C | AttrBold, AttrWhole | AttrBold | 0x0D, 0x0E, 0, 0};
    put(0, 0, "abc\xE3\x81\x82", cur, attrs);
    EXPECT_EQ(attr(0, 0), cur);
    EXPECT_EQ(attr(1, 0), AttrUnderline | AttrReverse | 0x0C);
    EXPECT_EQ(attr(2, 0), AttrUnderline | AttrBold | 0x0D);
    EXPECT_EQ(attr(3, 0), AttrUnderline | AttrReverse | 0x0E);
    EXPECT_EQ(attr(4, 0), 0); // placeholder

    // A whole entry on a multi-byte character is taken whole too: a reverse block highlight
    // shows on Japanese text.
    const uint16_t block[] = {AttrWhole | AttrReverse, 0, 0, 0};
    put(0, 1, "\xE3\x81\x82", AttrUnderline, block);
    EXPECT_EQ(attr(0, 1), AttrUnderline | AttrReverse);
}

TEST_F(VScreen, ClearToEndMarksTheStartOfAnUnderlinedFill) {
    setWritePos(4, 2);
    clearToEnd(AttrUnderline | 0x09);
    EXPECT_EQ(console.vs.writeCol, 4);
    EXPECT_EQ(attr(3, 2), 0);
    EXPECT_EQ(attr(4, 2), AttrFillStart | AttrUnderline | 0x09);
    for (int c = 5; c < 10; c++)
        EXPECT_EQ(attr(c, 2), AttrUnderline | 0x09);

    setWritePos(0, 3);
    clearToEnd(AttrReverse);
    EXPECT_EQ(attr(0, 3), AttrReverse);
}

TEST_F(VScreen, PrintTextFormatsAtTheWritePosition) {
    setWritePos(2, 1);
    setAttribute(AttrBold);
    printText("%d|%s", 42, "ok");
    EXPECT_EQ(console.vs.writeCol, 7);
    const char* want = "42|ok";
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(cell(2 + i, 1), want[i]);
        EXPECT_EQ(attr(2 + i, 1), AttrBold);
    }
}

// ----- flushScreen -----

TEST_F(VScreen, OneCharacterChangeIsMinimal) {
    put(0, 1, "abcdefgh");
    flush();
    put(3, 1, "X");
    EXPECT_EQ(flush(4, 1), "\n\x1b[3CX"); // from the cursor left at the top
    EXPECT_EQ(flush(4, 1), ""); // nothing left to send, the cursor already there

    put(3, 1, "Y", AttrReverse);
    EXPECT_EQ(flush(4, 1), "\b\x1b[7mY");
}

TEST_F(VScreen, ShortenedLineEndsWithErase) {
    put(0, 0, "abcdefgh");
    flush();
    put(3, 0, "   ");
    setWritePos(0, 0);
    putText("abc");
    clearToEnd(0);
    EXPECT_EQ(flush(3, 0), "\x1b[3C\x1b[K");
    // A fully blanked row is erased from its first column.
    setWritePos(0, 0);
    clearToEnd(0);
    EXPECT_EQ(flush(), "\r\x1b[K");
}

TEST_F(VScreen, WideCharactersAreSentWhole) {
    put(2, 0, Aa);
    EXPECT_EQ(flush(), "\x1b[;3H\xE3\x81\x82\r");
    EXPECT_EQ(conCell(3, 0), CellPlaceholder);
    put(2, 0, "ab");
    // Two blanks cost less to send again than a move over them.
    EXPECT_EQ(flush(), "  ab\r");
    put(1, 1, Emoji);
    put(4, 1, HalfA);
    EXPECT_EQ(flush(), "\n\x1b[C\xF0\x9F\x98\x80 \xEF\xBD\xB1\x1b[H");
    // The wide character replaced by one narrow one: the right half is erased.
    put(0, 2, (std::string("x") + Aa).c_str());
    flush();
    setWritePos(1, 2);
    putText("y");
    clearToEnd(0);
    EXPECT_EQ(flush(), "\n\n\x1b[Cy\x1b[K\x1b[H");
}

TEST_F(VScreen, ControlBytesNeverReachTheTerminal) {
    put(0, 0, "a\x1b[2Jb\x7f");
    put(0, 1,
        "\xC2\x9B"
        "c"); // U+009B, the C1 introducer
    put(0, 2,
        "\xE3"
        "d"); // a lead byte without its continuation
    EXPECT_EQ(flush(), "\x1b[Ha?[2Jb?\n\r?c\n\r?d\x1b[H");
}

TEST_F(VScreen, FullRepaintAfterClearScreen) {
    put(0, 0, "old");
    put(0, 3, "row");
    flush();
    clearScreen();
    put(0, 1, "hi");
    EXPECT_EQ(flush(2, 1), "\x1b[H\x1b[2J\nhi");
    EXPECT_FALSE(console.vs.fullRepaint);
}

TEST_F(VScreen, FullRepaintResetsTheAttributeFirst) {
    console.termFlags = TermColour;
    put(0, 0, "a", AttrBold | 0x09);
    flush();
    clearScreen();
    EXPECT_EQ(flush(), "\x1b[m\x1b[H\x1b[2J");
}

TEST_F(VScreen, ScrollUpSendsOneDeleteAndTheNewRow) {
    put(0, 0, "r0");
    put(0, 1, "r1");
    put(0, 2, "r2");
    put(0, 3, "r3");
    flush();
    // The text below the first row moved up one line.
    put(0, 1, "r2");
    put(0, 2, "r3");
    put(0, 3, "r4");
    console.vs.lineShift[1] = -1;
    EXPECT_EQ(flush(), "\n\x1b[M\n\nr4\x1b[H");
    EXPECT_EQ(console.vs.lineShift[1], 0);
}

TEST_F(VScreen, ScrollDownSendsOneInsertAndTheNewRow) {
    put(0, 0, "r0");
    put(0, 1, "r1");
    put(0, 2, "r2");
    put(0, 3, "r3");
    flush();
    put(0, 0, "rN");
    put(0, 1, "r0");
    put(0, 2, "r1");
    put(0, 3, "r2");
    console.vs.lineShift[0] = 1;
    EXPECT_EQ(flush(), "\x1b[LrN\r");
    // More lines than remain below the row: those rows are simply sent again, after one erase
    // of the screen below in place of an erase behind each.
    console.vs.lineShift[2] = 5;
    EXPECT_EQ(flush(), "\n\n\x1b[Jr1\n\rr2\x1b[H");
}

// Rows that moved up without the renderer saying so (a page of which one row stays) are found
// and scrolled rather than sent again.
TEST_F(VScreen, RowsThatMovedAreFoundAndScrolled) {
    put(0, 0, "head");
    put(0, 1, "aaaaaaaa");
    put(0, 2, "bbbbbbbb");
    put(0, 3, "cccccccc");
    flush();
    put(0, 1, "cccccccc");
    put(0, 2, "dddddddd");
    put(0, 3, "eeeeeeee");
    EXPECT_EQ(flush(), "\n\x1b[2M\ndddddddd\n\reeeeeeee\x1b[H");
}

// An insert that would push a wide character into the blank tail of the row erases it first,
// on the cursor's way in, instead of going back to the edge after the insert.
TEST_F(VScreen, InsertErasesWhatItWouldPushIntoTheBlankTail) {
    console.screenCols = 40;
    allocScreen();
    const std::string tail = "cdefghijklmnopqrstuvwxyz0123456789";
    put(0, 0, ("ab" + tail + Aa).c_str());
    flush(0, 3);
    put(0, 0, ("abx" + tail).c_str());
    clearToEnd(0);
    EXPECT_EQ(flush(3, 0), "\x1b[;37H\x1b[K\x1b[;3H\x1b[@x");
}

// The screen below is erased at once only from where every row changes anyway: a row between
// two changed ones that already shows right is not blanked on the way, not even for a moment.
TEST_F(VScreen, EraseBelowSparesARowThatShowsRight) {
    put(0, 0, "aaaaaaaaaa");
    put(0, 1, "b");
    put(0, 2, "cccccccccc");
    put(0, 3, "dddddddddd");
    flush();
    put(0, 0, "x");
    clearToEnd(0);
    put(0, 2, "y");
    clearToEnd(0);
    put(0, 3, "z");
    clearToEnd(0);
    EXPECT_EQ(flush(), "x\x1b[K\n\n\r\x1b[Jy\n\rz\x1b[H");
}

// A typed character: when the terminal's cursor already stands on the row, that row goes first
// (no move, the attribute in force), then the status line, then the move back.
TEST_F(VScreen, TheCursorsRowGoesFirstWhenThatIsShorter) {
    console.screenCols = 20;
    allocScreen();
    put(0, 0, "col 2", AttrReverse);
    put(0, 2, "abcdef");
    flush(2, 2);
    put(0, 0, "col 3", AttrReverse);
    put(0, 2, "abxcdef");
    EXPECT_EQ(flush(3, 2), "\x1b[@x\x1b[;5H\x1b[7m3\n\n\b\b");
}

TEST_F(VScreen, SplitScreenRepaintsTheRegionInsteadOfShifting) {
    put(0, 0, "top0");
    put(0, 1, "top1");
    put(0, 2, "bottom");
    put(0, 3, "status");
    flush();
    console.vs.regionMode = 1;
    console.vs.regionTop = 0;
    console.vs.regionLeft = 0;
    console.vs.regionRows = 2;
    console.vs.regionCols = 10;
    put(0, 0, "top1");
    put(0, 1, "top2");
    console.vs.lineShift[0] = -1;
    std::string out = flush();
    EXPECT_EQ(out, "top1\x1b[K\n\rtop2\x1b[K\x1b[H");
    EXPECT_EQ(out.find("M"), std::string::npos);
    // The rows outside the region were left alone, in the terminal and in the model.
    EXPECT_EQ(conCell(0, 2), 'b');

    console.vs.regionWhole = true;
    console.vs.lineShift[1] = 1;
    out = flush();
    EXPECT_EQ(out.find("L"), std::string::npos);
    EXPECT_NE(out.find("bottom"), std::string::npos);
    EXPECT_NE(out.find("status"), std::string::npos);
    EXPECT_FALSE(console.vs.regionWhole);
}

TEST_F(VScreen, AttributeTransitions) {
    struct Case {
        int flags;
        uint16_t from, to;
        const char* sequences; // sent between the cursor address and the character
    } cases[] = {
        {0, 0, AttrReverse, "\x1b[7m"},
        {0, AttrReverse, 0, "\x1b[m"},
        {0, 0, AttrUnderline, "\x1b[4m"},
        {0, 0, AttrBold, "\x1b[1m"},
        {0, AttrReverse, AttrBold, "\x1b[m\x1b[1m"},
        {0, AttrReverse, AttrReverse | AttrBold, "\x1b[1m"},
        {0, 0, 0x0B, ""}, // colour off: colours are not sent
        {TermColour, 0, 0x0B, "\x1b[33m"},
        {TermColour, 0x0B, 0, "\x1b[m"},
        {TermColour, 0x0B, 0x0F, "\x1b[37m"},
        {TermColour, 0x0B | AttrReverse, 0x0B, "\x1b[m\x1b[33m"},
        {TermColour, 0, 0x10B, "\x1b[33m\x1b[7m"},
        {TermColour | TermColour256, 0, 196, "\x1b[38;5;196m"},
        {TermColour | TermColour256, 196, 21 | AttrUnderline, "\x1b[38;5;21m\x1b[4m"},
    };
    for (const Case& c : cases) {
        SetUp();
        console.termFlags = c.flags;
        put(5, 2, "a", c.from);
        flush();
        put(5, 2, "b", c.to);
        EXPECT_EQ(flush(), std::string("\x1b[3;6H") + c.sequences + "b\x1b[H")
            << std::hex << c.from << " -> " << c.to;
    }
}

// The mark goes out right behind its base and takes no column on the terminal, so the model
// and the terminal agree on every column after it: the next cell and the erase are addressed
// where the model has them.
TEST_F(VScreen, AbsorbedMarkGoesOutWithItsBase) {
    put(0, 0, "abcdefghij");
    flush();
    setWritePos(0, 0);
    putText((std::string("\xE3\x81\x8B") + VoicedMark + "x").c_str());
    clearToEnd(0);
    EXPECT_EQ(console.vs.writeCol, 3);
    EXPECT_EQ(flush(), "\xE3\x81\x8B\xE3\x82\x99\x1b[;3Hx\x1b[K\r");
    // Changing only the mark sends the cell again, and the two cells behind it, which
    // libvterm blanks behind a voiced mark.
    setWritePos(0, 0);
    putText((std::string("\xE3\x81\x8B") + "\xE3\x82\x9A" + "x").c_str());
    EXPECT_EQ(flush(), "\xE3\x81\x8B\xE3\x82\x9A\x1b[;3Hx\x1b[K\r");
}

TEST_F(VScreen, InvalidatedCellsAreSentAgain) {
    put(0, 0, "abcdef");
    put(0, 1, "ghijkl");
    flush();
    invalidateRect(2, 1, 3, 20); // clipped to the screen
    // Stale cells on several rows: erasing the screen below and writing the row again is
    // shorter than mending each row.
    EXPECT_EQ(flush(), "\n\x1b[Jghijkl\x1b[H");
    invalidateRect(-5, -5, 100, 100);
    EXPECT_EQ(flush(), "\x1b[Jabcdef\n\rghijkl\x1b[H");
}

TEST_F(VScreen, CursorPlacement) {
    put(0, 0, "abc");
    EXPECT_EQ(flush(7, 3), "\x1b[Habc\x1b[4;8H"); // the first flush addresses absolutely
    console.vs.cursorRequest = 2;
    EXPECT_EQ(flush(2, 2), "\x1b[;10H");
    EXPECT_EQ(console.vs.writeCol, 9);
    EXPECT_EQ(console.vs.writeRow, 0);
}

TEST_F(VScreen, InsertedOrDeletedCharactersShiftTheRestOfTheRow) {
    put(0, 1, "abcdefgh");
    flush(3, 1);
    put(3, 1, "Xdefgh");
    EXPECT_EQ(flush(4, 1), "\x1b[@X");
    put(3, 1, "defgh");
    clearToEnd(0);
    EXPECT_EQ(flush(3, 1), "\b\x1b[P");
    // A whole word typed: one insert of its length.
    put(3, 1, "wxyzdefgh");
    EXPECT_EQ(flush(7, 1), "\x1b[4@wxyz");
}

TEST_F(VScreen, AttributeInForceIsNotSentAgain) {
    put(0, 0, "a", AttrReverse);
    flush();
    put(0, 1, "b", AttrReverse);
    EXPECT_EQ(flush(), "\nb\x1b[H");
}

TEST_F(VScreen, CursorHiddenOnlyWhileALargeUpdateBeyondItsRowIsDrawn) {
    console.screenCols = 80;
    allocScreen();
    put(0, 0, "status");
    put(0, 2, "text");
    std::string out = flush(0, 2);
    EXPECT_EQ(out.find("\x1b[?25l"), std::string::npos) << "a small update";
    std::string row(80, 'x');
    for (int r = 0; r < 4; r++)
        put(0, r, row.c_str());
    out = flush(0, 2);
    EXPECT_EQ(out.rfind("\x1b[?25l", 0), 0u);
    EXPECT_EQ(out.substr(out.size() - 9, 6), "\x1b[?25h");
}

TEST_F(VScreen, FlushKeepsTheDrawingAttribute) {
    put(0, 0, "a", AttrBold);
    setAttribute(AttrReverse);
    flushScreen();
    EXPECT_EQ(console.vs.curAttr, AttrReverse);
}

// ----- parseColour -----

TEST(ParseColour, AnsiAndTwoHundredFiftySixColours) {
    struct Case {
        int flags;
        const char* text;
        int attr;
    } cases[] = {
        {0, "3R", 0x10B},
        {0, "3B", 0x40B},
        {0, "1R", 0x109},
        {0, "6R", 0x10E},
        {0, "", 0},
        {0, nullptr, 0},
        {0, "u", 0x200},
        {0, "x3", 0x0B},
        {TermColour | TermColour256, "196", 196},
        {TermColour | TermColour256, "bR21", 0x515},
        {TermColour | TermColour256, "300", 300 & 0xFF},  // never into the flag bits
        {TermColour | TermColour256, "300R", (300 & 0xFF) | 0x100},
        {TermColour | TermColour256, "99999999999999999999", 0xFF},  // the number modulo 256
    };
    for (const Case& c : cases) {
        console.termFlags = c.flags;
        EXPECT_EQ(parseColour(c.text), c.attr) << (c.text ? c.text : "(null)");
    }
    console.termFlags = 0;
}

} // namespace
