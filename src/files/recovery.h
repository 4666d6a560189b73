// Recovery files: the unsaved text of every modified slot, written a few seconds after the
// user stops typing (autosave.h), and when the terminal goes away or the process is told to
// end; offered back when the file is opened again, removed by a save or a close.
//
// Where and how they are kept: the directory "recovery" in the configuration directory holds
// two files per edited path, named by a 64-bit FNV-1a hash of the full path in 16 hex digits:
//   <hash>.txt   the bytes a save of the slot would have written (its encoding, line ends
//                and byte-order mark), written through the safe writer
//   <hash>.info  a short text written after the bytes, so that its presence means they are
//                whole:
//                  zib recovery 1
//                  path=<the full path of the edited file>
//                  time=<seconds since the epoch when it was written>
//                  encoding=<the FileEncoding number> <its name>
//                  owner=<the writing editor's id (editorId, lockfile.h)>
//                the owner line is missing from the files of older editors: their owner is
//                unknown and taken as not running.
// A recovery file counts only when its info names the same path (a hash collision is a file
// that is not offered). While the editor that wrote it runs, no other editor offers, removes
// or overwrites it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// What the info file of a recovery file says.
struct RecoveryInfo {
    std::string path; // full path of the edited file
    int64_t time = 0; // seconds since the epoch when the recovery file was written
    int encoding = 0; // FileEncoding the bytes are in
    std::string owner; // id of the editor that wrote it; empty when not recorded
};

// The 16 hex digits that name the recovery files of path.
std::string recoveryKey(const std::string& path);
// The text of an info file, and back; parsing fails on anything but the format above.
std::string formatRecoveryInfo(const RecoveryInfo& info);
bool parseRecoveryInfo(const std::string& text, RecoveryInfo& info);

// The names of the two files of path inside dir.
std::string recoveryTextPath(const std::string& dir, const std::string& path);
std::string recoveryInfoPath(const std::string& dir, const std::string& path);

// Writes the recovery files of every modified slot (the current line's edits stored first)
// into the recovery directory, but for slots whose recovery files already hold their text
// (recoveryUpToDate, autosave.h). Returns how many slots were written.
int writeRecoveryFiles();
// Makes the recovery directory (and the configuration directory above it) when missing.
void makeRecoveryDirectory();
// Writes the recovery files of one edited file into dir: the bytes a save of info.path would
// write (the pieces one after another), the info file removed first and written again only
// after the whole text, both through the safe writer. False on any failure. Touches no editor
// state, so that it may run beside the editor's own work.
bool writeSlotRecovery(const std::string& dir, const RecoveryInfo& info,
                       const std::vector<std::string>& pieces);
// Finds a whole recovery file for path; fills info and the text file's name.
bool findRecovery(const std::string& path, RecoveryInfo& info, std::string& textPath);
// True when the recovery file of path was written by another editor that is still running.
bool recoveryHeldByOther(const std::string& path);
// The same for an info file already read.
bool writtenByOtherRunningEditor(const RecoveryInfo& info);
// Removes the recovery files of path.
void removeRecovery(const std::string& path);
// The recovery directory (in the configuration directory).
std::string recoveryDirectory();
