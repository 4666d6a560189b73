// op_file_undo: the question, the fresh load through the same path as opening, and the slot's
// release when the file can no longer be read.
#include "commands/file_reload.h"

#include <string>

#include "commands/file_open.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "display/messages.h"
#include "display/panes.h"
#include "files/duplicate.h"
#include "files/loader.h"
#include "files/slots.h"
#include "commands/handlers.h"
#include "input/prompts.h"
#include "text/cursor.h"
#include "text/lines.h"

void op_file_undo() {
    drawAllPanes();
    storeCurrentLine();
    EditSlot& s = cur();
    if (!s.file.modified) return;
    ringBell();
    if (askYesNoCancel(msg(MsgAbandonEdit)) != 1) return;

    std::string name = s.file.name;
    int line = s.cursor.line, row = s.view.cursorRow;
    int encoding = s.file.encoding != s.file.loadedEncoding ? s.file.encoding : DetectEncoding;
    bool duplicate = duplicateView.active && editor.curSlot == duplicateView.duplicate;
    resetSlot();
    if (loadFileAsking(name.c_str(), encoding, 1, NewFileQuestion::Ask) != OpenOk) {
        int failed = editor.curSlot;
        releaseSlotTelling(failed);
        freeLines();
        endDuplicateViewFor(failed);
        if (layout.splitMode != SplitMode::None) {
            layout.splitMode = SplitMode::None;
            layout.paneSlot[0] = layout.paneSlot[1] = -1;
        }
        editor.curSlot = validSlot(editor.prevSlot) && editor.slots[editor.prevSlot].file.name[0]
                             ? editor.prevSlot
                             : nextOpenSlot(failed);
        editor.prevSlot = validSlot(editor.curSlot) ? nextOpenSlot(editor.curSlot) : NoSlot;
        if (validSlot(editor.curSlot)) loadLineIntoPane();
        invalidateActivePane();
        // Shown until a key: with no other file open the editor ends after this command.
        ringBell();
        showMessage(msg(MsgCannotReadAnyMore));
        waitForKey();
        return;
    }
    // The copy of the duplicate view stays read-only whatever the file allows.
    if (duplicate) s.file.readOnly = true;
    // The cursor goes back to its line, on the row it stood on.
    gotoLineKeepRow(cur(), line - row + 1);
    setPaneRow(row);
}
