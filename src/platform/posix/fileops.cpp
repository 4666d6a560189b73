// The POSIX side of the filer's file operations: status by device and inode, copying a file
// through a temporary file beside the destination (holes kept, mode bits and times kept,
// flushed before the rename), copying a link as a link, renaming with or without replacing,
// and removing or making one entry. Each call passes through the fault switch and leaves its
// error number for fsLastError.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "platform/fserror.h"
#include "platform/platform.h"
#include "platform/posix/faults.h"

namespace plat {

// Records the current errno as the last error and gives false.
static bool fail() {
    os::setFsLastError(errno);
    return false;
}

static bool succeed() {
    os::setFsLastError(0);
    return true;
}

static int64_t nanos(const struct timespec& t) {
    return int64_t(t.tv_sec) * 1000000000 + int64_t(t.tv_nsec);
}

static struct timespec timespecOf(int64_t ns) {
    struct timespec t;
    t.tv_sec = time_t(ns / 1000000000);
    t.tv_nsec = long(ns % 1000000000);
    if (t.tv_nsec < 0) t.tv_nsec += 1000000000, t.tv_sec -= 1;
    return t;
}

static void fillNode(const struct stat& sb, FsNode& node) {
    node.exists = true;
    node.isDir = S_ISDIR(sb.st_mode);
    node.isLink = S_ISLNK(sb.st_mode);
    node.isRegular = S_ISREG(sb.st_mode);
    node.size = int64_t(sb.st_size);
    node.mode = uint32_t(sb.st_mode & 07777);
    node.atimeNs = nanos(sb.st_atim);
    node.mtimeNs = nanos(sb.st_mtim);
    node.device = uint64_t(sb.st_dev);
    node.inode = uint64_t(sb.st_ino);
}

bool fsNodeStat(const char* path, FsNode& node, bool follow) {
    node = FsNode{};
    struct stat sb;
    if ((follow ? ::stat(path, &sb) : ::lstat(path, &sb)) != 0) return fail();
    fillNode(sb, node);
    return succeed();
}

// A fresh name beside target for a temporary entry: same directory, a leading dot, the
// process id and a counter, so two editors never pick the same one.
static std::string tempNameBeside(const char* target, const char* kind) {
    static std::atomic<unsigned> counter{0};
    std::string t = target;
    size_t slash = t.rfind('/');
    std::string dir = slash == std::string::npos ? std::string() : t.substr(0, slash + 1);
    char tail[64];
    std::snprintf(tail, sizeof tail, ".zib-%s-%ld-%u", kind, long(::getpid()), counter++);
    return dir + tail;
}

// Writes all n bytes at offset, retrying short writes. Each write is one check of the switch.
static bool writeAllAt(int fd, const char* to, const char* p, size_t n, off_t offset) {
    while (n > 0) {
        if (faultHit(FaultOp::Write, to)) return false;
        ssize_t w = ::pwrite(fd, p, n, offset);
        if (w < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (w == 0) {
            errno = ENOSPC;
            return false;
        }
        p += w;
        n -= size_t(w);
        offset += w;
    }
    return true;
}

// What one copy works with: the two files, their names for the fault switch, the source's size,
// the chunk buffer and the caller's watch.
struct CopyJob {
    int in = -1, out = -1;
    const char* src = nullptr;
    const char* to = nullptr;
    off_t size = 0;
    std::vector<char> buf;
    const CopyWatch* watch = nullptr;
};

// Tells the watch how far the copy got, when more is to come. False (errno ECANCELED) when the
// watch stops it.
static bool watchSays(const CopyJob& job, off_t at) {
    if (!job.watch || !job.watch->chunkDone || at >= job.size) return true;
    if (job.watch->chunkDone(int64_t(at), int64_t(job.size), job.watch->context)) return true;
    errno = ECANCELED;
    return false;
}

// Copies the bytes of [from, end) of the source to the same offsets of the copy.
static bool copyRange(CopyJob& job, off_t from, off_t end) {
    int in = job.in, out = job.out;
    const char* src = job.src;
    const char* to = job.to;
    std::vector<char>& buf = job.buf;
    while (from < end) {
        size_t want = size_t(std::min<off_t>(end - from, off_t(buf.size())));
        if (faultHit(FaultOp::Read, src)) return false;
        ssize_t r = ::pread(in, buf.data(), want, from);
        if (r < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (r == 0) break; // the file became shorter meanwhile; the size is set at the end
        if (!writeAllAt(out, to, buf.data(), size_t(r), from)) return false;
        from += r;
        if (!watchSays(job, from)) return false;
    }
    return true;
}

// Copies the content of the source to the copy, leaving holes where the source has them.
static bool copyContent(CopyJob& job) {
    job.buf.resize(size_t(1) << 20);
    off_t at = 0, size = job.size;
    while (at < size) {
        off_t data = ::lseek(job.in, at, SEEK_DATA);
        if (data < 0) {
            if (errno == ENXIO) break; // only a hole is left
            // No hole information: copy the rest as it is.
            return copyRange(job, at, size);
        }
        off_t hole = ::lseek(job.in, data, SEEK_HOLE);
        if (hole < 0 || hole > size) hole = size;
        if (!copyRange(job, data, hole)) return false;
        at = hole;
    }
    return ::ftruncate(job.out, size) == 0;
}

bool fsCopyFileSafely(const char* from, const char* to, const CopyWatch* watch) {
    if (faultHit(FaultOp::Open, from)) return fail();
    int in = ::open(from, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (in < 0) return fail();
    struct stat sb;
    if (::fstat(in, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        int e = S_ISREG(sb.st_mode) ? errno : EINVAL;
        ::close(in);
        errno = e;
        return fail();
    }
    if (faultHit(FaultOp::Open, to)) {
        int e = errno;
        ::close(in);
        errno = e;
        return fail();
    }
    std::string temp;
    int out = -1;
    for (int tries = 0; out < 0 && tries < 100; tries++) {
        temp = tempNameBeside(to, "copy");
        out = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (out < 0 && errno != EEXIST) break;
    }
    if (out < 0) {
        int e = errno;
        ::close(in);
        errno = e;
        return fail();
    }
    struct timespec times[2] = {sb.st_atim, sb.st_mtim};
    CopyJob job;
    job.in = in, job.out = out, job.src = from, job.to = to, job.size = sb.st_size;
    job.watch = watch;
    bool ok = copyContent(job) && ::fchmod(out, sb.st_mode & 07777) == 0 &&
              ::futimens(out, times) == 0 && !faultHit(FaultOp::Fsync, to) && ::fsync(out) == 0;
    int e = ok ? 0 : errno;
    if (faultHit(FaultOp::Close, to)) {
        if (ok) ok = false, e = errno;
        ::close(out);
    } else if (::close(out) != 0 && ok) {
        ok = false, e = errno;
    }
    if (ok && (faultHit(FaultOp::Rename, to) || ::rename(temp.c_str(), to) != 0))
        ok = false, e = errno;
    ::close(in);
    if (!ok) {
        ::unlink(temp.c_str());
        errno = e ? e : EIO;
        return fail();
    }
    return succeed();
}

bool fsCopyLink(const char* from, const char* to) {
    if (faultHit(FaultOp::Read, from)) return fail();
    std::vector<char> target(4096);
    ssize_t n;
    for (;;) {
        n = ::readlink(from, target.data(), target.size());
        if (n < 0) return fail();
        if (size_t(n) < target.size()) break;
        target.resize(target.size() * 2);
    }
    std::string text(target.data(), size_t(n));
    if (faultHit(FaultOp::Open, to)) return fail();
    std::string temp;
    bool made = false;
    for (int tries = 0; !made && tries < 100; tries++) {
        temp = tempNameBeside(to, "link");
        made = ::symlink(text.c_str(), temp.c_str()) == 0;
        if (!made && errno != EEXIST) return fail();
    }
    if (!made) return fail();
    struct stat sb;
    if (::lstat(from, &sb) == 0) {
        struct timespec times[2] = {sb.st_atim, sb.st_mtim};
        ::utimensat(AT_FDCWD, temp.c_str(), times, AT_SYMLINK_NOFOLLOW);
    }
    if (faultHit(FaultOp::Rename, to) || ::rename(temp.c_str(), to) != 0) {
        int e = errno;
        ::unlink(temp.c_str());
        errno = e;
        return fail();
    }
    return succeed();
}

bool fsMoveEntry(const char* from, const char* to, bool replace) {
    if (faultHit(FaultOp::Rename, from, to)) return fail();
    if (replace) return ::rename(from, to) == 0 ? succeed() : fail();
    if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return succeed();
    if (errno != EINVAL && errno != ENOSYS) return fail();
    // A file system without the no-replace rename: look first (a narrow window remains).
    struct stat sb;
    if (::lstat(to, &sb) == 0) {
        errno = EEXIST;
        return fail();
    }
    return ::rename(from, to) == 0 ? succeed() : fail();
}

bool fsRemoveFile(const char* path) {
    if (faultHit(FaultOp::Unlink, path)) return fail();
    return ::unlink(path) == 0 ? succeed() : fail();
}

bool fsRemoveDirectory(const char* path) {
    if (faultHit(FaultOp::Unlink, path)) return fail();
    return ::rmdir(path) == 0 ? succeed() : fail();
}

bool fsCreateDirectory(const char* path, uint32_t mode) {
    if (faultHit(FaultOp::Open, path)) return fail();
    return ::mkdir(path, mode_t(mode & 07777)) == 0 ? succeed() : fail();
}

bool fsSetTimes(const char* path, const FsNode& from) {
    struct timespec times[2] = {timespecOf(from.atimeNs), timespecOf(from.mtimeNs)};
    return ::utimensat(AT_FDCWD, path, times, AT_SYMLINK_NOFOLLOW) == 0 ? succeed() : fail();
}

bool fsSetMode(const char* path, uint32_t mode) {
    return ::chmod(path, mode_t(mode & 07777)) == 0 ? succeed() : fail();
}

} // namespace plat
