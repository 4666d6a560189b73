// Inserting another file's text before the current line (op_file_insert): the insertion itself,
// which reads the file with the reader (its own encoding detected and converted) and adds
// exactly its lines.
#pragma once

// Why an insertion failed.
enum class InsertTrouble {
    None,
    NoSuchFile,       // nothing behind the name
    PermissionDenied, // the file cannot be read by this user
    Unreadable,       // not a regular file, it cannot be opened, or a read failed
};
struct InsertResult {
    InsertTrouble trouble = InsertTrouble::None; // None when the file was read whole
    int lossyLines = 0; // lines read from bytes that cannot be restored (marked LineLossy)
    bool opened = false; // the file was opened and read (read whole or not)
};

// Inserts the file's lines before the current line of the current slot. The line being edited
// is stored first; the cursor ends on the first inserted line. The inserted lines take the
// slot's line end. An empty file inserts nothing; on failure the text is left as it was. The
// caller fits the slot to its pane afterwards (the line-number column may have grown).
InsertResult insertFileAtCursor(const char* name);
