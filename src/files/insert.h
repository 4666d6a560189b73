// Inserting another file's text before the current line (op_file_insert): the name prompt, the
// filer for masks and directories, and the insertion itself, which reads the file with the
// reader (its own encoding detected and converted) and adds exactly its lines.
#pragma once

// Inserts the file's lines before the current line of the current slot. The line being edited
// is stored first; the cursor ends on the first inserted line. The inserted lines take the
// slot's line end. Returns true when the file was read whole (an empty file inserts nothing);
// on failure the text is left as it was, and the bell, the reason and a key wait have been
// given. Lossy lines are marked and reported as loading reports them.
bool insertFileAtCursor(const char* name);
