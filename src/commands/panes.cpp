// The pane commands: splitting the screen between the current and the previous file, and
// moving the divider between the two panes.
#include "display/panes.h"
#include "commands/handlers.h"
#include "display/messages.h"
#include "display/render.h"
#include "input/command_codes.h"
#include "input/keymap.h"
#include "input/readcommand.h"
#include "text/lines.h"

void op_file_split() {
    if (!validSlot(prevSlot)) return;
    splitMode = (splitMode + 1) % 3;
    if (splitMode == 0)
        paneSlot[0] = paneSlot[1] = -1;
    else
        computeSplitLayout();
    afterLayoutChange();
}

void op_file_splitmove() {
    if (splitMode == 0) return;
    int savedRow = rowShift, savedCol = colShift;
    int saved[6] = {lowerTop, upperRows, lowerRows, rightLeft, leftWidth, rightWidth};
    showMessage(msg(MsgMovePosition));
    for (;;) {
        int code = readCommand(MapSys);
        bool moved = false;
        if (splitMode == 1 && code == SysCmd::op_SysCursorup && upperRows > MinSplitRows) {
            rowShift--, lowerTop--, lowerRows++, upperRows--;
            moved = true;
        } else if (splitMode == 1 && code == SysCmd::op_SysCursordown && lowerRows > MinSplitRows) {
            rowShift++, lowerTop++, lowerRows--, upperRows++;
            moved = true;
        } else if (splitMode == 2 && code == SysCmd::op_SysCursorleft && leftWidth > MinSplitCols) {
            colShift--, rightLeft--, leftWidth--, rightWidth++;
            dividerPane.x = rightLeft - 1;
            moved = true;
        } else if (splitMode == 2 && code == SysCmd::op_SysCursorright &&
                   rightWidth > MinSplitCols) {
            colShift++, rightLeft++, leftWidth++, rightWidth--;
            dividerPane.x = rightLeft - 1;
            moved = true;
        } else if (code == SysCmd::op_SysEscape) {
            rowShift = savedRow, colShift = savedCol;
            lowerTop = saved[0], upperRows = saved[1], lowerRows = saved[2];
            rightLeft = saved[3], leftWidth = saved[4], rightWidth = saved[5];
            dividerPane.x = rightLeft - 1;
            redrawSlots();
            drawAllPanes();
            break;
        } else if (code == SysCmd::op_SysReturn) {
            break;
        }
        if (moved) {
            redrawSlots();
            drawAllPanes();
        }
        invalidateActivePane();
    }
    afterLayoutChange();
}
