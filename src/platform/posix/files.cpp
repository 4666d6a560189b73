// POSIX files, directories, processes, locks and environment: the plat:: functions the
// editor uses for everything on disk, over stat/opendir/mkdir/rename/fopen, getcwd and
// /proc/self/exe, system(3) and flock(2).
#include "platform/platform.h"
#include "platform/posix/faults.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace plat {

// ---- Files and directories -------------------------------------------------------------------

// The status record of a stat result.
static bool fileStatOf(int result, const struct stat& sb, FileStat& st) {
    st = FileStat{};
    if (result != 0) return false;
    st.exists = true;
    st.isDir = S_ISDIR(sb.st_mode);
    st.isRegular = S_ISREG(sb.st_mode);
    st.size = int64_t(sb.st_size);
    st.mtime = int64_t(sb.st_mtime);
    st.ctime = int64_t(sb.st_ctime);
    st.mode = uint32_t(sb.st_mode & 07777);
    return true;
}

bool fsStat(const char* path, FileStat& st) {
    struct stat sb;
    int result = ::stat(path, &sb);
    return fileStatOf(result, sb, st);
}

bool fsLinkStat(const char* path, FileStat& st) {
    struct stat sb;
    int result = ::lstat(path, &sb);
    return fileStatOf(result, sb, st);
}

bool fsAccess(const char* path, int mode) {
    int how = F_OK;
    if (mode & 2) how |= W_OK;
    if (mode & 4) how |= R_OK;
    return ::access(path, how) == 0;
}

bool fsListDir(const char* dir, std::vector<std::string>& names, std::vector<int8_t>* kinds) {
    names.clear();
    if (kinds) kinds->clear();
    DIR* d = ::opendir(dir);
    if (!d) return false;
    bool sawParent = false;
    while (struct dirent* e = ::readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0) continue;
        if (std::strcmp(e->d_name, "..") == 0) sawParent = true;
        names.emplace_back(e->d_name);
        if (kinds) kinds->push_back(e->d_type == DT_DIR ? 1 : e->d_type == DT_UNKNOWN ? -1 : 0);
    }
    ::closedir(d);
    // Some file systems do not report ".."; the listing promises it as the way up.
    if (!sawParent) {
        names.insert(names.begin(), "..");
        if (kinds) kinds->insert(kinds->begin(), 1);
    }
    return true;
}

bool fsMakeDir(const char* path) {
    return ::mkdir(path, 0777) == 0;
}
bool fsRemoveDir(const char* path) {
    return ::rmdir(path) == 0;
}
// unlink rather than remove(3): removing a file must never take an empty directory with it.
bool fsRemove(const char* path) {
    if (faultHit(FaultOp::Unlink, path)) return false;
    return ::unlink(path) == 0;
}
// Unlike Win32, rename(2) replaces an existing target.
bool fsRename(const char* from, const char* to) {
    if (faultHit(FaultOp::Rename, from, to)) return false;
    return ::rename(from, to) == 0;
}

// The open(2) flags of a fopen mode ("r", "w", "a", each with an optional "+" and "b").
static bool openFlags(const char* mode, int& flags) {
    bool plus = std::strchr(mode, '+') != nullptr;
    switch (mode[0]) {
    case 'r': flags = plus ? O_RDWR : O_RDONLY; return true;
    case 'w': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC; return true;
    case 'a': flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND; return true;
    default: return false;
    }
}

FILE* fsOpen(const char* path, const char* mode) {
    int flags = 0;
    if (std::strlen(mode) > 3 || !openFlags(mode, flags)) {
        errno = EINVAL;
        return nullptr;
    }
    if (faultHit(FaultOp::Open, path)) return nullptr;
    // Non-blocking, so that a FIFO does not wait here for its other end; close-on-exec keeps
    // open files out of the shell commands the editor starts. A FIFO or a device is refused
    // before anything is read from or written to it.
    int fd = ::open(path, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat sb;
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        int err = S_ISDIR(sb.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        errno = err;
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (faultPlanActive) return faultStream(fd, path, mode);
    FILE* f = ::fdopen(fd, mode);
    if (!f) ::close(fd);
    return f;
}

std::string currentDirectory() {
    std::string buf(PATH_MAX, '\0');
    while (!::getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return "";
        buf.resize(buf.size() * 2);
    }
    buf.resize(std::strlen(buf.c_str()));
    return buf;
}

bool changeDirectory(const char* path) {
    return ::chdir(path) == 0;
}

std::string userProfileDirectory() {
    const char* home = std::getenv("HOME");
    if (home && *home) return home;
    if (struct passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "";
}

std::string programDirectory() {
    std::string buf(PATH_MAX, '\0');
    ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
    if (n <= 0 || size_t(n) >= buf.size()) return "";
    buf.resize(size_t(n));
    size_t slash = buf.rfind('/');
    if (slash == std::string::npos) return "";
    return slash == 0 ? "/" : buf.substr(0, slash);
}

bool envGet(const char* name, std::string& value) {
    const char* v = std::getenv(name);
    if (!v) return false;
    value = v;
    return true;
}

// ---- Processes and locks ---------------------------------------------------------------------

int runShell(const char* command) {
    if (!command) return -1;
    // system(3) runs /bin/sh -c command and waits for it.
    int status = std::system(command);
    if (status == -1) return -1;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}

bool lockTry(const char* path, NamedLock& lock) {
    if (lock.fd >= 0) return true; // this lock is already held
    lock.busy = false;
    // The lock file itself carries the lock, and a holder may delete it when it leaves it
    // empty: a lock won on a name that meanwhile names another file (or none) is worthless,
    // so it is taken again on the file the name now stands for.
    for (int tries = 0; tries < 8; tries++) {
        if (faultHit(FaultOp::Open, path)) return false;
        // Non-blocking: a FIFO in the lock file's place must not stop the editor.
        int fd = ::open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
        if (fd < 0) return false;
        struct stat held, named;
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            errno = EINVAL;
            return false;
        }
        // A lock belongs to the open file description, so two opens in one process conflict
        // just as two processes do.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            lock.busy = true;
            return false;
        }
        if (::stat(path, &named) == 0 && held.st_ino == named.st_ino &&
            held.st_dev == named.st_dev) {
            lock.fd = fd;
            return true;
        }
        ::close(fd);
    }
    lock.busy = true;
    return false;
}

void lockRelease(NamedLock& lock) {
    if (lock.fd < 0) return;
    ::flock(lock.fd, LOCK_UN);
    ::close(lock.fd);
    lock.fd = -1;
}

} // namespace plat
