// The POSIX layer's side of the fault switch: the check each covered file-system call makes
// before it runs, and the stdio stream whose reads and writes pass through those checks.
// Only platform/posix/*.cpp include this header.
#pragma once

#include <cstdio>

namespace plat {

// The kinds of call a fault rule can name.
enum class FaultOp { Open, Read, Write, Fsync, Rename, Unlink, Truncate, Close, Count };

// True while a fault plan is set; read on every covered call, so it stays a plain flag.
extern bool faultPlanActive;

// The slow path of faultHit: counts the call against the plan's rules and, when one fires,
// sets errno and returns true.
bool faultCheck(FaultOp op, const char* path, const char* otherPath);

// True (with errno set) when the plan makes this call fail; the caller then returns its failure
// without making the call. path is the file's name; otherPath the second name of a rename.
inline bool faultHit(FaultOp op, const char* path, const char* otherPath = nullptr) {
    return faultPlanActive && faultCheck(op, path, otherPath);
}

// A stdio stream over an open descriptor whose reads, writes and close go through faultHit
// under path. Takes the descriptor (closed on failure). Null on failure.
FILE* faultStream(int fd, const char* path, const char* mode);
// The descriptor and name under a stream from faultStream; false for any other stream.
bool faultStreamFile(FILE* f, int& fd, const char** path);

} // namespace plat
