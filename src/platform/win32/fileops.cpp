// The Win32 side of the filer's file operations: status by volume serial and file index,
// copying a file through a temporary file beside the destination (attributes and times kept,
// flushed before the rename), copying a symbolic link as a link, renaming with or without
// replacing, and removing or making one entry. Each call passes through the fault switch and
// leaves a C runtime error number for fsLastError.
#include "platform/faults.h"
#include "platform/fserror.h"
#include "platform/platform.h"
#include "platform/win32/wide.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace plat {

// Records the current errno as the last error and gives false.
static bool fail() {
    os::setFsLastError(errno ? errno : EIO);
    return false;
}

static bool failSystem() {
    failWin32();
    return fail();
}

static bool succeed() {
    os::setFsLastError(0);
    return true;
}

constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool fsNodeStat(const char* path, FsNode& node, bool follow) {
    node = FsNode{};
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (follow ? 0 : FILE_FLAG_OPEN_REPARSE_POINT);
    HANDLE h = CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr,
                           OPEN_EXISTING, flags, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failSystem();
    BY_HANDLE_FILE_INFORMATION info;
    bool ok = GetFileInformationByHandle(h, &info);
    DWORD type = GetFileType(h);
    CloseHandle(h);
    if (!ok) return failSystem();
    bool reparse = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
    node.exists = true;
    node.isLink = !follow && reparse;
    node.isDir = !node.isLink && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    node.isRegular = !node.isLink && !node.isDir && type == FILE_TYPE_DISK;
    node.size = node.isDir ? 0 : int64_t((uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    node.mode = 0444 | ((info.dwFileAttributes & FILE_ATTRIBUTE_READONLY) ? 0 : 0222) |
                (node.isDir ? 0111 : 0);
    node.atimeNs = nanosOfFileTime(info.ftLastAccessTime);
    node.mtimeNs = nanosOfFileTime(info.ftLastWriteTime);
    node.device = info.dwVolumeSerialNumber;
    node.inode = (uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return succeed();
}

// A fresh name beside target for a temporary entry: same directory, a leading dot, the
// process id and a counter, so two editors never pick the same one.
static std::string tempNameBeside(const char* target, const char* kind) {
    static unsigned counter = 0;
    std::string t = target;
    size_t slash = t.find_last_of("/\\:");
    std::string dir = slash == std::string::npos ? std::string() : t.substr(0, slash + 1);
    char tail[64];
    std::snprintf(tail, sizeof tail, ".zib-%s-%lu-%u", kind, GetCurrentProcessId(), counter++);
    return dir + tail;
}

// Copies the content of in (size bytes) to out, each read and write one check of the switch;
// the watch hears of each chunk while more is to come and may stop the copy (ECANCELED).
static bool copyContent(HANDLE in, HANDLE out, const char* src, const char* to, int64_t size,
                        const CopyWatch* watch) {
    std::vector<char> buf(size_t(1) << 20);
    int64_t done = 0;
    for (;;) {
        if (faultHit(FaultOp::Read, src)) return false;
        DWORD got = 0;
        if (!ReadFile(in, buf.data(), DWORD(buf.size()), &got, nullptr)) return failWin32();
        if (got == 0) return true;
        for (DWORD at = 0; at < got;) {
            if (faultHit(FaultOp::Write, to)) return false;
            DWORD done = 0;
            if (!WriteFile(out, buf.data() + at, got - at, &done, nullptr)) return failWin32();
            if (done == 0) {
                errno = ENOSPC;
                return false;
            }
            at += done;
        }
        done += got;
        if (watch && watch->chunkDone && done < size &&
            !watch->chunkDone(done, size, watch->context)) {
            errno = ECANCELED;
            return false;
        }
    }
}

bool fsCopyFileSafely(const char* from, const char* to, const CopyWatch* watch) {
    if (faultHit(FaultOp::Open, from)) return fail();
    HANDLE in =
        CreateFileW(widePath(from).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (in == INVALID_HANDLE_VALUE) return failSystem();
    BY_HANDLE_FILE_INFORMATION info;
    if (GetFileType(in) != FILE_TYPE_DISK || !GetFileInformationByHandle(in, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
        CloseHandle(in);
        errno = EINVAL;
        return fail();
    }
    if (faultHit(FaultOp::Open, to)) {
        int e = errno;
        CloseHandle(in);
        errno = e;
        return fail();
    }
    std::string temp;
    HANDLE out = INVALID_HANDLE_VALUE;
    for (int tries = 0; out == INVALID_HANDLE_VALUE && tries < 100; tries++) {
        temp = tempNameBeside(to, "copy");
        out = CreateFileW(widePath(temp.c_str()).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
        if (out == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) break;
    }
    if (out == INVALID_HANDLE_VALUE) {
        failWin32();
        int e = errno;
        CloseHandle(in);
        errno = e;
        return fail();
    }
    int64_t size = int64_t((uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow);
    bool ok = copyContent(in, out, from, to, size, watch);
    if (ok && !SetFileTime(out, nullptr, &info.ftLastAccessTime, &info.ftLastWriteTime))
        ok = failWin32();
    if (ok && faultHit(FaultOp::Fsync, to))
        ok = false;
    else if (ok && !FlushFileBuffers(out))
        ok = failWin32();
    int e = ok ? 0 : errno;
    bool closed = CloseHandle(out);
    if (ok && (faultHit(FaultOp::Close, to) || !closed)) {
        if (!closed) failWin32();
        ok = false, e = errno;
    }
    std::wstring wtemp = widePath(temp.c_str());
    // The attributes last: a read-only copy could not have been written.
    if (ok)
        SetFileAttributesW(wtemp.c_str(), info.dwFileAttributes & ~DWORD(FILE_ATTRIBUTE_NORMAL));
    if (ok && faultHit(FaultOp::Rename, to)) {
        ok = false, e = errno;
    } else if (ok && !MoveFileExW(wtemp.c_str(), widePath(to).c_str(),
                                  MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        failWin32();
        ok = false, e = errno;
    }
    CloseHandle(in);
    if (!ok) {
        SetFileAttributesW(wtemp.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(wtemp.c_str());
        errno = e ? e : EIO;
        return fail();
    }
    return succeed();
}

bool fsCopyLink(const char* from, const char* to) {
    if (faultHit(FaultOp::Read, from)) return fail();
    // The link's target as the system resolves it; a link is made again to the same place.
    std::wstring wfrom = widePath(from);
    HANDLE h = CreateFileW(wfrom.c_str(), 0, ShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failSystem();
    wchar_t buf[4096];
    DWORD n = GetFinalPathNameByHandleW(h, buf, 4096, FILE_NAME_NORMALIZED);
    BY_HANDLE_FILE_INFORMATION info{};
    GetFileInformationByHandle(h, &info);
    CloseHandle(h);
    if (n == 0 || n >= 4096) return failSystem();
    if (faultHit(FaultOp::Open, to)) return fail();
    std::string temp = tempNameBeside(to, "link");
    std::wstring wtemp = widePath(temp.c_str());
    DWORD flags =
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? SYMBOLIC_LINK_FLAG_DIRECTORY : 0;
    if (!CreateSymbolicLinkW(wtemp.c_str(), buf,
                             flags | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        return failSystem();
    bool refused = faultHit(FaultOp::Rename, to);
    if (refused || !MoveFileExW(wtemp.c_str(), widePath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) {
        if (!refused) failWin32();
        int e = errno;
        DeleteFileW(wtemp.c_str());
        errno = e;
        return fail();
    }
    return succeed();
}

bool fsMoveEntry(const char* from, const char* to, bool replace) {
    if (faultHit(FaultOp::Rename, from, to)) return fail();
    // Without MOVEFILE_COPY_ALLOWED a move to another volume fails as "not the same device".
    DWORD flags = replace ? MOVEFILE_REPLACE_EXISTING : 0;
    return MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), flags) ? succeed()
                                                                            : failSystem();
}

bool fsRemoveFile(const char* path) {
    if (faultHit(FaultOp::Unlink, path)) return fail();
    std::wstring w = widePath(path);
    // A directory symbolic link is removed as a directory; never what it leads to.
    DWORD attrs = GetFileAttributesW(w.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_REPARSE_POINT) &&
        (attrs & FILE_ATTRIBUTE_DIRECTORY))
        return RemoveDirectoryW(w.c_str()) ? succeed() : failSystem();
    return DeleteFileW(w.c_str()) ? succeed() : failSystem();
}

bool fsRemoveDirectory(const char* path) {
    if (faultHit(FaultOp::Unlink, path)) return fail();
    return RemoveDirectoryW(widePath(path).c_str()) ? succeed() : failSystem();
}

bool fsCreateDirectory(const char* path, uint32_t) {
    if (faultHit(FaultOp::Open, path)) return fail();
    return CreateDirectoryW(widePath(path).c_str(), nullptr) ? succeed() : failSystem();
}

bool fsSetTimes(const char* path, const FsNode& from) {
    HANDLE h =
        CreateFileW(widePath(path).c_str(), FILE_WRITE_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) return failSystem();
    FILETIME at = fileTimeOfNanos(from.atimeNs), mt = fileTimeOfNanos(from.mtimeNs);
    bool ok = SetFileTime(h, nullptr, &at, &mt);
    if (!ok) failWin32();
    CloseHandle(h);
    return ok ? succeed() : fail();
}

// Only the write bits mean something here: without them the entry becomes read-only.
bool fsSetMode(const char* path, uint32_t mode) {
    std::wstring w = widePath(path);
    DWORD attrs = GetFileAttributesW(w.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES) return failSystem();
    DWORD want =
        (mode & 0222) ? attrs & ~DWORD(FILE_ATTRIBUTE_READONLY) : attrs | FILE_ATTRIBUTE_READONLY;
    return SetFileAttributesW(w.c_str(), want) ? succeed() : failSystem();
}

} // namespace plat
