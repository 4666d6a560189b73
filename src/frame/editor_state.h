// The whole editor's process state in one call: the records every subsystem keeps (open files,
// undo and yank stacks, split layout and panes, message line, key maps and macros, search,
// settings, history, the filer, the console) put back as they are before start-up.
#pragma once

// Waits for a recovery write under way, frees every slot's lines, and resets every record: the
// editor record (with what the last close left behind), the line side tables, the undo and
// yank stacks, the duplicate view, the screen layout, the pane table, the message line, the
// key state, the settings and the compiled filer masks, the history lists, the rc reader, the
// filer state, the search record and the compiled-expression cache, the block clipboard and
// the console record (window size, modes, virtual screen, key sequences; the terminal itself is
// not touched). Left as they are: the option store, which start-up fills once, and the lock
// state, whose entries stand for files on disk (removeOwnLockEntries lets go of them).
void resetEditorState();
