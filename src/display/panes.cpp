// The pane table, drawPane, the standing panes and the split layout with its two commands.
#include "display/panes.h"

#include <algorithm>
#include <cstring>

#include "config/settings.h"
#include "console/state.h"
#include "console/text_rules.h"
#include "console/vscreen.h"
#include "display/columns.h"
#include "display/messages.h"
#include "display/render.h"
#include "display/status.h"
#include "text/cursor.h"
#include "text/lines.h"
#include "text/metrics.h"

ScreenLayout layout;

PaneTable panes;

// A full table (PaneCapacity entries) or a pane already present leaves the table unchanged,
// without any error.
void registerPane(Pane* pane) {
    if (panes.count >= PaneCapacity) return;
    for (int i = 0; i < panes.count; i++)
        if (panes.registered[i] == pane) return;
    panes.registered[panes.count++] = pane;
}

void removePane(Pane* pane) {
    for (int i = 0; i < panes.count; i++) {
        if (panes.registered[i] != pane) continue;
        // Shifts the later entries down by one so the drawing order of the rest is kept; for the
        // last entry the byte count is zero.
        memmove(&panes.registered[i], &panes.registered[i + 1],
                (panes.count - i - 1) * sizeof(Pane*));
        panes.count--;
        return;
    }
}

int paneCount() {
    return panes.count;
}

// Each row's spans are made visible, cut to the columns left in the pane and written left to
// right, then the row is blanked to the pane's width; a row whose producer returns false is not
// touched at all.
void drawPane(Pane* pane) {
    if (!pane->produceRow) return;
    SpanList spans;
    for (int row = 0; row < pane->height; row++) {
        spans.clear();
        if (!pane->produceRow(pane->userData, row, pane->width, pane->height, spans)) continue;
        int used = 0;
        uint16_t lastAttr = 0;
        for (const DisplaySpan& span : spans) {
            std::string shown = visibleText(span.text);
            // Example: pane width 10, 7 columns used, a span 5 columns wide gives w = 3, and
            // putColumns writes exactly 3 columns (a wide character that does not fit becomes a
            // blank).
            int w = std::min(textWidth(shown.c_str(), currentWidthRules()).n, pane->width - used);
            // Only a pane of zero or negative width can give a negative count here.
            if (w < 0) w = 0;
            setAttribute(span.attr);
            setWritePos(pane->x + used, pane->y + row);
            putColumns(shown.c_str(), Columns(w));
            used += w;
            lastAttr = span.attr;
        }
        // The padding takes the last span's attribute so a coloured bar reaches the pane's right
        // edge; a row with no spans is padded with attribute 0.
        if (used < pane->width) {
            setAttribute(lastAttr);
            setWritePos(pane->x + used, pane->y + row);
            putColumns("", Columns(pane->width - used));
        }
        // Attribute 0 is restored after every row so later writes do not inherit a pane's colour.
        setAttribute(0);
    }
}

void drawAllPanes() {
    for (int i = 0; i < panes.count; i++)
        drawPane(panes.registered[i]);
}

// ---- Standing panes --------------------------------------------------------------------------

static bool statusRow(void*, int, int width, int, SpanList& spans) {
    // While the filer runs, the status line is a fixed key list whose initial letters are bold,
    // each combined with the status-bar colour.
    if (layout.filerRunning) {
        static const struct {
            const char* text;
            uint16_t attr;
        } keys[] = {{" ", 0},     {"F", AttrBold}, {"ile  ", 0},   {"D", AttrBold},
                    {"rive  ", 0}, {"M", AttrBold}, {"ask  ", 0},  {"P", AttrBold},
                    {"ath  ", 0}, {"S", AttrBold}, {"ort  ", 0},  {"W", AttrBold},
                    {"indow  ", 0}, {"A", AttrBold}, {"ll  ", 0}};
        for (auto& k : keys) spans.push_back({uint16_t(k.attr | settings.col_statusbar), k.text});
        return true;
    }
    // In a split the status line is built inside a SlotScope of the upper or left pane's slot, not
    // for whatever slot is current.
    if (layout.splitMode != SplitMode::None && validSlot(layout.paneSlot[0])) {
        SlotScope scope(layout.paneSlot[0]);
        buildStatusLine(Columns(width), spans);
        return !spans.empty();
    }
    buildStatusLine(Columns(width), spans);
    return !spans.empty();
}

static bool secondStatusRow(void*, int, int, int, SpanList& spans) {
    if (layout.splitMode == SplitMode::None || layout.filerRunning || !validSlot(layout.paneSlot[1]))
        return false;
    // drawPane reads x, y and width after this call returns, so the position set here already
    // applies to the row being drawn: above the right pane in a left-right split, or on row
    // lowerTop across the screen in an upper-lower split.
    if (layout.splitMode == SplitMode::LeftRight) {
        panes.secondStatus.x = layout.rightLeft;
        panes.secondStatus.y = 0;
        panes.secondStatus.width = layout.rightWidth + 1;
    } else {
        panes.secondStatus.x = 0;
        panes.secondStatus.y = layout.lowerTop;
        panes.secondStatus.width = console.screenCols;
    }
    SlotScope scope(layout.paneSlot[1]);
    // Built for the width the pane has just taken, not the one it was called with.
    buildStatusLine(Columns(panes.secondStatus.width), spans);
    return !spans.empty();
}

// One "|" per row, for all screenRows rows; its column is set by computeSplitLayout.
static bool dividerRow(void*, int, int, int, SpanList& spans) {
    if (layout.splitMode != SplitMode::LeftRight || layout.filerRunning) return false;
    spans.push_back({0, "|"});
    return true;
}

void initPanes() {
    layout.defaultPaneWidth = console.screenCols - 1;
    layout.defaultPaneHeight = console.screenRows;
    // Dropping all registrations here leaves the Pane records themselves unchanged.
    panes.count = 0;
}

void createStandingPanes() {
    panes.status = Pane{0, 0, layout.defaultPaneWidth, 1, nullptr, statusRow};
    // Its starting row is only a placeholder, since secondStatusRow rewrites the position on every
    // draw.
    panes.secondStatus =
        Pane{0, console.screenRows / 2, layout.defaultPaneWidth, 1, nullptr, secondStatusRow};
    panes.divider = Pane{0, 0, 1, console.screenRows, nullptr, dividerRow};
    // The registration order is the drawing order: status, second status, divider.
    registerPane(&panes.status);
    registerPane(&panes.secondStatus);
    registerPane(&panes.divider);
}

// ---- Split layout ----------------------------------------------------------------------------


// A divider shift held to what the screen has room for: each pane has `natural` rows or
// columns without a shift, and neither may shrink below `least` (or below what the screen
// allows at all). A window made smaller thus never leaves a pane reaching past the screen.
static int clampShift(int shift, int natural, int least) {
    // Example: natural 11, least 5 gives room 6, so a shift of 9 becomes 6 and -8 becomes -6; a
    // least above natural is cut to natural, leaving room 0 and no shift at all.
    least = std::max(0, std::min(least, natural));
    int room = std::max(0, natural - least);  // how far the divider may move either way
    return std::clamp(shift, -room, room);
}

void computeSplitLayout() {
    // The upper or left pane shows the current slot and the other pane the previous slot.
    layout.paneSlot[0] = editor.curSlot;
    layout.paneSlot[1] = editor.prevSlot;
    if (layout.splitMode == SplitMode::UpperLower) {
        // Example with 25 rows and shift 0: natural 11, lowerTop 12, upperRows 11 (rows 1..11),
        // lowerRows 11 (rows 13..23), and row 24 stays the message line; at the largest shift of
        // 6, lowerTop is 18 and the lower pane has 5 rows.
        layout.rowShift = clampShift(layout.rowShift, console.screenRows / 2 - 1, MinSplitRows);
        layout.lowerTop = console.screenRows / 2 + layout.rowShift;
        layout.upperRows = std::max(0, layout.lowerTop - 1);
        layout.lowerRows = std::max(0, console.screenRows / 2 - layout.rowShift - 1);
    } else if (layout.splitMode == SplitMode::LeftRight) {
        // Example with 80 columns: natural 39 and least 35 leave room 4; with shift 0, rightLeft
        // is 40, leftWidth and rightWidth are 39, and the divider sits in column 39.
        layout.colShift = clampShift(layout.colShift, console.screenCols / 2 - 1, MinSplitCols);
        layout.rightLeft = layout.colShift + console.screenCols / 2;
        layout.leftWidth = std::max(0, layout.rightLeft - 1);
        layout.rightWidth = std::max(0, console.screenCols / 2 - layout.colShift - 1);
        panes.divider.x = layout.rightLeft - 1;
    }
    // The other pane's slot keeps its cursor row within its pane.
    if (validSlot(editor.prevSlot) && editor.prevSlot != layout.paneSlot[0]) {
        SlotScope scope(editor.prevSlot);
        // Example: with 25 rows, a cursor row past 11 would fall outside a half-screen pane and is
        // moved to row 6.
        if (layout.splitMode == SplitMode::UpperLower && cur().view.cursorRow > console.screenRows / 2 - 1)
            cur().view.cursorRow = console.screenRows / 4;
        setPaneRow(cur().view.cursorRow);
    }
    if (layout.splitMode == SplitMode::UpperLower && validSlot(editor.curSlot) &&
        cur().view.cursorRow > console.screenRows / 2 - 1)
        cur().view.cursorRow = console.screenRows / 4;
}

// Marks the whole virtual screen for repaint and sets its region to the pane showing the current
// slot: mode 0 unsplit, 1 for upper-lower, 2 for left-right.
void invalidateActivePane() {
    VirtualScreen& v = console.vs;
    v.regionWhole = true;
    if (layout.splitMode == SplitMode::None) {
        v.regionMode = v.regionTop = v.regionLeft = v.regionRows = v.regionCols = 0;
    } else if (layout.splitMode == SplitMode::UpperLower) {
        v.regionMode = 1;
        v.regionLeft = 0;
        v.regionCols = console.screenCols;
        if (layout.paneSlot[0] == editor.curSlot) {
            v.regionTop = 1;
            v.regionRows = layout.upperRows;
        } else {
            // upperRows + 2 equals lowerTop + 1, the lower pane's first text row; the region then
            // runs to the screen's end.
            v.regionTop = layout.upperRows + 2;
            v.regionRows = console.screenRows;
        }
    } else {
        v.regionMode = 2;
        v.regionTop = 1;
        v.regionRows = console.screenRows;
        if (layout.paneSlot[0] == editor.curSlot) {
            v.regionLeft = 0;
            v.regionCols = layout.leftWidth;
        } else {
            // The right pane's region starts at column leftWidth, the divider's own column.
            v.regionLeft = layout.leftWidth;
            v.regionCols = console.screenCols;
        }
    }
}

int slotPaneRows() {
    // paneSlot[1] is tested first, so a slot shown in both panes is measured as the lower pane.
    if (layout.splitMode == SplitMode::UpperLower)
        return layout.paneSlot[1] == editor.curSlot ? layout.lowerRows : layout.upperRows;
    return console.screenRows - 1;
}

int slotPaneTop() {
    if (layout.splitMode == SplitMode::UpperLower && layout.paneSlot[1] == editor.curSlot) return layout.lowerTop + 1;
    return 1;
}

int slotPaneLeft() {
    if (layout.splitMode == SplitMode::LeftRight && layout.paneSlot[1] == editor.curSlot) return layout.rightLeft;
    return 0;
}

int slotPaneWidth() {
    if (layout.splitMode == SplitMode::LeftRight)
        return layout.paneSlot[1] == editor.curSlot ? layout.rightWidth : layout.leftWidth;
    return console.screenCols - 1;
}

int slotTextWidth() {
    int width = slotPaneWidth() - settings.gutterWidth();
    // Held to at least 1 column even when the line-number gutter takes the whole pane.
    return width < 1 ? 1 : width;
}

void fitSlotToPane() {
    if (!validSlot(editor.curSlot)) return;
    cur().cursor.lineBuf.width = slotTextWidth();
    cur().cursor.lineBuf.rules = currentWidthRules();
    cur().view.paneRows = slotPaneRows();
}

void fitPaneRows() {
    if (!validSlot(editor.curSlot)) return;
    cur().cursor.lineBuf.rules = currentWidthRules();
    cur().view.paneRows = slotPaneRows();
}

void setPaneRow(int r) {
    fitPaneRows();
    setRow(cur(), r);
}

void loadLineIntoPane() {
    fitSlotToPane();
    loadCurrentLine();
}

void afterLayoutChange() {
    if (validSlot(editor.curSlot)) {
        // Storing before the reload keeps the line's text, which the reload would otherwise
        // replace with the stored line.
        storeCurrentLine();  // the text typed on the line so far
        loadLineIntoPane();
        setPaneRow(cur().view.cursorRow);
    }
    invalidateActivePane();
    clearMessage();
    // The last row is blanked here too, because clearMessage does nothing before the first message
    // has been shown.
    setWritePos(0, console.screenRows - 1);
    clearToEnd(0);
}

