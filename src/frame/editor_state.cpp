// resetEditorState: the one place that knows every record of process state.
#include "frame/editor_state.h"

#include "commands/blocks.h"
#include "config/history.h"
#include "config/masks.h"
#include "config/options.h"
#include "config/settings.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "console/state.h"
#include "display/messages.h"
#include "display/panes.h"
#include "filer/window.h"
#include "files/autosave.h"
#include "files/duplicate.h"
#include "files/slots.h"
#include "input/keymap.h"
#include "search/match.h"
#include "search/state.h"
#include "text/editing.h"
#include "text/lines.h"
#include "text/yank.h"

void resetEditorState() {
    autosave.reset(); // first: a write under way reads the slots
    editor.reset();
    lineTables.reset(); // after the slots' arenas are released
    undo.reset();
    yank.reset();
    duplicateView.reset();
    layout.reset();
    panes.reset();
    messageLine.reset();
    keys.reset();
    settings.reset();
    maskFilter.reset();
    history.reset();
    rcRead.reset();
    filerState.reset();
    search.reset();
    regexCache.reset();
    blockClipboard.reset();
    console.reset();
    keyInput.reset();
    terminalOutput.reset();
}
