// resetEditorState: the one place that knows every record of process state.
#include "frame/editor_state.h"

#include "config/settings.h"
#include "console/keyinput.h"
#include "console/output.h"
#include "console/state.h"
#include "display/panes.h"
#include "filer/window.h"
#include "files/autosave.h"
#include "files/duplicate.h"
#include "files/slots.h"
#include "input/keymap.h"
#include "search/state.h"
#include "text/editing.h"
#include "text/lines.h"

void resetEditorState() {
    autosaveReset();
    editor.reset();
    clearUndo();
    duplicateView.reset();
    layout.reset();
    keys.reset();
    settings.reset();
    filerState.reset();
    search.reset();
    console.reset();
    keyInput.reset();
    terminalOutput.reset();
}
