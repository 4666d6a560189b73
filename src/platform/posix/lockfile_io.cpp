// File helpers for the lock file: checked writes and cuts on an open stream, holding back the
// close signals around a transaction, and removing lines from a file on the signal path with
// async-signal-safe calls only.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linefilter.h"
#include "platform/platform.h"
#include "platform/posix/faults.h"

namespace plat {

// The descriptor under a stream and the name the fault checks see (null when unknown).
static int streamFd(FILE* f, const char** name) {
    int fd = -1;
    *name = nullptr;
    if (faultStreamFile(f, fd, name)) return fd;
    return fileno(f);
}

bool fsTruncate(FILE* f, int64_t length) {
    if (fflush(f) != 0) return false;
    const char* name;
    int fd = streamFd(f, &name);
    if (fd < 0 || faultHit(FaultOp::Truncate, name)) return false;
    return ftruncate(fd, off_t(length)) == 0;
}

bool fsWriteAt(FILE* f, int64_t offset, const char* bytes, size_t n) {
    if (fflush(f) != 0) return false;
    const char* name;
    int fd = streamFd(f, &name);
    if (fd < 0) return false;
    if (n > 0 && faultHit(FaultOp::Write, name)) return false;
    while (n > 0) {
        ssize_t done = pwrite(fd, bytes, n, off_t(offset));
        if (done < 0 && errno == EINTR) continue;
        if (done <= 0) {
            if (done == 0) errno = EIO;
            return false;
        }
        bytes += done;
        n -= size_t(done);
        offset += done;
    }
    return true;
}

// ---- Close signals ---------------------------------------------------------------------------

static int holdDepth = 0;     // nesting of holdCloseSignals
static sigset_t maskBefore;   // the signal mask the outermost hold found

void holdCloseSignals() {
    if (holdDepth++ > 0) return;
    sigset_t block;
    sigemptyset(&block);
    sigaddset(&block, SIGHUP);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGALRM);  // the close signals' time-out ends the process like them
    sigprocmask(SIG_BLOCK, &block, &maskBefore);
}

void releaseCloseSignals() {
    if (holdDepth == 0 || --holdDepth > 0) return;
    // A signal that arrived meanwhile is delivered here, with the transaction complete.
    sigprocmask(SIG_SETMASK, &maskBefore, nullptr);
}

// ---- Signal path -----------------------------------------------------------------------------

// Writes all n bytes; false on any failure.
static bool writeAllSignalSafe(int fd, const char* p, ssize_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, size_t(n));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        n -= w;
    }
    return true;
}

// Opens the file at path and takes its lock, waiting a short, bounded time for another
// editor's transaction; the lock is worth something only on the file the name still stands
// for, so a file replaced meanwhile (by another editor's removal) is opened again. -1 when
// the file is missing, not a regular file, or stays locked.
static int openLockedSignalSafe(const char* path, struct stat& held) {
    for (int tries = 0; tries < 60; tries++) {
        // Non-blocking: a FIFO in the lock file's place must not hold up the ending process.
        int fd = open(path, O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) return -1;
        if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            close(fd);
            return -1;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
            struct stat named;
            if (stat(path, &named) == 0 && held.st_ino == named.st_ino &&
                held.st_dev == named.st_dev)
                return fd;
            close(fd);
            continue;  // replaced meanwhile: take the new file
        }
        close(fd);
        struct timespec pause = {0, 5 * 1000 * 1000};
        nanosleep(&pause, nullptr);
    }
    return -1;
}

void removeLinesSignalSafe(const char* path, const char* const* lines, int count) {
    static char buf[1 << 16];
    static char out[1 << 16];
    static char temp[4200];
    int saved = errno;
    struct stat held;
    int fd = openLockedSignalSafe(path, held);
    if (fd < 0) {
        errno = saved;
        return;
    }
    ssize_t n = 0, r;
    while (n < ssize_t(sizeof buf) && (r = read(fd, buf + n, sizeof buf - n)) != 0) {
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {  // what was read may not be all of it: leave the file alone
            close(fd);
            errno = saved;
            return;
        }
        n += r;
    }
    if (n >= ssize_t(sizeof buf)) {  // too large to rewrite safely here: leave it alone
        close(fd);
        errno = saved;
        return;
    }
    ssize_t o = ssize_t(keepOtherLines(buf, size_t(n), out, lines, count));
    if (o == n) {
        // Nothing of ours is in it.
    } else if (o == 0) {
        unlink(path);
    } else {
        // The kept lines go to a new file that replaces the old one only when it was written
        // whole: a full disk leaves the old file, other editors' entries and all.
        size_t pl = strlen(path);
        static const char suffix[] = ".zib-closing";
        if (pl + sizeof suffix < sizeof temp) {
            memcpy(temp, path, pl);
            memcpy(temp + pl, suffix, sizeof suffix);
            int t = open(temp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW,
                         held.st_mode & 0777);
            if (t >= 0) {
                bool ok = writeAllSignalSafe(t, out, o) && fsync(t) == 0;
                if (close(t) != 0) ok = false;
                if (!ok || rename(temp, path) != 0) unlink(temp);
            }
        }
    }
    close(fd);
    errno = saved;
}

}  // namespace plat
