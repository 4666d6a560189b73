// Taking over a changed window size: the screen is measured again and the panes, the split
// and the current line's width follow it.
#include "display/remeasure.h"

#include "config/settings.h"
#include "console/screen_size.h"
#include "console/state.h"
#include "console/vscreen.h"
#include "display/panes.h"
#include "platform/platform.h"
#include "text/cursor.h"
#include "text/lines.h"

void remeasureScreen() {
    int cols = 0, rows = 0;
    if (plat::consoleSize(cols, rows) && boundScreenSize(cols, rows) &&
        (cols != console.screenCols || rows != console.screenRows)) {
        console.screenCols = cols;
        console.screenRows = rows;
        allocScreen();
    }
    layout.defaultPaneWidth = console.screenCols - 1;
    layout.defaultPaneHeight = console.screenRows;
    // The cursor may rest on the pane's rows 1 .. console.screenRows - 2 only: the last screen row
    // is the message line.
    if (validSlot(editor.curSlot) && cur().view.cursorRow > console.screenRows - 2)
        cur().view.cursorRow = console.screenRows > 3 ? console.screenRows / 2 : 1;
    if (layout.splitMode != SplitMode::None) {
        // The divider keeps the user's position as far as the new size has room for it; the
        // cursor row then stays inside the pane that shows the current file.
        computeSplitLayout();
        if (validSlot(editor.curSlot)) setPaneRow(cur().view.cursorRow);
        invalidateActivePane();
    }
    panes.status.width = console.screenCols - 1;
    panes.secondStatus.width = console.screenCols - 1;
    panes.divider.height = console.screenRows;
    if (validSlot(editor.curSlot)) {
        // The text width of the current line follows the new pane width.
        int pos = cur().cursor.lineBuf.bytePos;
        fitSlotToPane();
        placeCursor(cur().cursor.lineBuf, Bytes(pos));
    }
}
