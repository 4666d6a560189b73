// The Win32 layer's text and error helpers: UTF-8 <-> UTF-16 through the system converter,
// editor paths <-> system paths, Win32 error codes as C runtime error numbers, file times.
#include "platform/win32/wide.h"

#include <cerrno>
#include <cstdint>

namespace plat {

std::wstring widen(const char* utf8) {
    if (!utf8 || !*utf8) return std::wstring();
    int n = MultiByteToWideChar(CP_UTF8, 0, utf8, -1, nullptr, 0);
    if (n <= 0) return std::wstring();
    std::wstring out(size_t(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8, -1, out.data(), n);
    // n counts the terminating NUL, because passing -1 as the length makes the converter include
    // it; the resize drops it again, so "ab" gives n = 3 and a two-character result.
    out.resize(size_t(n - 1));
    return out;
}

std::wstring widen(const std::string& utf8) {
    return widen(utf8.c_str());
}

std::string narrow(const wchar_t* utf16, size_t n) {
    if (n == 0) return std::string();
    // With an explicit count no terminator is converted, so m is the exact output length and no
    // resize follows; a failed conversion yields an empty string.
    int m = WideCharToMultiByte(CP_UTF8, 0, utf16, int(n), nullptr, 0, nullptr, nullptr);
    if (m <= 0) return std::string();
    std::string out(size_t(m), '\0');
    WideCharToMultiByte(CP_UTF8, 0, utf16, int(n), out.data(), m, nullptr, nullptr);
    return out;
}

std::string narrow(const std::wstring& utf16) {
    return narrow(utf16.data(), utf16.size());
}

std::wstring widePath(const char* utf8) {
    std::wstring w = widen(utf8);
    for (wchar_t& c : w)
        if (c == L'/') c = L'\\';
    return w;
}

std::string editorPathOf(const std::wstring& path) {
    std::string p = narrow(path);
    // The extended-length prefix "\\?\" says nothing the editor's paths need.
    if (p.rfind("\\\\?\\", 0) == 0 && p.size() > 6 && p[5] == ':') p.erase(0, 4);
    for (char& c : p)
        if (c == '\\') c = '/';
    // Only a lower-case ASCII letter followed by ':' is raised, so "c:/x" becomes "C:/x" while
    // "//server/x" is left alone.
    if (p.size() >= 2 && p[1] == ':' && p[0] >= 'a' && p[0] <= 'z') p[0] = char(p[0] - 'a' + 'A');
    return p;
}

// Codes without a case of their own fall to EIO, and ERROR_SUCCESS maps to 0, so a caller cannot
// tell a missed failure from success.
int errnoOfWin32(DWORD error) {
    switch (error) {
    case ERROR_SUCCESS:
        return 0;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
        return ENOENT;
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_CURRENT_DIRECTORY:
        return EACCES;
    case ERROR_WRITE_PROTECT:
        return EROFS;
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return EEXIST;
    case ERROR_DIR_NOT_EMPTY:
        return ENOTEMPTY;
    case ERROR_NOT_SAME_DEVICE:
        return EXDEV;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
        return ENOSPC;
    case ERROR_FILENAME_EXCED_RANGE:
        return ENAMETOOLONG;
    case ERROR_DIRECTORY:
        return ENOTDIR;
    case ERROR_BUSY:
    case ERROR_PATH_BUSY:
        return EBUSY;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return ENOMEM;
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER:
        return EINVAL;
    default:
        return EIO;
    }
}

bool failWin32() {
    // GetLastError reports the most recent failing call, so this has to run straight after that
    // call, before any other call that may overwrite the code.
    errno = errnoOfWin32(GetLastError());
    return false;
}

// 100-nanosecond intervals from 1601-01-01 to 1970-01-01.
constexpr int64_t EpochOffset = 116444736000000000LL;

int64_t nanosOfFileTime(const FILETIME& ft) {
    int64_t t = int64_t((uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    // A FILETIME equal to EpochOffset gives 0; one of EpochOffset + 10 ticks gives 10 × 100 = 1000
    // ns.
    return (t - EpochOffset) * 100;
}

int64_t nanosOfFileTime(const LARGE_INTEGER& ft) {
    return (int64_t(ft.QuadPart) - EpochOffset) * 100;
}

FILETIME fileTimeOfNanos(int64_t ns) {
    // The division truncates, so the part under 100 ns is lost: 1234 ns becomes 12 ticks and
    // converts back as 1200 ns.
    uint64_t t = uint64_t(ns / 100 + EpochOffset);
    FILETIME ft;
    ft.dwLowDateTime = DWORD(t & 0xFFFFFFFFu);
    ft.dwHighDateTime = DWORD(t >> 32);
    return ft;
}

} // namespace plat
