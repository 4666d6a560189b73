// The split layout against the window size: a divider moved by the user keeps its place while
// the window has room for it and is held back when the window shrinks, so that both panes stay
// on the screen and neither has fewer rows or columns than the screen allows.
#include "console/state.h"
#include "display/panes.h"

#include <gtest/gtest.h>

#include "frame/editor_state.h"
#include "text/lines.h"

namespace {

class SplitLayout : public ::testing::Test {
  protected:
    void SetUp() override {
        resetEditorState();
        editor.curSlot = editor.prevSlot = NoSlot; // the layout alone, no slot to re-place
    }
    void TearDown() override {
        resetEditorState();
    }
};

} // namespace

TEST_F(SplitLayout, HorizontalDividerIsHeldInsideTheWindow) {
    struct Row {
        int rows, shift;
        int lowerTop, upperRows, lowerRows, keptShift;
    } cases[] = {
        {25, 0, 12, 11, 11, 0},
        {24, 6, 18, 17, 5, 6},  // moved as far down as the divider move allows
        {24, 40, 18, 17, 5, 6}, // further than any window allows
        {10, 6, 5, 4, 4, 0},    // the window shrank under a moved divider
        {10, -6, 5, 4, 4, 0},
        {14, 3, 8, 7, 5, 1},
        {3, 2, 1, 0, 0, 0}, // too small for text rows: none, never negative
    };
    layout.splitMode = SplitMode::UpperLower;
    for (const Row& c : cases) {
        console.screenRows = c.rows;
        layout.rowShift = c.shift;
        computeSplitLayout();
        EXPECT_EQ(layout.lowerTop, c.lowerTop) << c.rows << "/" << c.shift;
        EXPECT_EQ(layout.upperRows, c.upperRows) << c.rows << "/" << c.shift;
        EXPECT_EQ(layout.lowerRows, c.lowerRows) << c.rows << "/" << c.shift;
        EXPECT_EQ(layout.rowShift, c.keptShift) << c.rows << "/" << c.shift;
        EXPECT_LT(layout.lowerTop + layout.lowerRows, c.rows + 1); // nothing below the screen
        EXPECT_LT(layout.upperRows, layout.lowerTop); // the upper pane ends above its divider
    }
}

TEST_F(SplitLayout, VerticalDividerIsHeldInsideTheWindow) {
    struct Row {
        int cols, shift;
        int rightLeft, leftWidth, rightWidth;
    } cases[] = {
        {80, 0, 40, 39, 39},   {80, 4, 44, 43, 35}, {80, 30, 44, 43, 35},
        {50, -20, 25, 24, 24}, {1, 3, 0, 0, 0},
    };
    layout.splitMode = SplitMode::LeftRight;
    for (const Row& c : cases) {
        console.screenCols = c.cols;
        layout.colShift = c.shift;
        computeSplitLayout();
        EXPECT_EQ(layout.rightLeft, c.rightLeft) << c.cols << "/" << c.shift;
        EXPECT_EQ(layout.leftWidth, c.leftWidth) << c.cols << "/" << c.shift;
        EXPECT_EQ(layout.rightWidth, c.rightWidth) << c.cols << "/" << c.shift;
    }
}
