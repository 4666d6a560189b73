// The block on a slot built through the line store: which range a block or the cursor's line
// takes (with stale ends and long lines), the text and line ends of a yank entry, cuts and
// pastes around the line limit, the clipboard copy and the read-only refusal.
#include "text/block.h"

#include "edit_fixture.h"
#include <algorithm>

#include "frame/commands.h"
#include "commands/blocks.h"
#include "platform/platform.h"
#include "text/cursor.h"

namespace {

class BlockTest : public EditFixture {
  protected:
    static inline std::vector<std::string> clipboard; // what the clipboard was given
    static bool captureClipboard(const char* utf8, size_t n) {
        clipboard.emplace_back(utf8, n);
        return true;
    }
    void SetUp() override {
        EditFixture::SetUp();
        yankClear();
        clipboard.clear();
        blockClipboard.writer = captureClipboard;
    }
    void TearDown() override {
        blockClipboard.writer = plat::clipboardSetText;
        yankClear();
        EditFixture::TearDown();
    }
    // Marks a block from the anchor to the cursor as the cursor commands would leave it.
    void mark(int anchorLine, int anchorByte, int endLine, int endByte, int state) {
        EditSlot& s = cur();
        s.block.anchorLine = anchorLine;
        s.block.anchorByte = anchorByte;
        s.block.endLine = endLine;
        s.block.endByte = endByte;
        s.block.state = BlockState(state);
    }
    // The slot's physical lines: continued pieces joined.
    std::vector<std::string> physical() {
        storeCurrentLine();
        std::vector<std::string> out;
        std::string acc;
        for (Line* l = cur().head.next; l; l = l->next) {
            acc.append(l->text, l->length);
            if (l->ending != EndContinued) {
                out.push_back(acc);
                acc.clear();
            }
        }
        return out;
    }
    // Every Line stays within the limit.
    void expectLinesWithinLimit() {
        for (Line* l = cur().head.next; l; l = l->next)
            EXPECT_LE(l->length, LineLimit);
    }
};

std::string longLine(size_t n) {
    std::string s;
    while (s.size() + 3 <= n)
        s += "\xE3\x81\x82"; // あ
    while (s.size() < n)
        s += 'z';
    return s;
}

TEST_F(BlockTest, RangeFollowsTheBlockShapeOrTheCursorsLine) {
    struct Case {
        const char* name;
        int state, anchorLine, anchorByte, endLine, endByte; // state 0: no block
        int curLine;
        int kind, startLine, startByte, rangeEnd, rangeEndByte;
        bool taken;
    } cases[] = {
        {"two moves down: lines 5 and 6", 2, 5, 3, 7, 3, 7, YankLines, 5, 0, 7, 0, true},
        {"then one right: characters", 1, 5, 3, 7, 4, 7, YankChars, 5, 3, 7, 4, true},
        {"cursor before the anchor", 1, 7, 4, 5, 3, 5, YankChars, 5, 3, 7, 4, true},
        {"lines back on the anchor line", 2, 5, 3, 5, 3, 5, YankLines, 5, 0, 5, 0, false},
        {"no block, line 3 of 10", 0, 0, 0, 0, 0, 3, YankLines, 3, 0, 4, 0, true},
        {"no block, the last line", 0, 0, 0, 0, 0, 10, YankChars, 10, 0, 10, 6, true},
        {"stale anchor past the end", 2, 40, 99, 8, 0, 8, YankLines, 8, 0, 10, 0, true},
        {"stale anchor byte past the line", 1, 2, 99, 2, 1, 2, YankChars, 2, 1, 2, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        std::vector<std::string> lines;
        for (int i = 1; i <= 9; i++)
            lines.push_back("line" + std::to_string(i));
        lines.push_back("last10");
        open(lines, c.curLine, 0);
        if (c.state) mark(c.anchorLine, c.anchorByte, c.endLine, c.endByte, c.state);
        BlockRange r;
        EXPECT_EQ(takeBlockRange(cur(), r), c.taken);
        EXPECT_EQ(cur().block.state, BlockState::None);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.startLine, c.startLine);
        EXPECT_EQ(r.startByte, c.startByte);
        EXPECT_EQ(r.endLine, c.rangeEnd);
        EXPECT_EQ(r.endByte, c.rangeEndByte);
    }
}

TEST_F(BlockTest, ALongLineIsTakenWholeAndItsPiecesJoinWithoutALineFeed) {
    std::string big = longLine(5000);
    open(std::vector<FixtureLine>{{"top", EndCRLF}, {big, EndLF}, {"end", EndLF}, {"", EndEOF}}, 3,
         0);
    ASSERT_EQ(cur().lineCount, 6); // the long line is three Lines
    // The cursor on the middle piece: the whole physical line.
    gotoLine(cur(), 3);
    BlockRange r;
    ASSERT_TRUE(takeBlockRange(cur(), r));
    EXPECT_EQ(r.kind, YankLines);
    EXPECT_EQ(r.startLine, 2);
    EXPECT_EQ(r.endLine, 5);
    YankEntry e = blockEntry(cur(), r);
    EXPECT_EQ(e.text, big + "\n");
    EXPECT_EQ(e.ends, std::vector<uint8_t>{EndLF});
    // A line block from the first piece to "end" widens to whole lines too.
    mark(1, 0, 3, 0, 2);
    ASSERT_TRUE(takeBlockRange(cur(), r));
    EXPECT_EQ(r.startLine, 1);
    EXPECT_EQ(r.endLine, 5);
    e = blockEntry(cur(), r);
    EXPECT_EQ(e.text, "top\n" + big + "\n");
    EXPECT_EQ(e.ends, (std::vector<uint8_t>{EndCRLF, EndLF}));
}

TEST_F(BlockTest, PastingALongLineStoresItAsContinuedPieces) {
    std::string big = longLine(5000);
    open(std::vector<FixtureLine>{{big, EndLF}, {"", EndEOF}}, 1, 0);
    op_block_dup(); // the line above itself
    EXPECT_EQ(physical(), (std::vector<std::string>{big, big, ""}));
    expectLinesWithinLimit();
    EXPECT_EQ(yankCount(), 0);
    EXPECT_EQ(curLine(), 1);
    std::vector<int> ends = endings();
    EXPECT_EQ(ends.front(), EndContinued);
    EXPECT_EQ(std::count(ends.begin(), ends.end(), int(EndContinued)), 4);
    // Characters pasted into the middle of a long line: the text lands there and the pieces
    // after it still continue the same physical line.
    gotoLine(cur(), 2);
    placeCursor(cur().cursor.lineBuf, Bytes(3));
    yankPush(YankEntry{"XY", YankChars, {}, {0}, ""});
    op_block_paste();
    std::vector<std::string> phys = physical();
    ASSERT_EQ(phys.size(), 3u);
    std::string changed = big;
    changed.insert(2046 + 3, "XY"); // the first piece holds 682 whole characters
    EXPECT_EQ(phys[0], changed);
    EXPECT_EQ(phys[1], big);
    expectLinesWithinLimit();
}

TEST_F(BlockTest, ACutThatJoinsPastTheLimitKeepsEveryByte) {
    std::string a = longLine(1500), b(1500, 'b');
    open(std::vector<FixtureLine>{{a, EndCRLF}, {"middle", EndCRLF}, {b, EndLF}, {"", EndEOF}}, 1,
         0);
    mark(1, 1200, 3, 300, 1);
    placeCursor(cur().cursor.lineBuf, Bytes(0));
    op_block_cut();
    EXPECT_EQ(physical(), (std::vector<std::string>{a.substr(0, 1200) + b.substr(300), ""}));
    expectLinesWithinLimit();
    EXPECT_EQ(endings(), (std::vector<int>{EndContinued, EndLF, EndEOF}));
    EXPECT_EQ(curLine(), 1);
    EXPECT_EQ(bytePos(), 1200);
    ASSERT_NE(yankTop(), nullptr);
    EXPECT_EQ(yankTop()->text, a.substr(1200) + "\nmiddle\n" + b.substr(0, 300));
    // Pasted back at the same place: the same lines with the same ends.
    op_block_paste();
    EXPECT_EQ(physical(), (std::vector<std::string>{a, "middle", b, ""}));
    std::vector<int> ends = endings();
    EXPECT_EQ(ends[ends.size() - 2], EndLF);
    EXPECT_EQ(std::count(ends.begin(), ends.end(), int(EndCRLF)), 2);
}

TEST_F(BlockTest, LinesArePastedInFrontOfThePhysicalLineHoldingTheCursor) {
    std::string big = longLine(3000);
    open(std::vector<FixtureLine>{{"a", EndLF}, {big, EndLF}, {"", EndEOF}}, 3, 0); // 2nd piece
    yankPush(YankEntry{"new\n", YankLines, {EndLF}, {0, 0}, ""});
    op_block_paste();
    EXPECT_EQ(physical(), (std::vector<std::string>{"a", "new", big, ""}));
    EXPECT_EQ(curLine(), 2);
    EXPECT_EQ(bufText(), "new");
}

TEST_F(BlockTest, CharacterEntryWithLineBreaksSplitsTheLine) {
    settings.PasteMove = 1;
    open(std::vector<std::string>{"XY", ""}, 1, 1);
    yankPush(YankEntry{"ab\ncd", YankChars, {EndLF}, {0, 0}, ""});
    op_block_copy();
    EXPECT_EQ(texts(), (std::vector<std::string>{"Xab", "cdY", ""}));
    EXPECT_EQ(curLine(), 2);
    EXPECT_EQ(bytePos(), 2);
    EXPECT_EQ(yankCount(), 1); // copy keeps the entry
    // Line ends come back only in the file they were taken from.
    EXPECT_EQ(endings()[0], EndNone);
}

TEST_F(BlockTest, TheClipboardGetsTextWithoutMarksAndNothingAboveTheLimit) {
    open(std::vector<std::string>{std::string("a") + NulMark + "b", "c", ""}, 1, 0);
    mark(1, 0, 2, 1, 1);
    op_block_yanc();
    ASSERT_EQ(clipboard.size(), 1u);
    EXPECT_EQ(clipboard[0], "a\xEF\xBF\xBD"
                            "b\nc");
    EXPECT_EQ(yankTop()->text, std::string("a") + NulMark + "b\nc"); // the entry keeps the bytes

    std::vector<std::string> many(ClipboardLimit / 1000 + 2, std::string(999, 'x'));
    open(many, 1, 0);
    mark(1, 0, int(many.size()), 0, 2);
    op_block_yanc();
    EXPECT_EQ(clipboard.size(), 1u); // skipped
    EXPECT_GT(yankTop()->text.size(), ClipboardLimit);
}

TEST_F(BlockTest, AReadOnlySlotRefusesChangesButCopies) {
    open(std::vector<std::string>{"one", "two", ""}, 1, 0);
    cur().file.readOnly = true;
    for (CommandHandler cmd : {op_block_cut, op_block_dup, op_block_paste, op_block_copy}) {
        clearMessage();
        yankPush(YankEntry{"x\n", YankLines, {}, {0, 0}, ""});
        cmd();
        EXPECT_EQ(currentMessage(), "Cannot change");
        EXPECT_EQ(texts(), (std::vector<std::string>{"one", "two", ""}));
    }
    EXPECT_EQ(cur().file.modified, 0);
    yankClear();
    op_block_yanc();
    ASSERT_EQ(yankCount(), 1);
    EXPECT_EQ(yankTop()->text, "one\n");
}

} // namespace
