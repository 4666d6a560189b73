// The one write(2) loop of the POSIX layer: files, the terminal and the signal paths write
// through it. Only platform/posix/*.cpp include this header.
#pragma once

#include <cstddef>

namespace plat {

// What writeFully does when a non-blocking descriptor cannot take more now (EAGAIN).
enum class WhenFull {
    Fail, // the write fails with EAGAIN
    Wait, // poll(2) until the descriptor takes more (the terminal)
};

// Writes all n bytes to fd, going on after EINTR and short writes. Only async-signal-safe
// calls, so signal handlers use it too. False when a write fails, with errno set (EIO when
// write takes nothing).
bool writeFully(int fd, const char* bytes, size_t n, WhenFull whenFull = WhenFull::Fail);

} // namespace plat
