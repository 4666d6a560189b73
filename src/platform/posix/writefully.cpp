/*
 * Calls write(2) until every byte is taken, retrying after EINTR and after short writes, waiting
 * in poll(2) on EAGAIN only under WhenFull::Wait, and reporting a write that takes nothing as EIO.
 */
#include "platform/posix/writefully.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace plat {

bool writeFully(int fd, const char* bytes, size_t n, WhenFull whenFull) {
    while (n > 0) {
        ssize_t done = ::write(fd, bytes, n);
        if (done < 0) {
            if (errno == EINTR) continue;
            if (whenFull == WhenFull::Wait && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                // Waits with no time-out for the descriptor to become writable, then tries the
                // write again.
                struct pollfd p = {fd, POLLOUT, 0};
                ::poll(&p, 1, -1);
                continue;
            }
            return false;
        }
        if (done == 0) {
            errno = EIO;
            return false;
        }
        bytes += done;
        n -= size_t(done);
    }
    return true;
}

} // namespace plat
