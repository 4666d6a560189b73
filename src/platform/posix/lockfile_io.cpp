// File helpers for the lock file: checked writes and cuts on an open stream, holding back the
// close signals around a transaction, removing lines from a file on the signal path with
// async-signal-safe calls only, and the files a process keeps locked for its whole life.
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
#include "platform/posix/writefully.h"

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

// Opens the file at path and takes its lock, waiting a short, bounded time for another
// editor's transaction; the lock is worth something only on the file the name still stands
// for, so a file replaced meanwhile (by another editor's removal) is opened again. -1 when
// the file is missing, not a regular file, or stays locked.
static int openLockedSignalSafe(const char* path, struct stat& held, bool& missing) {
    missing = false;
    for (int tries = 0; tries < 60; tries++) {
        // Non-blocking: a FIFO in the lock file's place must not hold up the ending process.
        int fd = open(path, O_RDWR | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            missing = errno == ENOENT;
            return -1;
        }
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

bool removeLinesSignalSafe(const char* path, const char* const* lines, int count) {
    static char buf[1 << 16];
    static char out[1 << 16];
    static char temp[4200];
    int saved = errno;
    struct stat held;
    bool missing = false;
    int fd = openLockedSignalSafe(path, held, missing);
    if (fd < 0) {
        errno = saved;
        return missing;
    }
    bool gone = false;
    ssize_t n = 0, r;
    while (n < ssize_t(sizeof buf) && (r = read(fd, buf + n, sizeof buf - n)) != 0) {
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) {  // what was read may not be all of it: leave the file alone
            close(fd);
            errno = saved;
            return false;
        }
        n += r;
    }
    if (n >= ssize_t(sizeof buf)) {  // too large to rewrite safely here: leave it alone
        close(fd);
        errno = saved;
        return false;
    }
    ssize_t o = ssize_t(keepOtherLines(buf, size_t(n), out, lines, count));
    if (o == n) {
        gone = true;  // nothing of ours is in it
    } else if (o == 0) {
        gone = unlink(path) == 0;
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
                bool ok = writeFully(t, out, size_t(o)) && fsync(t) == 0;
                if (close(t) != 0) ok = false;
                if (ok && rename(temp, path) == 0) gone = true;
                else unlink(temp);
            }
        }
    }
    close(fd);
    errno = saved;
    return gone;
}

// ---- Held files ------------------------------------------------------------------------------

bool heldFileOpen(const char* path, HeldFile& h) {
    if (h.fd >= 0) return true;
    if (faultHit(FaultOp::Open, path)) return false;
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        errno = EINVAL;
        return false;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int e = errno;
        close(fd);
        errno = e;
        return false;
    }
    h.fd = fd;
    h.path = path;
    return true;
}

bool heldFileWrite(HeldFile& h, const char* bytes, size_t n) {
    if (h.fd < 0) return false;
    if (faultHit(FaultOp::Write, h.path.c_str())) return false;
    size_t done = 0;
    while (done < n) {
        ssize_t w = pwrite(h.fd, bytes + done, n - done, off_t(done));
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            if (w == 0) errno = EIO;
            return false;
        }
        done += size_t(w);
    }
    return ftruncate(h.fd, off_t(n)) == 0;
}

void heldFileRemove(HeldFile& h, const char* dir) {
    if (h.fd < 0) return;
    int saved = errno;
    // Deleted while still locked, so no other process finds it unlocked and takes it for a
    // dead holder's file meanwhile.
    unlink(h.path.c_str());
    close(h.fd);
    h.fd = -1;
    if (dir) rmdir(dir);  // fails, as it should, while other files are in it
    errno = saved;
}

bool fileLockHeld(const char* path) {
    int saved = errno;
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW);
    bool held = false;
    if (fd >= 0) {
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
            // A lock belongs to the open file description: this one conflicts with the
            // holder's even when the holder is this very process.
            if (flock(fd, LOCK_SH | LOCK_NB) != 0) held = errno == EWOULDBLOCK;
            else flock(fd, LOCK_UN);
        }
        close(fd);
    }
    errno = saved;
    return held;
}

long processId() { return long(getpid()); }

}  // namespace plat
