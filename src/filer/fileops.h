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

#include "display/messages.h"

struct FileOperation;

// The questions and notices of an operation, replaceable so that tests can answer them.
// Escape at any of them ends the whole operation.
struct FileOpPrompts {
    int (*collision)();                 // 1 overwrite all, 2 when newer, 3 skip existing,
                                        // 4 rename; -1 stops the whole operation
    int (*readOnly)();                  // 0 process, 1 don't, 2 all after, 3 none after;
                                        // -1 (Escape) stops the whole operation
    int (*error)();                     // 0 abort, 1 retry, 2 continue; -1 is abort
    bool (*newName)(std::string& name); // another name for a colliding file; false (Escape)
                                        // stops the whole operation
    bool (*notice)(const std::string& text, bool wait); // a message; wait: bell and one key,
                                                        // false when that key says stop
    void (*progress)(const std::string& path);          // the directory being processed
    // Called before every entry and between the chunks of a big file: shows how far the run
    // got when that is due, and says whether to stop (Escape or ^C pressed, or the program is
    // to end). Never asks anything.
    bool (*checkpoint)(const FileOperation& op);
};
// The filer's own questions (menus in the middle of the screen, the message line).
extern const FileOpPrompts filerFileOpPrompts;

enum class FileOpKind { Copy, Move, Delete };

// One run of copy, move or delete.
struct FileOperation {
    FileOpKind kind = FileOpKind::Copy; // which of the three operations runs
    int collisionChoice = 0;   // 0 not asked yet; 1 overwrite all, 2 when newer, 3 skip, 4 rename
    int readOnlyChoice = 0;    // 0 ask each time; 2 process all further, 1 process none
    int processed = 0;         // files copied, moved or deleted and directories made or removed
    int specialSkipped = 0;    // FIFOs, devices and sockets left alone (only a copy skips them,
                               // and a move that has to copy)
    int total = 0;             // entries the run is to visit, counted before it (0: not counted)
    int visited = 0;           // entries visited so far, done or not
    bool counting = false;     // the count before the run is under way
    int64_t fileBytesDone = 0; // of the file being copied: bytes behind the copy
    int64_t fileBytes = 0;     // and its size; 0 when no file is being copied
    bool stopped = false;      // a checkpoint stopped the run (the user, or the program's end)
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

// Counts the entries a run over names (in srcDir) will visit into op.total: every file and
// directory below them, except that a move counts a directory on the destination's file system
// as one (it is renamed whole). False when a checkpoint stopped the count (op.stopped).
bool countFileOperation(FileOperation& op, const std::string& srcDir,
                        const std::vector<std::string>& names, const std::string& destDir);

// Applies the operation to one entry of srcDir (ending in '/'), descending into directories;
// destDir (ending in '/') is empty for delete. 0 done (or skipped), -1 aborted after a
// failure, 1 stopped (at a question, or by a checkpoint: op.stopped). A stopped copy leaves no
// temporary file: what was copied stays, the file under way is not there.
int walkEntry(FileOperation& op, const std::string& srcDir, const std::string& name,
              const std::string& destDir);

// A message naming a path (and, for a failure, the reason) that fits in cols columns: when it
// would not, the path gives up part of its middle (shortenPath) so that the rest stays whole.
std::string pathMessage(MsgId id, const std::string& path, const std::string& reason, int cols);
// The text in at most cols columns: whole as long as it fits, else its start and end with
// "..." between them, two thirds of the room for the end. Cut only between characters (and
// clusters), measured with the editor's width rules (a control counts as its visible form).
std::string shortenMiddle(const std::string& text, int cols);
// A path in at most cols columns: its last component kept whole when that fits beside "...",
// the directories before it cut from their end; else as shortenMiddle.
std::string shortenPath(const std::string& path, int cols);

// The message-line text of a run in progress: "Copying 12 / 300" with the share of a big file.
std::string progressText(const FileOperation& op);
// The message after a run: how many were processed, whether it was stopped, and how many
// special files were skipped.
std::string resultText(const FileOperation& op);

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
