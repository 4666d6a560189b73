// The lock file "ziblock": every running editor registers the full path of each file it has
// open, so that a second editor refuses to open a file the first one is editing. A platform
// lock (flock here, a named mutex on Windows; the system lets go of it when a process dies)
// serialises the transactions. Each editor remembers which entries it wrote itself, so that
// closing, quitting and the hang-up path remove only those and leave other editors' entries.
//
// Telling a live editor from a dead one: from its first transaction on, each editor keeps a
// file of its own, "ziblock.d/<editor id>" beside the lock file, locked for as long as it runs
// (plat::heldFileOpen; the system lets go of the lock when the process dies, even by SIGKILL)
// and listing the paths it registered, one per line, kept in step with its entries under the
// transaction (added there before the entry, taken out after it). A registered path that only
// dead editors' files list is taken over by the next editor that opens it; the first
// transaction also sweeps dead editors' entries out of the lock file and deletes their files.
// An entry no editor's file lists (an older editor's, or one written by hand) still blocks,
// and only "-c" clears it. The lock file itself keeps its format, one full path per line.
#pragma once

#include <string>

#include "platform/platform.h"
#include "text/lines.h"

// What went wrong with the lock file in a transaction: it is locked by another editor (the
// transaction was skipped), or it could not be opened, read or written.
enum class LockTrouble { None, Locked, UnableToOpen };
// Entries one editor can have registered at once.
constexpr int LockOwnCapacity = 4 * SlotCount;

// What this editor knows of the lock file: one record for the whole program, in static memory
// so that the signal path can read it at any moment. resetEditorState leaves it alone: its
// entries and its file stand for files on disk, which only a transaction may change.
struct LockState {
    char lockPath[2100] = {}; // the lock file's path, as lockFilePath last made it
    // The entries this editor wrote and has not removed. Plain arrays, filled before the count
    // grows, so that the signal path can read them at any moment.
    char ownPaths[LockOwnCapacity][FileNameSize] = {};
    bool ownStale[LockOwnCapacity] = {}; // its file was closed, but the entry could not be removed
    volatile int ownCount = 0;
    // This editor's file in ziblock.d: held from the first transaction until every entry of
    // this editor is gone (shut-down, the signal path).
    char editorsDir[2100] = {};
    plat::HeldFile ownFile;
    bool sweptOnce = false; // the first transaction's sweep has run
    char id[48] = {};       // editorId, made at its first call
    LockTrouble trouble = LockTrouble::None; // the last failed transaction's, until taken

    // Lets go of this editor's entries and its file as at shut-down (removeOwnLockEntries) and
    // forgets the last failure; the id stays for the whole run.
    void reset();
};
extern LockState lockState;
// The trouble of the last transaction that failed since the last call, and None from then on;
// the caller tells the user. A failed transaction changes nothing in the file and does not
// stop what it was part of (a file opens unregistered).
LockTrouble takeLockTrouble();

// What lockAdd did with a path.
enum class LockAdd {
    Registered,      // registered now, or the lock file was not usable (takeLockTrouble says so)
    TookOver,        // registered by editors that are all dead: this one took the entry over
    Refused,         // registered by a running editor (this one too): another has it open
    RefusedUnlisted, // registered, but no editor's file lists it: only "-c" clears it
};
// Whether the path may be opened: lockAdd registered it or took it over.
inline bool lockGranted(LockAdd a) { return a == LockAdd::Registered || a == LockAdd::TookOver; }
LockAdd lockAdd(const char* path);
// Removes this editor's entry for the path; the lock file is deleted when no entry is left.
// 1 when entries remain (or the lock file was not usable, or the entry was not this
// editor's, which leaves the file untouched); 0 when none remains.
int lockRemove(const char* path);
// "-c": deletes the whole lock file, every editor's entries with it.
void lockDeleteAll();
// Shut-down: removes this editor's own entries, leaving other editors' entries in place.
void removeOwnLockEntries();
// The same on the signal path (hang-up, termination): only async-signal-safe calls.
void closeHandlerCleanup();
// Path of the lock file.
const char* lockFilePath();
// Number of entries this editor has registered and not yet removed (tests).
int ownLockEntryCount();
// This editor's id, "<process id>-<start time>": the name of its file in ziblock.d and the
// owner its recovery files record. The same for the whole run.
const char* editorId();
// Whether the editor with this id is running: its file in ziblock.d is locked. False for an
// empty or malformed id.
bool editorAlive(const std::string& id);
// The directory of the editors' files (in the configuration directory).
std::string editorFilesDirectory();
