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

// Does nothing unless a previous slot is valid, so a split always has a second file to show.
void op_file_split() {
    if (!validSlot(editor.prevSlot)) return;
    // None, then upper and lower, then left and right, then None again.
    layout.splitMode = SplitMode((int(layout.splitMode) + 1) % 3);
    // Leaving the split clears both pane slots to -1; entering either split mode computes its
    // geometry instead.
    if (layout.splitMode == SplitMode::None)
        layout.paneSlot[0] = layout.paneSlot[1] = -1;
    else
        computeSplitLayout();
    afterLayoutChange();
}

void op_file_splitmove() {
    if (layout.splitMode == SplitMode::None) return;
    // These eight values are saved so that Escape can undo every move made in the loop.
    int savedRow = layout.rowShift, savedCol = layout.colShift;
    int saved[6] = {layout.lowerTop,  layout.upperRows, layout.lowerRows,
                    layout.rightLeft, layout.leftWidth, layout.rightWidth};
    showMessage(msg(MsgMovePosition));
    for (;;) {
        // A resize is taken before the key is examined; anything that is not a run command becomes
        // CommandNone, matches no branch and only leads to the next read.
        Command command = readCommand(MapSys);
        if (command.kind == Command::Resize) takeResize();
        int code = command.kind == Command::Run ? command.index : CommandNone;
        bool moved = false;
        // Each step moves the divider one row and keeps the total: upperRows 10 and lowerRows 12
        // become 9 and 13. A step is refused when the shrinking pane has no more than
        // MinSplitRows.
        if (layout.splitMode == SplitMode::UpperLower && code == SysCmd::op_SysCursorup &&
            layout.upperRows > MinSplitRows) {
            layout.rowShift--, layout.lowerTop--, layout.lowerRows++, layout.upperRows--;
            moved = true;
        } else if (layout.splitMode == SplitMode::UpperLower && code == SysCmd::op_SysCursordown &&
                   layout.lowerRows > MinSplitRows) {
            layout.rowShift++, layout.lowerTop++, layout.lowerRows--, layout.upperRows++;
            moved = true;
        } else if (layout.splitMode == SplitMode::LeftRight && code == SysCmd::op_SysCursorleft &&
                   layout.leftWidth > MinSplitCols) {
            layout.colShift--, layout.rightLeft--, layout.leftWidth--, layout.rightWidth++;
            // The divider is drawn in the column just left of the right pane.
            panes.divider.x = layout.rightLeft - 1;
            moved = true;
        } else if (layout.splitMode == SplitMode::LeftRight && code == SysCmd::op_SysCursorright &&
                   layout.rightWidth > MinSplitCols) {
            layout.colShift++, layout.rightLeft++, layout.leftWidth++, layout.rightWidth--;
            panes.divider.x = layout.rightLeft - 1;
            moved = true;
        } else if (code == SysCmd::op_SysEscape) {
            // Escape puts back all saved values and redraws before leaving the loop.
            layout.rowShift = savedRow, layout.colShift = savedCol;
            layout.lowerTop = saved[0], layout.upperRows = saved[1], layout.lowerRows = saved[2];
            layout.rightLeft = saved[3], layout.leftWidth = saved[4], layout.rightWidth = saved[5];
            panes.divider.x = layout.rightLeft - 1;
            redrawSlots();
            drawAllPanes();
            break;
        } else if (code == SysCmd::op_SysReturn) {
            // Return keeps the divider where the moves left it.
            break;
        }
        if (moved) {
            redrawSlots();
            drawAllPanes();
        }
        // This runs after every key, whether or not the divider moved.
        invalidateActivePane();
    }
    // This is reached after both Return and Escape.
    afterLayoutChange();
}
