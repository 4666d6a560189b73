// Panes and the split layout: every screen rectangle that is not a file's text (status lines,
// the divider, the message line, menus, input boxes, filer windows) is a Pane that produces
// coloured runs of text per row; drawPane renders them into the virtual screen. Also the
// split mode, the sizes of the two text panes and the commands that change them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// One coloured run of UTF-8 text.
struct DisplaySpan {
    uint16_t attr = 0; // attribute word (colour, reverse, underline, bold)
    std::string text;
};
using SpanList = std::vector<DisplaySpan>;

struct Pane {
    int x = 0, y = 0;          // left column, top row
    int width = 0, height = 0; // columns (at most 2048), rows
    void* userData = nullptr;  // handed unchanged to produceRow
    // Fills the spans of one row (index within the pane); false leaves the row as it was.
    bool (*produceRow)(void* userData, int row, int width, int height, SpanList& spans) = nullptr;
};

constexpr int PaneCapacity = 16;

// The panes drawAllPanes draws, and the standing ones: one record for the whole program.
struct PaneTable {
    Pane* registered[PaneCapacity] = {}; // in drawing order, the first `count` used
    int count = 0;
    Pane status, secondStatus, divider; // the standing panes: status, second status, divider

    void reset() { *this = PaneTable{}; }
};
extern PaneTable panes;

void registerPane(Pane* pane);
void removePane(Pane* pane);
void drawPane(Pane* pane);
// Draws every registered pane in table order.
void drawAllPanes();
// Number of registered panes (tests).
int paneCount();

// ---- Split layout ----------------------------------------------------------------------------

// How the screen is divided between panes; the split key goes through them in this order.
enum class SplitMode : uint8_t {
    None,        // one pane
    UpperLower,  // an upper and a lower pane
    LeftRight,   // a left and a right pane
};

// The screen's division between the panes: which slots are shown, and where the divider is.
struct ScreenLayout {
    SplitMode splitMode = SplitMode::None;  // how the screen is split
    int paneSlot[2] = {-1, -1}; // slot shown in the upper/left and the lower/right pane; -1 unsplit
    int rowShift = 0;           // the horizontal divider's offset from the middle, in rows
    int colShift = 0;           // the vertical divider's offset from the middle, in columns
    int lowerTop = 0;           // screen row of the lower pane's status line (horizontal split)
    int upperRows = 0;          // text rows of the upper pane
    int lowerRows = 0;          // text rows of the lower pane
    int rightLeft = 0;          // screen column where the right pane begins (vertical split)
    int leftWidth = 0;          // text columns of the left pane
    int rightWidth = 0;         // text columns of the right pane
    int defaultPaneWidth = 79;  // width of the standing panes: the screen's columns - 1
    int defaultPaneHeight = 25; // height of the divider: the screen's rows
    bool filerRunning = false;  // the filer runs: the status pane shows the filer's key line

    // Back to one unsplit pane with no divider shift (tests start from here).
    void reset() { *this = ScreenLayout{}; }
};
extern ScreenLayout layout;

void initPanes();
void createStandingPanes();
void computeSplitLayout();
// Reloads the current line with the width of its pane, re-places the cursor row and repaints.
void afterLayoutChange();
// The divider move stops when the pane that would shrink has this many text rows or columns.
constexpr int MinSplitRows = 5;
constexpr int MinSplitCols = 35;
void invalidateActivePane();

// Text rows and columns of the pane that shows the current slot, and where they start.
int slotPaneRows();
int slotPaneTop();   // screen row of the first text row
int slotPaneLeft();  // screen column of the first text column
int slotPaneWidth(); // text columns before the line-number column is taken off
// Text columns of the pane showing the current slot (minus 6 with line numbers).
int slotTextWidth();
// Gives the current slot the size of the pane that shows it (the line buffer's width and the
// pane's rows) and the width rules of the settings and its tab stop, which the text core's
// cursor and scrolling work with.
void fitSlotToPane();
// Loads the current line into the line buffer after fitting the slot to its pane.
void loadLineIntoPane();
// Gives the current slot its pane's rows and width rules (the line buffer's width stays as
// loaded).
void fitPaneRows();
// setRow with the rows of the pane as it is laid out now.
void setPaneRow(int r);
