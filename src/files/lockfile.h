// The lock file "ziblock": every running editor registers the full path of each file it has
// open, so that a second editor refuses to open a file the first one is editing. A platform
// lock (flock here, a named mutex on Windows; the system lets go of it when a process dies)
// serialises the transactions. Each editor remembers which entries it wrote itself, so that
// closing, quitting and the hang-up path remove only those and leave other editors' entries.
#pragma once

// 0 when the path is already registered (another editor has it open); 1 when it is now
// registered or the lock file was not usable (the message says so).
int lockAdd(const char* path);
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
