// Cursor primitives and commands on a slot in a 24-row terminal: H = 23 text rows, so the
// cursor stays on rows 1..22.
#include <gtest/gtest.h>

#include "edit_fixture.h"
#include "frame/commands.h"
#include "input/keymap.h"
#include "text/cursor.h"

class CursorTest : public EditFixture {
protected:
    std::vector<std::string> numbered(int n) {
        std::vector<std::string> v;
        for (int i = 1; i <= n; i++) v.push_back("line " + std::to_string(i));
        return v;
    }
    int row() { return cur().view.cursorRow; }
    // Opens the slot afresh with other lines.
    void reopen(const std::vector<std::string>& lines, int line, int pos = 0) {
        editor.curSlot = 0; // the first reopen of a test comes before any slot is current
        freeLines();
        open(lines, line, pos);
    }
    int col() { return cur().cursor.lineBuf.screenCol + cur().cursor.lineBuf.scroll; }
};

TEST_F(CursorTest, UpOnTheFirstLineStays) {
    open(numbered(5), 1, 3);
    rememberColumn(cur());
    op_cursor_up();
    EXPECT_EQ(curLine(), 1);
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(bytePos(), 3);
}

TEST_F(CursorTest, DownOnTheLastRowScrollsTheText) {
    open(numbered(100), 22);
    EXPECT_EQ(row(), 22);
    op_cursor_down();
    EXPECT_EQ(curLine(), 23);
    EXPECT_EQ(row(), 22);
}

TEST_F(CursorTest, LeftAndRightCrossLineEnds) {
    open({"abc", "de", "x", "y", "fgh"}, 1, 0);
    op_cursor_left();  // nothing before line 1
    EXPECT_EQ(curLine(), 1);
    EXPECT_EQ(bytePos(), 0);
    reopen({"abc", "de", "x", "y", "fgh"}, 5, 0);
    op_cursor_left();
    EXPECT_EQ(curLine(), 4);
    EXPECT_EQ(bytePos(), 1);
    op_cursor_right();
    EXPECT_EQ(curLine(), 5);
    EXPECT_EQ(bytePos(), 0);
}

TEST_F(CursorTest, ColumnMemoryAcrossShortAndWideLines) {
    open({std::string(30, 'a'), "", "あいうえおかきくけこさしすせそ"}, 1, 20);
    rememberColumn(cur());
    op_cursor_down();
    EXPECT_EQ(col(), 0);
    op_cursor_down();
    EXPECT_EQ(col(), 20);  // column 20 starts a wide character
    op_cursor_up();
    op_cursor_up();
    EXPECT_EQ(col(), 20);
    reopen({std::string(30, 'a'), "", "あいうえおかきくけこさしすせそ"}, 1, 21);
    rememberColumn(cur());
    op_cursor_down();
    op_cursor_down();
    EXPECT_EQ(col(), 20);  // column 21 is the second half of one: its first column
}

TEST_F(CursorTest, ScreenEdgesAndFileEnds) {
    open(numbered(10), 1);
    op_cursor_sdown();  // the last line is shown higher than the bottom row
    EXPECT_EQ(curLine(), 10);
    EXPECT_EQ(row(), 10);
    op_cursor_sup();
    EXPECT_EQ(curLine(), 1);
    EXPECT_EQ(row(), 1);

    reopen(numbered(100), 1);
    op_cursor_bottom();
    EXPECT_EQ(curLine(), 100);
    EXPECT_EQ(row(), 22);
    EXPECT_EQ(editor.jumpMarks[0], 1);
    op_cursor_top();
    EXPECT_EQ(curLine(), 1);
    EXPECT_EQ(row(), 1);
    EXPECT_EQ(editor.jumpMarks[0], 100);
}

TEST_F(CursorTest, PagesKeepTheRowAndStopAtTheEnds) {
    open(numbered(100), 1);
    op_cursor_pdown();
    EXPECT_EQ(curLine(), 23);
    EXPECT_EQ(row(), 1);
    reopen(numbered(30), 20);
    cur().view.cursorRow = 5;
    op_cursor_pdown();  // near the end: the last line, the row unchanged
    EXPECT_EQ(curLine(), 30);
    EXPECT_EQ(row(), 5);
    op_cursor_pup();
    EXPECT_EQ(curLine(), 8);
    EXPECT_EQ(row(), 5);
}

TEST_F(CursorTest, RollByTheBindingsArgument) {
    struct Row {
        const char* arg;
        int moved;
    } rows[] = {{"5", 5}, {"0", 1}, {nullptr, 1}, {"-3", 1}};
    for (const Row& r : rows) {
        reopen(numbered(100), 50);
        cur().view.cursorRow = 10;
        char argText[8] = {};
        char* args[2] = {argText, nullptr};
        if (r.arg) snprintf(argText, sizeof argText, "%s", r.arg);
        ::keys.boundArgs = r.arg ? args : args + 1;
        op_cursor_rdown();
        EXPECT_EQ(curLine(), 50 + r.moved) << (r.arg ? r.arg : "none");
        EXPECT_EQ(row(), 10);
        op_cursor_rup();
        EXPECT_EQ(curLine(), 50) << (r.arg ? r.arg : "none");
    }
    static char* none[1] = {nullptr};
    ::keys.boundArgs = none;
}

TEST_F(CursorTest, WordsStepOverSeparators) {
    open({"foo, bar 日本語abc"}, 1, 0);
    // The comma and the blank after it are runs of different classes: two steps.
    const int forward[] = {4, 5, 9, 18};
    for (int want : forward) {
        op_cursor_tknext();
        EXPECT_EQ(bytePos(), want);
    }
    op_cursor_tkprev();
    EXPECT_EQ(bytePos(), 9);
    op_cursor_tkprev();
    EXPECT_EQ(bytePos(), 5);
}

TEST_F(CursorTest, GotoLineKeepRowNeverShowsAboveLineOne) {
    open(numbered(100), 30);
    cur().view.cursorRow = 20;
    gotoLineKeepRow(cur(), 5);
    EXPECT_EQ(curLine(), 5);
    EXPECT_EQ(row(), 5);  // keeping row 20 would put the top above line 1
}

// A roll count of any size moves at most to the ends of the file, with no int overflow on the
// way (the sanitizer build stops at one).
TEST_F(CursorTest, HugeRollCountsStopAtTheEnds) {
    for (const char* arg : {"2147483647", "99999999999999999999"}) {
        reopen(numbered(100), 50);
        cur().view.cursorRow = 10;
        char argText[32] = {};
        snprintf(argText, sizeof argText, "%s", arg);
        char* args[2] = {argText, nullptr};
        ::keys.boundArgs = args;
        op_cursor_rdown();
        EXPECT_EQ(curLine(), 100) << arg;
        op_cursor_rup();
        EXPECT_EQ(curLine(), 1) << arg;
    }
    static char* none[1] = {nullptr};
    ::keys.boundArgs = none;
}
