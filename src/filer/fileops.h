// The filer's file operations: copy, move and delete over the marked entries (or the entry
// under the cursor) with a walk that descends into directories, the questions they ask on the
// way (an existing destination, a read-only file, a failure), rename and make-directory.
// Nothing is destroyed that the user did not choose: a copy replaces its destination only once
// it is whole, the walk never follows a symbolic link and sees every entry whatever the
// display filters hide, files open in the editor are left alone, and an entry onto itself or
// a directory into itself is refused before anything is done.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The questions and notices of an operation, replaceable so that tests can answer them.
struct FileOpPrompts {
    int (*collision)();                 // 1 overwrite all, 2 when newer, 3 skip existing,
                                        // 4 rename; -1 stops the whole operation
    int (*readOnly)();                  // 0 process, 1 don't, 2 all after, 3 none after;
                                        // -1 (Escape) counts as don't
    int (*error)();                     // 0 abort, 1 retry, 2 continue; -1 is abort
    bool (*newName)(std::string& name); // another name for a colliding file; false cancels
    void (*notice)(const std::string& text, bool wait); // a message; wait: bell and one key
    void (*progress)(const std::string& path);          // the directory being processed
};
// The filer's own questions (menus in the middle of the screen, the message line).
extern const FileOpPrompts filerFileOpPrompts;

enum class FileOpKind { Copy, Move, Delete };

// One run of copy, move or delete.
struct FileOperation {
    FileOpKind kind = FileOpKind::Copy; // which of the three operations runs
    int collisionChoice = 0; // 0 not asked yet; 1 overwrite all, 2 when newer, 3 skip, 4 rename
    int readOnlyChoice = 0;  // 0 ask each time; 2 process all further, 1 process none
    int processed = 0;       // files copied, moved or deleted and directories made or removed
    std::vector<std::pair<uint64_t, uint64_t>> openFiles; // device and inode of each file open
                                                          // in an edit slot
};

// Starts an operation: the choices cleared, the count at 0, the open files noted.
FileOperation beginFileOperation(FileOpKind kind);

// Looks at the entries (names in srcDir) before anything is done: copying or moving an entry
// onto itself or a directory into itself is refused. Empty when the run may go ahead,
// otherwise the message to show.
std::string checkFileOperation(const FileOperation& op, const std::string& srcDir,
                               const std::vector<std::string>& names, const std::string& destDir);

// Applies the operation to one entry of srcDir (ending in '/'), descending into directories;
// destDir (ending in '/') is empty for delete. 0 done (or skipped), -1 aborted after a
// failure, 1 stopped at a question.
int walkEntry(FileOperation& op, const std::string& srcDir, const std::string& name,
              const std::string& destDir);

// Renames dir + name to newText (taken in dir when relative); never replaces an existing
// entry and never renames a file open in the editor. Empty on success, else the message;
// newName receives the new entry's name (its last component).
std::string renameEntryIn(const FileOperation& op, const std::string& dir, const std::string& name,
                          const std::string& newText, std::string& newName);

// The file menu's entries, on the current filer window. width is the filer's input width.
// Copy, move and delete show their result message; rename and make-directory give true when
// the window was reloaded.
void filerCopy(int width);
void filerMove(int width);
void filerDelete();
bool filerRename(int width);
bool filerMakeDirectory(int width);
