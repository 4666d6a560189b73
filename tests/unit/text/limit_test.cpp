// The text core with a line limit of 8 bytes, so that short texts cross the boundary of
// continued lines: loading splits at whole characters, and every edit that inserts, removes,
// splits or joins Lines keeps the endings right and never loses a byte.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "text/block.h"
#include "text/editing.h"
#include "text/lines.h"
#include "text_lines.h"

namespace {

constexpr int Tiny = 8;

using Rows = std::vector<std::pair<std::string, int>>; // each Line's text and ending

class TinyLimit : public ::testing::Test {
  protected:
    void SetUp() override { reset(); }
    void TearDown() override { editor.reset(); }

    // An empty slot 0 with the tiny limit, current.
    void reset() {
        editor.reset();
        editor.curSlot = 0;
        EditSlot& s = cur();
        s.file.lineLimit = Tiny;
        s.cursor.lineBuf.limit = Tiny;
        s.view.paneRows = 20;
    }

    // Loads physical lines (each ending LF) and puts the cursor on Line `line` at `byte`.
    void load(const std::vector<std::string>& texts, int line = 1, int byte = 0) {
        EditSlot& s = cur();
        s.cursor.line = 1;
        appendTextLines(texts);
        s.cursor.node = nullptr;
        s.cursor.line = s.view.cursorRow = line;
        s.cursor.node = lineAt(line);
        loadCurrentLine();
        placeCursor(s.cursor.lineBuf, Bytes(byte));
    }
    Rows rows() {
        storeCurrentLine();
        Rows out;
        for (Line* l = cur().head.next; l; l = l->next) {
            EXPECT_LE(int(l->length), Tiny) << l->text;
            out.emplace_back(std::string(l->text, l->length), l->ending);
        }
        return out;
    }
};

} // namespace

TEST_F(TinyLimit, LoadingSplitsLongLinesAtWholeCharacters) {
    load({"abcdefghijklmnopqrst", "abcdefg\xE3\x81\x82", "short"});
    EXPECT_EQ(rows(), (Rows{{"abcdefgh", EndContinued},
                            {"ijklmnop", EndContinued},
                            {"qrst", EndLF},
                            {"abcdefg", EndContinued},
                            {"\xE3\x81\x82", EndLF},
                            {"short", EndLF}}));
}

TEST_F(TinyLimit, AJoinPastTheLimitIsRefusedWithNothingChanged) {
    load({"abcde", "fghi", "", "xyz"});
    EXPECT_EQ(joinNext(cur()), EditTooLong);
    EXPECT_EQ(rows(), (Rows{{"abcde", EndLF}, {"fghi", EndLF}, {"", EndLF}, {"xyz", EndLF}}));

    // An empty next line joins even onto a full line; the last line has nothing to join.
    reset();
    load({"abcdefgh", "", "z"});
    EXPECT_EQ(joinNext(cur()), EditDone);
    EXPECT_EQ(rows(), (Rows{{"abcdefgh", EndLF}, {"z", EndLF}}));
    cur().cursor.line = 2;
    cur().cursor.node = lineAt(2);
    loadCurrentLine();
    EXPECT_EQ(joinNext(cur()), EditNone);
}

TEST_F(TinyLimit, SplittingAPieceKeepsTheRestContinued) {
    load({"abcdefghijk"}, 1, 4);
    ASSERT_TRUE(splitLine(cur(), SplitCursor::ToNewLine, SplitIndent::None));
    EXPECT_EQ(rows(), (Rows{{"abcd", EndNone}, {"efgh", EndContinued}, {"ijk", EndLF}}));
    EXPECT_EQ(cur().cursor.line, 2);

    // Indentation (and the TAB after a C brace) that would take the new line past the limit
    // refuses the break.
    reset();
    load({"  {abcde"}, 1, 2);
    EXPECT_FALSE(splitLine(cur(), SplitCursor::ToNewLine, SplitIndent::CopyAndBrace));
    EXPECT_EQ(rows(), (Rows{{"  {abcde", EndLF}}));
}

TEST_F(TinyLimit, PastedTextPastTheLimitIsStoredAsPieces) {
    load({"ab", "cd"}, 1, 1);
    YankEntry e;
    e.kind = YankChars;
    e.text = "0123456789\nXY";
    insertYankEntry(cur(), e, true);
    EXPECT_EQ(rows(),
              (Rows{{"a0123456", EndContinued}, {"789", EndNone}, {"XYb", EndLF}, {"cd", EndLF}}));
    EXPECT_EQ(cur().cursor.line, 3);
    EXPECT_EQ(cur().cursor.lineBuf.bytePos, 2);
}

TEST_F(TinyLimit, ACutThatJoinsPastTheLimitKeepsEveryByte) {
    load({"abcdef", "ghijkl", "mnopqr"}, 1, 3);
    cur().block.state = BlockState::Chars;
    cur().block.anchorLine = 1;
    cur().block.anchorByte = 3;
    cur().block.endLine = 2;
    cur().block.endByte = 1;
    BlockRange r;
    ASSERT_TRUE(takeBlockRange(cur(), r));
    EXPECT_EQ(blockEntry(cur(), r).text, "def\ng");
    deleteBlockRange(cur(), r);
    EXPECT_EQ(rows(), (Rows{{"abchijkl", EndLF}, {"mnopqr", EndLF}}));

    // A cut inside a piece of a long line: the piece still runs on into the next one.
    reset();
    load({"abcdefghijklmnop"}, 1, 0);
    cur().block.state = BlockState::Chars;
    cur().block.anchorLine = 1;
    cur().block.anchorByte = 6;
    cur().block.endLine = 1;
    cur().block.endByte = 7;
    ASSERT_TRUE(takeBlockRange(cur(), r));
    deleteBlockRange(cur(), r);
    EXPECT_EQ(rows(), (Rows{{"abcdefh", EndContinued}, {"ijklmnop", EndLF}}));
}

TEST_F(TinyLimit, DeletingTheEndOfAPhysicalLineHandsItsEndingBack) {
    load({"abcdefghijk", "z"});
    deleteLines(2, 2);
    EXPECT_EQ(rows(), (Rows{{"abcdefgh", EndLF}, {"z", EndLF}}));
}

TEST_F(TinyLimit, InsertionAndTypingStopAtTheLimit) {
    load({"abcdef"}, 1, 6);
    EXPECT_EQ(lineRoom(cur()), 2);
    EXPECT_FALSE(insertText(cur(), "xyz", InsertCursor::After));
    EXPECT_TRUE(insertText(cur(), "xy", InsertCursor::After));
    EXPECT_FALSE(typeCharacter(cur(), "q", false));
    EXPECT_EQ(rows(), (Rows{{"abcdefxy", EndLF}}));
}

TEST_F(TinyLimit, CutsAndPastesLeaveNoEmptyRowInsideALongLine) {
    // A cut from the start of a later piece to the end of a piece: the emptied row goes and
    // the piece before runs on into what is left of the line.
    load({"abcdefghijklmnopqrstu"}, 2, 0);
    cur().block.state = BlockState::Chars;
    cur().block.anchorLine = 2;
    cur().block.anchorByte = 0;
    cur().block.endLine = 2;
    cur().block.endByte = 8;
    BlockRange r;
    ASSERT_TRUE(takeBlockRange(cur(), r));
    deleteBlockRange(cur(), r);
    EXPECT_EQ(rows(), (Rows{{"abcdefgh", EndContinued}, {"qrstu", EndLF}}));

    // A character entry ending in a line feed pasted at the end of a piece: the rest of the
    // line is already the next row.
    reset();
    load({"abcdefghij"}, 1, 8);
    YankEntry e;
    e.kind = YankChars;
    e.text = "X\n";
    insertYankEntry(cur(), e, true);
    EXPECT_EQ(rows(), (Rows{{"abcdefgh", EndContinued}, {"X", EndNone}, {"ij", EndLF}}));

    // One starting with a line feed pasted at the start of a later piece ends the piece before.
    reset();
    load({"abcdefghij"}, 2, 0);
    e.text = "\nX";
    insertYankEntry(cur(), e, false);
    EXPECT_EQ(rows(), (Rows{{"abcdefgh", EndNone}, {"Xij", EndLF}}));
}

TEST_F(TinyLimit, ABlockOfNothingButAPieceBoundaryTakesNoText) {
    load({"abcdefghij"}, 2, 0);
    cur().block.state = BlockState::Chars;
    cur().block.anchorLine = 1;
    cur().block.anchorByte = 8;
    cur().block.endLine = 2;
    cur().block.endByte = 0;
    BlockRange r;
    EXPECT_FALSE(takeBlockRange(cur(), r));
}

TEST_F(TinyLimit, AutoIndentCountsBlanksAcrossPieces) {
    // Ten TABs start the line; its first piece holds eight of them. Copying the whole
    // indentation cannot fit a Line here, so the break is refused rather than made with eight.
    load({std::string(10, '\t') + "x"}, 2, 3);
    EXPECT_FALSE(splitLine(cur(), SplitCursor::ToNewLine, SplitIndent::Copy));
    EXPECT_EQ(rows(), (Rows{{std::string(8, '\t'), EndContinued}, {"\t\tx", EndLF}}));
    // Without indentation it breaks there.
    EXPECT_TRUE(splitLine(cur(), SplitCursor::ToNewLine, SplitIndent::None));
    EXPECT_EQ(rows(),
              (Rows{{std::string(8, '\t'), EndContinued}, {"\t\tx", EndNone}, {"", EndLF}}));
}
