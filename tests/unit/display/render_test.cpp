// Text rendering helpers: line expansion and the drawn rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/settings.h"
#include "console/state.h"
#include "display/render.h"
#include "frame/editor_state.h"
#include "text/lines.h"

TEST(Render, ExpandLineShowsControlsTabsAndMarks) {
    settings.TabMark = 0;
    settings.ZenSpace = 1;
    struct Row {
        const char* text;
        const char* shown;
    } rows[] = {
        {"a\tb", "a       b"},
        {"\x01x", "^Ax"},
        {"\x7f", "^?"},
        {"a\xC0\x80z", "a^@z"},           // a NUL byte of the file
        {"\xC2\x9B", "?"},                // a C1 control is never passed on
        {"\xE3\x80\x80", "\xE3\x83\xAD"}, // the full-width space mark
        {"日本\tx", "日本    x"},
    };
    for (const Row& r : rows) {
        std::string shown;
        std::vector<uint16_t> attrs;
        std::vector<int> map;
        expandLine(r.text, 8, shown, attrs, map);
        EXPECT_EQ(shown, r.shown) << r.text;
        EXPECT_EQ(attrs.size(), shown.size());
        EXPECT_EQ(map.back(), int(shown.size()));
    }
    settings.ZenSpace = 0;
}

// ---- Drawn rows --------------------------------------------------------------------------------

#include "console/vscreen.h"
#include "display/panes.h"
#include "../text/text_lines.h"

// A 20x8 screen showing slot 0 unsplit; rows are read back from the wanted cells.
class DrawnRows : public ::testing::Test {
  protected:
    static constexpr uint16_t Block = AttrReverse;
    static constexpr uint16_t CrMark = 4;

    void SetUp() override {
        resetEditorState();
        console.screenCols = 20;
        console.screenRows = 8;
        allocScreen();
        settings.CrMark = 1;
        settings.EOFMark = 1;
        settings.Number = 0;
        settings.Underline = 0;
        settings.col_block = Block;
        settings.col_crmark = CrMark;
        settings.col_ccomment = -1;
        editor.curSlot = 0;
        snprintf(cur().file.name, FileNameSize, "/x/a.txt");
    }
    void TearDown() override {
        freeLines();
        cur().file.name[0] = 0;
    }

    // Loads the lines (each followed by a line feed but the last) with the cursor on line
    // `line` at byte `byte`, shown on the pane row equal to the line number.
    void load(const std::vector<std::string>& lines, int line = 1, int byte = 0) {
        appendTextLines(lines);
        EditSlot& s = cur();
        s.cursor.line = s.view.cursorRow = line;
        s.cursor.node = lineAt(line);
        loadCurrentLine();
        placeCursor(s.cursor.lineBuf, Bytes(byte));
    }
    static std::string rowText(int row) {
        std::string out;
        for (int c = 0; c < console.vs.cols; c++) {
            int32_t cell = console.vs.wantChar[row * console.vs.cols + c];
            if (cell == CellPlaceholder) continue;
            std::string bytes;
            for (uint32_t v = uint32_t(cell); v; v >>= 8) bytes.insert(bytes.begin(), char(v & 0xFF));
            out += bytes;
        }
        while (!out.empty() && out.back() == ' ') out.pop_back();
        return out;
    }
    // One character per cell: 'B' block colour, 'c' line-end mark colour, '.' anything else.
    static std::string colours(int row, int cols) {
        std::string out;
        for (int c = 0; c < cols; c++) {
            uint16_t a = console.vs.wantAttr[row * console.vs.cols + c];
            out += (a & Block) ? 'B' : (a & AttrColour) == CrMark ? 'c' : '.';
        }
        return out;
    }
};

// State 1 highlights from the first end's byte to the second end's byte; a line end shown
// inside such a line is drawn in the block colour. State 2 highlights every line but the
// second end's line whole, out to the pane's edge.
TEST_F(DrawnRows, BlockHighlightInBothStates) {
    load({"abcdef", "ghijkl", "mn"}, 2, 3);
    EditSlot& s = cur();
    s.block.anchorLine = 1, s.block.anchorByte = 2;
    s.block.endLine = 2, s.block.endByte = 3;
    s.block.state = BlockState::Chars;
    drawSlotText(true);
    EXPECT_EQ(rowText(1), "abcdef!");
    EXPECT_EQ(colours(1, 9), "..BBBBB..");
    EXPECT_EQ(colours(2, 9), "BBB...B..");
    EXPECT_EQ(colours(3, 9), ".........");  // "mn[EOF]" lies outside

    s.block.state = BlockState::Lines;
    settings.CrMark = 0;
    drawSlotText(true);
    EXPECT_EQ(colours(1, 20), "BBBBBBBBBBBBBBBBBBB.");  // the pane is 19 columns wide
    EXPECT_EQ(colours(2, 9), ".........");
}

// The cursor standing on the block's first end keeps its own cell plain.
TEST_F(DrawnRows, CursorOnTheFirstEndIsNotHighlighted) {
    load({"abcdef", "x"}, 1, 1);
    EditSlot& s = cur();
    s.block.anchorLine = 1, s.block.anchorByte = 4;
    s.block.endLine = 1, s.block.endByte = 1;
    s.block.state = BlockState::Chars;
    drawSlotText(true);
    EXPECT_EQ(colours(1, 7), "..BB..B");
}

// Horizontal scroll: a wide character cut by the left edge becomes a blank, tabs keep their
// columns, and a line cut at the right edge gets no line-end mark.
TEST_F(DrawnRows, HorizontalScrollWithWideCharactersAndTabs) {
    load({"a\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88z",  // aあいうえz: え at columns 7-8
          "\tb", "01234567890123456789012345", "012345678901234567890123456",
          "0123456789012345678901234567"});
    cur().cursor.lineBuf.scroll = 8;
    drawSlotText(true);
    EXPECT_EQ(rowText(1), " z!");
    EXPECT_EQ(rowText(2), "b!");
    EXPECT_EQ(rowText(3), "890123456789012345!");
    EXPECT_EQ(rowText(4), "8901234567890123456");  // fills the 19 columns exactly: no mark
    EXPECT_EQ(rowText(5), "8901234567890123456");  // cut: no mark either
}
