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
    uint16_t attr = 0;   // attribute word (colour, reverse, underline, bold)
    std::string text;
};
using SpanList = std::vector<DisplaySpan>;

struct Pane {
    int x = 0, y = 0;           // left column, top row
    int width = 0, height = 0;  // columns (at most 2048), rows
    void* userData = nullptr;   // handed unchanged to produceRow
    // Fills the spans of one row (index within the pane); false leaves the row as it was.
    bool (*produceRow)(void* userData, int row, int width, int height, SpanList& spans) = nullptr;
};

constexpr int PaneCapacity = 16;

void registerPane(Pane* pane);
void removePane(Pane* pane);
void drawPane(Pane* pane);
// Draws every registered pane in table order.
void drawAllPanes();
// Number of registered panes (tests).
int paneCount();

// ---- Split layout ----------------------------------------------------------------------------

extern int splitMode;    // 0 not split; 1 upper and lower pane; 2 left and right pane
extern int paneSlot[2];  // slot shown in the upper/left and the lower/right pane; -1 unsplit
extern int rowShift, colShift;  // the divider's offset from the middle
extern int lowerTop, upperRows, lowerRows;     // horizontal split geometry
extern int rightLeft, leftWidth, rightWidth;   // vertical split geometry
extern int defaultPaneWidth, defaultPaneHeight;

// The standing panes: status, second status, divider.
extern Pane statusPane, secondStatusPane, dividerPane;
// Set while the filer runs: the status pane shows the filer's key line.
extern bool filerRunning;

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
int slotPaneTop();      // screen row of the first text row
int slotPaneLeft();     // screen column of the first text column
int slotPaneWidth();    // text columns before the line-number column is taken off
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
