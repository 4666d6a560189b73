// Replacing a file's content so that a failure never destroys it. The new content goes to a
// temporary file created beside the target, is flushed to disk and then renamed over the
// target, which keeps its permission bits (and its owner where the process may set it). A
// symbolic link is followed: the file it names is replaced and the link stays a link. Where
// a rename would cut a file off from its other names (hard links) or the directory cannot
// take a new file, the target is written in place instead, every write checked. Only a
// regular file is replaced: a directory, a pipe or a device in the target's place is refused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace plat {

// One replacement under way.
struct SafeWriter {
    int fd = -1;              // the file being written; -1 when none is open
    bool inPlace = false;     // writing over the target itself rather than a temporary file
    bool existed = false;     // the target existed when the replacement began
    std::string targetPath;   // the file being replaced, symbolic links followed
    std::string tempPath;     // the temporary file beside it; empty when writing in place
    int64_t writtenBytes = 0; // bytes written so far
    int error = 0;            // the system's error number of the first failure; 0 while all is well
};

// Begins replacing the file at path (created when missing). When backupPath is not empty and
// the target exists, its present content is first kept under backupPath, replacing what was
// there: as a second name of the same file when the target will be renamed over, else as a
// copy; a failed backup does not stop the save. Returns false (with w.error set) when no file
// to write could be had; then nothing but the backup has changed.
bool safeWriteBegin(SafeWriter& w, const char* path, const char* backupPath);
// Writes the next bytes of the new content, retrying short writes. False on failure.
bool safeWriteData(SafeWriter& w, const char* bytes, size_t n);
// Flushes the new content to disk, closes it and puts it in the target's place. On failure
// the temporary file is removed and the target keeps its old content (unless it was being
// written in place). False on failure.
bool safeWriteCommit(SafeWriter& w);
// Gives up: closes and removes the temporary file; the target keeps its old content (unless
// it was being written in place).
void safeWriteAbort(SafeWriter& w);

// Lowers the size of the largest file this process may write (false on Win32, which has no
// such limit). Writes past it then fail with an error that the writer reports, rather than
// ending the process. Tests use it to make a save fail part-way.
bool limitFileSize(int64_t bytes);

} // namespace plat
