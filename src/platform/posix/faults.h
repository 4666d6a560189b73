// The POSIX layer's side of the fault switch: the stdio stream whose reads and writes pass
// through the checks of platform/faults.h. Only platform/posix/*.cpp include this header.
#pragma once

#include <cstdio>

#include "platform/faults.h"

namespace plat {

// A stdio stream over an open descriptor whose reads, writes and close go through faultHit
// under path. Takes the descriptor (closed on failure). Null on failure.
FILE* faultStream(int fd, const char* path, const char* mode);
// The descriptor and name under a stream from faultStream; false for any other stream.
bool faultStreamFile(FILE* f, int& fd, const char** path);

} // namespace plat
