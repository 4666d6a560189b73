// POSIX replacement of a file's content: symbolic links followed with lstat/readlink, the new
// content written to a mkostemp file beside the target, fsync, then rename over the target;
// in place where the target has other hard links or its directory refuses new files. The
// backup is a hard link (or a copy) made before anything is written, so the old content stays
// under the target's name until the rename succeeds.
#include "platform/safewrite.h"
#include "platform/posix/faults.h"
#include "platform/posix/writefully.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// Everything before the last "/" of a path ("." when there is none, "/" for a name in the
// root directory).
std::string directoryOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Follows symbolic links from path to the name of the file they lead to. A link that leads
// nowhere gives the name it leads to (the file is then created there). False (errno set) on
// a loop of links or an unreadable link.
bool followLinks(const std::string& path, std::string& out) {
    std::string p = path;
    for (int hops = 0; hops < 40; hops++) {
        struct stat sb;
        if (::lstat(p.c_str(), &sb) != 0 || !S_ISLNK(sb.st_mode)) {
            out = p;
            return true;
        }
        char buf[4096];
        ssize_t n = ::readlink(p.c_str(), buf, sizeof buf - 1);
        if (n < 0) return false;
        if (size_t(n) >= sizeof buf - 1) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::string to(buf, size_t(n));
        p = to[0] == '/' ? to : directoryOf(p) + "/" + to;
    }
    errno = ELOOP;
    return false;
}

bool writeAll(int fd, const char* bytes, size_t n, const char* name = nullptr) {
    if (n > 0 && faultHit(FaultOp::Write, name)) return false;
    return writeFully(fd, bytes, n);
}

// Copies the file at from to a new file to with the given permission bits. A partial copy is
// removed.
bool copyFile(const char* from, const char* to, mode_t mode) {
    int in = ::open(from, O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    int out = ::open(to, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out < 0) {
        ::close(in);
        return false;
    }
    bool ok = true;
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(in, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ok = false;
        if (n <= 0) break;
        if (!writeAll(out, buf, size_t(n))) {
            ok = false;
            break;
        }
    }
    ::close(in);
    if (::close(out) != 0) ok = false;
    if (!ok) ::unlink(to);
    return ok;
}

// A write past the file-size limit raises SIGXFSZ, which would end the editor with the user's
// text unsaved; ignored, the write fails with EFBIG and the save reports it.
void ignoreFileSizeSignal() {
    static bool done = false;
    if (done) return;
    ::signal(SIGXFSZ, SIG_IGN);
    done = true;
}

bool fail(SafeWriter& w) {
    if (w.error == 0) w.error = errno ? errno : EIO;
    return false;
}

// Creates the temporary file beside the target: ".<name>.zib-XXXXXX", made exclusively.
int makeTempFile(const std::string& target, std::string& tempPath) {
    if (faultHit(FaultOp::Open, target.c_str())) return -1;
    std::string base = baseNameOf(target);
    if (base.size() > 200) base.resize(200); // keeps the name within the directory's limit
    tempPath = directoryOf(target) + "/." + base + ".zib-XXXXXX";
    int fd = ::mkostemp(tempPath.data(), O_CLOEXEC);
    if (fd < 0) tempPath.clear();
    return fd;
}

} // namespace

bool safeWriteBegin(SafeWriter& w, const char* path, const char* backupPath) {
    w = SafeWriter{};
    ignoreFileSizeSignal();
    errno = 0;
    if (!followLinks(path, w.targetPath)) return fail(w);

    struct stat sb;
    w.existed = ::stat(w.targetPath.c_str(), &sb) == 0;
    // Only a regular file is replaced: a directory, a device or a pipe (which would wait
    // for a reader) is refused before anything changes.
    if (w.existed && !S_ISREG(sb.st_mode)) {
        errno = S_ISDIR(sb.st_mode) ? EISDIR : EINVAL;
        return fail(w);
    }
    // A rename would leave the file's other names with the old content.
    w.inPlace = w.existed && sb.st_nlink > 1;
    std::string dir = directoryOf(w.targetPath);
    if (!w.inPlace && w.existed && ::access(dir.c_str(), W_OK | X_OK) != 0) w.inPlace = true;

    if (!w.inPlace) {
        w.fd = makeTempFile(w.targetPath, w.tempPath);
        if (w.fd < 0) {
            if (!w.existed || (errno != EACCES && errno != EPERM)) return fail(w);
            w.inPlace = true; // the directory takes no new file; the file itself may be writable
        } else if (w.existed) {
            // Owner first: changing it may clear the set-id bits that the mode then restores.
            // Best effort: a process that may not give the file away keeps at least the group.
            bool owned = ::fchown(w.fd, sb.st_uid, sb.st_gid) == 0 ||
                         ::fchown(w.fd, uid_t(-1), sb.st_gid) == 0;
            (void)owned;
            ::fchmod(w.fd, sb.st_mode & 07777);
        } else {
            mode_t mask = ::umask(0);
            ::umask(mask);
            ::fchmod(w.fd, 0666 & ~mask);
        }
    }

    if (backupPath && *backupPath && w.existed) {
        if (!faultHit(FaultOp::Unlink, backupPath)) ::unlink(backupPath);
        bool linked = !w.inPlace && ::link(w.targetPath.c_str(), backupPath) == 0;
        if (!linked) copyFile(w.targetPath.c_str(), backupPath, sb.st_mode & 0777);
    }

    if (w.inPlace) {
        if (faultHit(FaultOp::Open, w.targetPath.c_str())) return fail(w);
        // Non-blocking until it is known to be a regular file: the name may have been
        // replaced by a pipe since it was looked at.
        w.fd = ::open(w.targetPath.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
        if (w.fd < 0) return fail(w);
        if (::fstat(w.fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
            ::close(w.fd);
            w.fd = -1;
            errno = EINVAL;
            return fail(w);
        }
        ::fcntl(w.fd, F_SETFL, ::fcntl(w.fd, F_GETFL) & ~O_NONBLOCK);
    }
    return true;
}

bool safeWriteData(SafeWriter& w, const char* bytes, size_t n) {
    if (w.fd < 0 || w.error) return false;
    errno = 0;
    if (!writeAll(w.fd, bytes, n, w.targetPath.c_str())) return fail(w);
    w.writtenBytes += int64_t(n);
    return true;
}

bool safeWriteCommit(SafeWriter& w) {
    if (w.fd < 0 || w.error) {
        safeWriteAbort(w);
        return false;
    }
    errno = 0;
    bool ok = true;
    const char* name = w.targetPath.c_str();
    if (w.inPlace && (faultHit(FaultOp::Truncate, name) ||
                      (::ftruncate(w.fd, off_t(w.writtenBytes)) != 0 && errno != EINVAL)))
        ok = false;
    if (ok && (faultHit(FaultOp::Fsync, name) ||
               (::fsync(w.fd) != 0 && errno != EINVAL && errno != EROFS)))
        ok = false;
    if (!ok) fail(w);
    int fd = w.fd;
    w.fd = -1;
    int closed = ::close(fd);
    if (ok && (closed != 0 || faultHit(FaultOp::Close, name))) {
        ok = false;
        fail(w);
    }
    if (ok && !w.inPlace) {
        if (faultHit(FaultOp::Rename, name) || ::rename(w.tempPath.c_str(), name) != 0) {
            ok = false;
            fail(w);
        } else {
            w.tempPath.clear();
            // The rename itself reaches the disk with the directory.
            int d = ::open(directoryOf(w.targetPath).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (d >= 0) {
                ::fsync(d);
                ::close(d);
            }
        }
    }
    if (!ok) safeWriteAbort(w);
    return ok;
}

void safeWriteAbort(SafeWriter& w) {
    if (w.fd >= 0) {
        ::close(w.fd);
        w.fd = -1;
    }
    if (!w.tempPath.empty()) {
        ::unlink(w.tempPath.c_str());
        w.tempPath.clear();
    }
}

bool limitFileSize(int64_t bytes) {
    ignoreFileSizeSignal();
    struct rlimit lim;
    if (::getrlimit(RLIMIT_FSIZE, &lim) != 0) return false;
    lim.rlim_cur = rlim_t(bytes);
    return ::setrlimit(RLIMIT_FSIZE, &lim) == 0;
}

} // namespace plat
