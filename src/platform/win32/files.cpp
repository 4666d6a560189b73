// Win32 files, directories and environment: the plat:: functions the editor uses for
// everything on disk, over the wide-character calls (CreateFileW, FindFirstFileW, _wfopen,
// MoveFileExW), GetCurrentDirectoryW, GetModuleFileNameW and GetEnvironmentVariableW. Paths
// arrive as UTF-8 with "/" or "\" separators and leave with "/" and an upper-case drive.
#include "platform/faults.h"
#include "platform/platform.h"
#include "platform/win32/wide.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <io.h>
#include <utility>
#include <vector>

namespace plat {

// ---- Files and directories -------------------------------------------------------------------

// Opens an entry for reading its attributes only (a directory too); the link itself with
// noFollow.
static HANDLE openForStatus(const char* path, bool noFollow) {
    DWORD flags = FILE_FLAG_BACKUP_SEMANTICS | (noFollow ? FILE_FLAG_OPEN_REPARSE_POINT : 0);
    return CreateFileW(widePath(path).c_str(), FILE_READ_ATTRIBUTES,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                       OPEN_EXISTING, flags, nullptr);
}

// The status of an open handle. The permission bits are what the attributes allow: read for
// all, write unless read-only, execute (search) for a directory.
static bool statOfHandle(HANDLE h, FileStat& st) {
    st = FileStat{};
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard))
        return failWin32();
    DWORD type = GetFileType(h);
    st.exists = true;
    st.isDir = standard.Directory != 0;
    st.isRegular = !st.isDir && type == FILE_TYPE_DISK;
    st.size = st.isDir ? 0 : int64_t(standard.EndOfFile.QuadPart);
    st.mtime = nanosOfFileTime(basic.LastWriteTime) / 1000000000;
    // The change time moves with every rewrite, a replacement by rename included (which keeps
    // the creation time); a file system without one gives the write time.
    st.ctime =
        basic.ChangeTime.QuadPart ? nanosOfFileTime(basic.ChangeTime) / 1000000000 : st.mtime;
    st.mode = 0444 | ((basic.FileAttributes & FILE_ATTRIBUTE_READONLY) ? 0 : 0222) |
              (st.isDir ? 0111 : 0);
    return true;
}

static bool statPath(const char* path, FileStat& st, bool noFollow) {
    st = FileStat{};
    HANDLE h = openForStatus(path, noFollow);
    if (h == INVALID_HANDLE_VALUE) return failWin32();
    bool ok = statOfHandle(h, st);
    CloseHandle(h);
    return ok;
}

bool fsStat(const char* path, FileStat& st) {
    return statPath(path, st, false);
}

bool fsLinkStat(const char* path, FileStat& st) {
    return statPath(path, st, true);
}

bool fsAccess(const char* path, int mode) {
    return _waccess(widePath(path).c_str(), mode & 6) == 0;
}

bool fsListDir(const char* dir, std::vector<std::string>& names, std::vector<int8_t>* kinds) {
    names.clear();
    if (kinds) kinds->clear();
    std::wstring pattern = widePath(dir);
    if (!pattern.empty() && pattern.back() != L'\\') pattern += L'\\';
    pattern += L'*';
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW(pattern.c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE) {
        // An empty drive root has no entry at all; that is still a listing.
        if (GetLastError() != ERROR_FILE_NOT_FOUND) return failWin32();
    } else {
        do {
            if (std::wcscmp(fd.cFileName, L".") == 0) continue;
            names.push_back(narrow(fd.cFileName, std::wcslen(fd.cFileName)));
            // A reparse point (a link) is never taken for the directory it leads to.
            DWORD a = fd.dwFileAttributes;
            if (kinds)
                kinds->push_back(
                    (a & FILE_ATTRIBUTE_DIRECTORY) && !(a & FILE_ATTRIBUTE_REPARSE_POINT) ? 1 : 0);
        } while (FindNextFileW(h, &fd));
        FindClose(h);
    }
    // A drive's root reports neither "." nor ".."; the listing promises ".." as the way up.
    bool sawParent = false;
    for (const std::string& n : names)
        if (n == "..") sawParent = true;
    if (!sawParent) {
        names.insert(names.begin(), "..");
        if (kinds) kinds->insert(kinds->begin(), 1);
    }
    return true;
}

bool fsMakeDir(const char* path) {
    return CreateDirectoryW(widePath(path).c_str(), nullptr) ? true : failWin32();
}

bool fsRemoveDir(const char* path) {
    return RemoveDirectoryW(widePath(path).c_str()) ? true : failWin32();
}

bool fsRemove(const char* path) {
    if (faultHit(FaultOp::Unlink, path)) return false;
    return DeleteFileW(widePath(path).c_str()) ? true : failWin32();
}

// Replaces an existing target, as a POSIX rename does; across volumes it fails (EXDEV).
bool fsRename(const char* from, const char* to) {
    if (faultHit(FaultOp::Rename, from, to)) return false;
    return MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_REPLACE_EXISTING)
               ? true
               : failWin32();
}

// The names of the streams fsOpen opened while a fault plan was set, for the checks of
// fsWriteAt and fsTruncate (a stream's address may be reused after it is closed; the next
// fsOpen of that address then replaces the entry).
static std::vector<std::pair<FILE*, std::string>> streamNames;

static const char* streamName(FILE* f) {
    for (const auto& [stream, name] : streamNames)
        if (stream == f) return name.c_str();
    return nullptr;
}

FILE* fsOpen(const char* path, const char* mode) {
    size_t len = std::strlen(mode);
    if (len == 0 || len > 3 || !std::strchr("rwa", mode[0])) {
        errno = EINVAL;
        return nullptr;
    }
    if (faultHit(FaultOp::Open, path)) return nullptr;
    std::wstring name = widePath(path);
    DWORD attrs = GetFileAttributesW(name.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
        errno = EISDIR;
        return nullptr;
    }
    bool plus = std::strchr(mode, '+') != nullptr;
    DWORD access = mode[0] == 'r' ? GENERIC_READ : GENERIC_WRITE;
    if (plus) access = GENERIC_READ | GENERIC_WRITE;
    DWORD disposition = mode[0] == 'r' ? OPEN_EXISTING : OPEN_ALWAYS;
    // Shared for deleting and renaming too, as a POSIX file is: the lock file is removed or
    // replaced while it is open, and a save may replace a file another stream has open. The
    // handle is not inherited by the programs the editor starts.
    HANDLE h =
        CreateFileW(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        failWin32();
        return nullptr;
    }
    // A device ("CON", "NUL", a pipe) is refused before anything is read from or written to it.
    if (GetFileType(h) != FILE_TYPE_DISK) {
        CloseHandle(h);
        errno = EINVAL;
        return nullptr;
    }
    if (mode[0] == 'w' && !SetEndOfFile(h)) {
        failWin32();
        CloseHandle(h);
        return nullptr;
    }
    int flags =
        _O_BINARY | (mode[0] == 'a' ? _O_APPEND : 0) | (access == GENERIC_READ ? _O_RDONLY : 0);
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), flags);
    if (fd < 0) {
        CloseHandle(h);
        errno = EMFILE;
        return nullptr;
    }
    // Always binary: the editor sees every byte of a line end.
    std::string cmode = mode;
    if (cmode.find('b') == std::string::npos) cmode += 'b';
    FILE* f = _fdopen(fd, cmode.c_str());
    if (!f) {
        _close(fd);
        return nullptr;
    }
    if (faultPlanActive) {
        std::erase_if(streamNames, [f](const auto& entry) { return entry.first == f; });
        streamNames.emplace_back(f, path);
    }
    return f;
}

// The handle under a stream, after its buffered writes are flushed and its read-ahead is
// given back: the handle's position is then the stream's (this C library's fflush drops the
// read buffer without moving the handle back).
static HANDLE flushedHandle(FILE* f) {
    int64_t at = _ftelli64(f);
    if (fflush(f) != 0 || at < 0 || _fseeki64(f, at, SEEK_SET) != 0) return INVALID_HANDLE_VALUE;
    return reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(f)));
}

bool fsTruncate(FILE* f, int64_t length) {
    HANDLE h = flushedHandle(f);
    if (h == INVALID_HANDLE_VALUE || faultHit(FaultOp::Truncate, streamName(f))) return false;
    FILE_END_OF_FILE_INFO eof;
    eof.EndOfFile.QuadPart = length;
    return SetFileInformationByHandle(h, FileEndOfFileInfo, &eof, sizeof eof) ? true : failWin32();
}

bool fsWriteAt(FILE* f, int64_t offset, const char* bytes, size_t n) {
    HANDLE h = flushedHandle(f);
    if (h == INVALID_HANDLE_VALUE) return false;
    if (n > 0 && faultHit(FaultOp::Write, streamName(f))) return false;
    // A write at an explicit offset moves the handle's position here (unlike pwrite): it is
    // put back afterwards, so the stream reads and writes on where it was.
    LARGE_INTEGER zero{}, position{};
    if (!SetFilePointerEx(h, zero, &position, FILE_CURRENT)) return failWin32();
    bool ok = true;
    while (ok && n > 0) {
        OVERLAPPED at{};
        at.Offset = DWORD(uint64_t(offset) & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(uint64_t(offset) >> 32);
        DWORD chunk = n > 0x40000000 ? 0x40000000 : DWORD(n);
        DWORD done = 0;
        if (!WriteFile(h, bytes, chunk, &done, &at)) {
            ok = failWin32();
        } else if (done == 0) {
            errno = EIO;
            ok = false;
        }
        bytes += done;
        n -= done;
        offset += done;
    }
    int saved = errno;
    SetFilePointerEx(h, position, nullptr, FILE_BEGIN);
    errno = saved;
    return ok;
}

std::string currentDirectory() {
    DWORD n = GetCurrentDirectoryW(0, nullptr);
    if (n == 0) return "";
    std::wstring buf(n, L'\0');
    DWORD got = GetCurrentDirectoryW(n, buf.data());
    if (got == 0 || got >= n) return "";
    buf.resize(got);
    return editorPathOf(buf);
}

bool changeDirectory(const char* path) {
    return SetCurrentDirectoryW(widePath(path).c_str()) ? true : failWin32();
}

std::string userProfileDirectory() {
    std::string home;
    if (!envGet("USERPROFILE", home) || home.empty()) return "";
    return editorPathOf(widen(home));
}

std::string programDirectory() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), DWORD(buf.size()));
        if (n == 0) return "";
        if (n < buf.size()) {
            buf.resize(n);
            break;
        }
        buf.resize(buf.size() * 2);
    }
    std::string p = editorPathOf(buf);
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return "";
    // A drive's root keeps its slash ("C:/").
    return slash == 2 && p[1] == ':' ? p.substr(0, 3) : p.substr(0, slash);
}

bool envGet(const char* name, std::string& value) {
    std::wstring wname = widen(name);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) {
        if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return false;
        value.clear(); // set, but empty
        return true;
    }
    std::wstring buf(n, L'\0');
    DWORD got = GetEnvironmentVariableW(wname.c_str(), buf.data(), n);
    if (got >= n) return false;
    buf.resize(got);
    value = narrow(buf);
    return true;
}

} // namespace plat
