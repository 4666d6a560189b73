// The undo stack: its capacity, whole clusters, refusals that keep the entry, and line undo.
#include "text/editing.h"

#include "edit_fixture.h"
#include "frame/commands.h"

namespace {

using UndoTest = EditFixture;

// The line holds UndoCapacity plus two characters with the cursor on the first, so each forward
// deletion takes the next character: "X" first, then "Y", then the 'a's.
TEST_F(UndoTest, TheOldestEntryGoesFirst) {
    std::string line = "XY" + std::string(UndoCapacity, 'a');
    open(std::vector<std::string>{line}, 1, 0);
    for (int i = 0; i < UndoCapacity; i++) op_del_char();
    EXPECT_EQ(undoDepth(), UndoCapacity);
    // Entries are indexed from the newest, so index UndoCapacity - 1 is the oldest entry, the
    // first deletion "X".
    EXPECT_EQ(undoEntry(UndoCapacity - 1)->text, "X");
    op_del_char();  // the 1025th deletion
    EXPECT_EQ(undoDepth(), UndoCapacity);
    // One deletion past the capacity drops "X" and leaves "Y" as the oldest, while the depth stays
    // at the capacity.
    EXPECT_EQ(undoEntry(UndoCapacity - 1)->text, "Y");
    EXPECT_EQ(undoEntry(UndoCapacity), nullptr);
}

TEST_F(UndoTest, ACharacterComesBackWithItsMarks) {
    const char* ga = "\xE3\x81\x8B\xE3\x82\x99";  // か + combining voiced mark
    const char* vs16 = "\xE2\x98\xBA\xEF\xB8\x8F";  // ☺ + variation selector 16
    struct Case {
        void (*command)();
        const char* cluster;
        int pos;
    } cases[] = {{op_del_char, ga, 1}, {op_del_bs, ga, 7}, {op_del_char, vs16, 1}, {op_del_bs, vs16, 7}};
    for (const Case& c : cases) {
        // SetUp is called again for each case so that every case starts from a fresh buffer and an
        // empty stack.
        SetUp();
        settings.NFD = 1;
        std::string text = std::string("a") + c.cluster + "b";
        open(std::vector<std::string>{text}, 1, c.pos);
        c.command();
        EXPECT_EQ(bufText(), "ab");
        EXPECT_EQ(undoEntry(0)->text, c.cluster);
        op_char_undo();
        EXPECT_EQ(bufText(), text);
        // Each cluster is six bytes, so byte 7 lies after it: backspace comes back with the cursor
        // past the cluster, a forward deletion with it before.
        EXPECT_EQ(bytePos(), c.command == op_del_bs ? 7 : 1);
    }
}

TEST_F(UndoTest, TextTooLongForItsLineComesBackAsPieces) {
    open(std::vector<std::string>{"0123456789", std::string(LineLimit - 4, 'z')}, 1, 0);
    op_del_sright();
    ASSERT_EQ(undoDepth(), 1);
    op_cursor_down();
    // The ten stored bytes put back on the second line make LineLimit + 6 bytes, which split into
    // a first piece of LineLimit bytes marked continued and a six-byte rest.
    op_char_undo();
    EXPECT_EQ(bells, 0);
    EXPECT_EQ(undoDepth(), 0);
    std::string first = "0123456789" + std::string(LineLimit - 10, 'z');
    EXPECT_EQ(texts(), (std::vector<std::string>{"", first, std::string(6, 'z')}));
    EXPECT_EQ(endings(), (std::vector<int>{EndLF, EndContinued, EndLF}));
    EXPECT_EQ(curLine(), 2);
    EXPECT_EQ(bytePos(), 0);
}

TEST_F(UndoTest, EntriesApplyWhereTheCursorIsAndUnknownTagsAreDropped) {
    open(std::vector<std::string>{"abc"}, 1, 3);
    pushUndo(UndoAfter, "xy");
    pushUndo('9', "zz");
    op_char_undo();  // the unknown entry goes without a change
    EXPECT_EQ(bufText(), "abc");
    EXPECT_EQ(undoDepth(), 1);
    // Moving to byte 1 shows that the UndoAfter entry inserts at the cursor and not where it was
    // pushed, and leaves the cursor before the inserted text.
    placeCursor(cur().cursor.lineBuf, Bytes(1));
    op_char_undo();
    EXPECT_EQ(bufText(), "axybc");
    EXPECT_EQ(bytePos(), 1);
    op_char_undo();  // empty stack: nothing happens
    EXPECT_EQ(bufText(), "axybc");
}

TEST_F(UndoTest, LineUndoReloadsTheStoredLine) {
    open(std::vector<std::string>{"\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86", "next"}, 1, 9);
    type("xyz");
    // Three three-byte characters make nine bytes, and typing three more moves the cursor to 12,
    // beyond the end of the reloaded text.
    EXPECT_EQ(bytePos(), 12);
    op_line_undo();
    EXPECT_EQ(bufText(), "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86");
    EXPECT_EQ(bytePos(), 9);  // the offset stays, kept inside the text

    // Once the cursor has left the line the edits are stored and stay.
    type("!");
    op_cursor_down();
    op_cursor_up();
    op_line_undo();
    EXPECT_EQ(bufText(), "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86!");
}

}  // namespace
