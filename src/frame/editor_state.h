// The whole editor's process state in one call: the records every subsystem keeps (open files,
// split layout, key maps and macros, search, settings, the filer, the console) put back as
// they are before start-up.
#pragma once

// Frees every slot's lines and the undo history and resets the editor record (with what the
// last close left behind), the screen layout, the key state, the search record, the settings,
// the filer state and the console record (window size, modes, virtual screen, key sequences;
// the terminal itself is not touched). The option store is left as it is.
void resetEditorState();
