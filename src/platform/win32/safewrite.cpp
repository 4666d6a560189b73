// Win32 replacement of a file's content: the new content goes to a temporary file created
// beside the target (CREATE_NEW, a fresh name), is flushed with FlushFileBuffers and then put
// in the target's place with ReplaceFileW, which keeps the target's attributes, security and
// creation time; MoveFileExW (replacing, write-through) where ReplaceFileW cannot, and for a
// target that did not exist. A file with other hard links, or in a directory that takes no
// new file, is written in place. A symbolic link is followed to the file it names.
//
// The record's descriptor field carries the file's handle (handles fit in 32 bits).
#include "platform/safewrite.h"
#include "platform/faults.h"
#include "platform/win32/wide.h"

#include <cerrno>
#include <cstdio>

namespace plat {

namespace {

HANDLE handleOf(const SafeWriter& w) {
    return reinterpret_cast<HANDLE>(intptr_t(w.fd));
}

int fdOf(HANDLE h) {
    return int(reinterpret_cast<intptr_t>(h));
}

// Everything before the last separator of a path ("." when there is none).
std::string directoryOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\");
    if (slash == std::string::npos)
        return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
    if (slash == 0 || (slash == 2 && path[1] == ':')) return path.substr(0, slash + 1);
    return path.substr(0, slash);
}

std::string baseNameOf(const std::string& path) {
    size_t slash = path.find_last_of("/\\:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joinPath(const std::string& dir, const std::string& name) {
    if (dir.empty() || dir.back() == '/' || dir.back() == '\\' || dir.back() == ':')
        return dir + name;
    return dir + "/" + name;
}

bool fail(SafeWriter& w) {
    if (w.error == 0) w.error = errno ? errno : EIO;
    return false;
}

// The name of the file a path leads to when it is a symbolic link; the path itself otherwise.
std::string followLinks(const std::string& path) {
    std::wstring wpath = widePath(path.c_str());
    DWORD attrs = GetFileAttributesW(wpath.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_REPARSE_POINT)) return path;
    HANDLE h = CreateFileW(wpath.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return path;
    wchar_t buf[4096];
    DWORD n = GetFinalPathNameByHandleW(h, buf, 4096, FILE_NAME_NORMALIZED);
    CloseHandle(h);
    if (n == 0 || n >= 4096) return path;
    return editorPathOf(std::wstring(buf, n));
}

bool writeAll(HANDLE h, const char* bytes, size_t n, const char* name) {
    if (n > 0 && faultHit(FaultOp::Write, name)) return false;
    while (n > 0) {
        DWORD chunk = n > 0x40000000 ? 0x40000000 : DWORD(n), done = 0;
        if (!WriteFile(h, bytes, chunk, &done, nullptr)) return failWin32();
        if (done == 0) {
            errno = EIO;
            return false;
        }
        bytes += done;
        n -= done;
    }
    return true;
}

// Creates the temporary file beside the target: ".<name>.zib-<number>", made exclusively.
HANDLE makeTempFile(const std::string& target, std::string& tempPath) {
    if (faultHit(FaultOp::Open, target.c_str())) return INVALID_HANDLE_VALUE;
    static unsigned counter = 0;
    std::string base = baseNameOf(target);
    if (base.size() > 200) base.resize(200); // keeps the name within the directory's limit
    for (int tries = 0; tries < 100; tries++) {
        char tail[48];
        std::snprintf(tail, sizeof tail, ".zib-%lu-%u", GetCurrentProcessId(), counter++);
        tempPath = joinPath(directoryOf(target), "." + base + tail);
        HANDLE h = CreateFileW(widePath(tempPath.c_str()).c_str(), GENERIC_WRITE, 0, nullptr,
                               CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        if (GetLastError() != ERROR_FILE_EXISTS) break;
    }
    failWin32();
    tempPath.clear();
    return INVALID_HANDLE_VALUE;
}

} // namespace

bool safeWriteBegin(SafeWriter& w, const char* path, const char* backupPath) {
    w = SafeWriter{};
    errno = 0;
    w.targetPath = followLinks(path);
    std::wstring target = widePath(w.targetPath.c_str());

    BY_HANDLE_FILE_INFORMATION info{};
    HANDLE probe =
        CreateFileW(target.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe != INVALID_HANDLE_VALUE) {
        w.existed = true;
        bool disk = GetFileType(probe) == FILE_TYPE_DISK;
        bool haveInfo = GetFileInformationByHandle(probe, &info);
        CloseHandle(probe);
        // Only a regular file is replaced: a directory or a device is refused before anything
        // changes.
        if (haveInfo && (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
            errno = EISDIR;
            return fail(w);
        }
        if (!disk || !haveInfo) {
            errno = EINVAL;
            return fail(w);
        }
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        failWin32();
        return fail(w);
    }
    // A rename would leave the file's other names with the old content.
    w.inPlace = w.existed && info.nNumberOfLinks > 1;

    HANDLE h = INVALID_HANDLE_VALUE;
    if (!w.inPlace) {
        h = makeTempFile(w.targetPath, w.tempPath);
        if (h == INVALID_HANDLE_VALUE) {
            if (!w.existed || errno != EACCES) return fail(w);
            w.inPlace = true; // the directory takes no new file; the file itself may be writable
        }
    }

    if (backupPath && *backupPath && w.existed) {
        std::wstring backup = widePath(backupPath);
        if (!faultHit(FaultOp::Unlink, backupPath)) DeleteFileW(backup.c_str());
        bool linked = !w.inPlace && CreateHardLinkW(backup.c_str(), target.c_str(), nullptr);
        if (!linked) CopyFileW(target.c_str(), backup.c_str(), TRUE);
    }

    if (w.inPlace) {
        if (faultHit(FaultOp::Open, w.targetPath.c_str())) return fail(w);
        h = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_ALWAYS,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h == INVALID_HANDLE_VALUE) {
            failWin32();
            return fail(w);
        }
        if (GetFileType(h) != FILE_TYPE_DISK) {
            CloseHandle(h);
            errno = EINVAL;
            return fail(w);
        }
    }
    w.fd = fdOf(h);
    return true;
}

bool safeWriteData(SafeWriter& w, const char* bytes, size_t n) {
    if (w.fd < 0 || w.error) return false;
    errno = 0;
    if (!writeAll(handleOf(w), bytes, n, w.targetPath.c_str())) return fail(w);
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
    HANDLE h = handleOf(w);
    if (w.inPlace && !faultHit(FaultOp::Truncate, name)) {
        FILE_END_OF_FILE_INFO eof;
        eof.EndOfFile.QuadPart = w.writtenBytes;
        if (!SetFileInformationByHandle(h, FileEndOfFileInfo, &eof, sizeof eof)) ok = failWin32();
    } else if (w.inPlace) {
        ok = false;
    }
    if (ok && (faultHit(FaultOp::Fsync, name) || !FlushFileBuffers(h))) {
        if (errno == 0) failWin32();
        ok = false;
    }
    if (!ok) fail(w);
    w.fd = -1;
    bool closed = CloseHandle(h);
    if (ok && (!closed || faultHit(FaultOp::Close, name))) {
        if (!closed) failWin32();
        ok = false;
        fail(w);
    }
    if (ok && !w.inPlace) {
        std::wstring target = widePath(name), temp = widePath(w.tempPath.c_str());
        // The target's own attributes (hidden, system, ...) go to its new content; ReplaceFileW
        // does that itself on Windows, not everywhere it is emulated.
        DWORD attrs = GetFileAttributesW(target.c_str());
        if (w.existed && attrs != INVALID_FILE_ATTRIBUTES)
            SetFileAttributesW(temp.c_str(),
                               attrs &
                                   (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED));
        if (faultHit(FaultOp::Rename, name)) {
            ok = false;
        } else {
            // ReplaceFileW keeps what belongs to the target (attributes, security, creation
            // time); where it cannot (no target yet, a file system without it), a plain
            // replacing rename that reaches the disk before it returns.
            ok = (w.existed && ReplaceFileW(target.c_str(), temp.c_str(), nullptr,
                                            REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)) ||
                 MoveFileExW(temp.c_str(), target.c_str(),
                             MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
            if (!ok) failWin32();
        }
        if (ok)
            w.tempPath.clear();
        else
            fail(w);
    }
    if (!ok) safeWriteAbort(w);
    return ok;
}

void safeWriteAbort(SafeWriter& w) {
    if (w.fd >= 0) {
        CloseHandle(handleOf(w));
        w.fd = -1;
    }
    if (!w.tempPath.empty()) {
        DeleteFileW(widePath(w.tempPath.c_str()).c_str());
        w.tempPath.clear();
    }
}

// Windows has no per-process file-size limit.
bool limitFileSize(int64_t) {
    errno = ENOSYS;
    return false;
}

} // namespace plat
