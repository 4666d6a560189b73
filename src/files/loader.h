// Loading a file into the current slot: status checks, encoding and line-end detection,
// building the lines, read-only detection, keyword sets, the cursor line from the history.
// The questions on the way (a recovery file to take back, a name with no file behind it) are
// reported to the caller, which asks them and loads again with the answer.
#pragma once

#include "files/encoding.h"
#include "files/recovery.h"

// In place of a line to show: the line the file history remembers.
constexpr int LineFromHistory = -1;

// Whether a name with no file behind it is reported (LoadStatus::AskNewFile) before it becomes a
// new file, or becomes one at once.
enum class NewFileQuestion { Ask, Skip };
// What to do with a recovery file of the name: not looked for, reported (LoadStatus::
// AskRecovery) when there is one to offer, or the answer to that: its text instead of the
// file's (marked modified), deleting it, or leaving it for later.
enum class RecoveryOffer { None, Offer, Recover, Delete, Leave };

enum class LoadStatus {
    Loaded,      // the file (or the recovered text) is in the slot
    NewFile,     // no file behind the name: the slot holds one empty line
    Failed,      // nothing usable was read (trouble says why); the caller frees the slot
    AskNewFile,  // no file behind the name and NewFileQuestion::Ask: nothing was done yet
    AskRecovery, // a recovery file to offer (recovery, fileChanged): nothing was done yet
};
// Why a load failed.
enum class LoadTrouble {
    None,             // a directory: refused without a word
    NotRegularFile,   // a pipe or a device, never read (a pipe would wait for a writer)
    PermissionDenied, // the file cannot be read by this user
    Unreadable,       // it cannot be opened for another reason
    ReadError,        // a read failed part-way: what was read is not the file
};
struct LoadResult {
    LoadStatus status = LoadStatus::Failed;
    LoadTrouble trouble = LoadTrouble::None;
    int lossyLines = 0;         // Loaded: lines read from bytes that cannot be restored
    bool recovered = false;     // Loaded: the text came from the recovery file
    RecoveryInfo recovery;      // AskRecovery: the recovery file found
    bool fileChanged = false;   // AskRecovery: the file was modified after it was written
};

// encoding: a FileEncoding or DetectEncoding; line: the line to show or LineFromHistory. The
// slot's pane rows place the line (the caller fits the slot to its pane before and after).
LoadResult loadFile(const char* name, int encoding, int line, NewFileQuestion question,
                    RecoveryOffer recoveryOffer = RecoveryOffer::None);
