// The whole editor's process state in one call: the records every subsystem keeps (open files,
// split layout, key maps and macros, search, settings, the filer) put back as they are before
// start-up.
#pragma once

// Frees every slot's lines and the undo history and resets the editor record (with what the
// last close left behind), the screen layout, the key state, the search record, the settings
// and the filer state. The terminal, the virtual screen and the option store are left as
// they are.
void resetEditorState();
