// The fault switch's check, for the platform implementations: each covered file-system call
// asks faultHit before it runs. Only src/platform/ includes this header.
#pragma once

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

} // namespace plat
