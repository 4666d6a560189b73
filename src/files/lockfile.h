// The lock file "ziblock": every running editor registers the full path of each file it has
// open, so that a second editor refuses to open a file the first one is editing. A platform
// lock (flock here, a named mutex on Windows) serialises the transactions.
#pragma once

// 0 when the path is already registered (another editor has it open); 1 when it is now
// registered or the lock file was not usable (the message says so).
int lockAdd(const char* path);
// 1 when entries remain (or the lock file was not usable); 0 when none remains.
int lockRemove(const char* path);
// Deletes the lock file.
void lockDeleteFile();
// "-c": deletes the whole lock file.
void lockDeleteAll();
// Shut-down: removes this editor's own entries (the paths of its open slots), leaving other
// editors' entries in place.
void removeOwnLockEntries();
// The same on the signal path (hang-up, termination): only async-signal-safe calls.
void closeHandlerCleanup();
// Path of the lock file.
const char* lockFilePath();
