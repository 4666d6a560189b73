// The named lock on Win32 and the closing path's line removal. The lock is a named mutex
// whose name comes from the lock file's full path (upper and lower case alike, as the file
// system takes them), created already owned: when the name exists, another holder has it.
// The system closes the mutex with the process, so a lock never outlives its editor.
//
// On Win32 the console control handler runs on a thread of its own, not in a signal: the line
// removal may use the ordinary file calls, and it waits a short, bounded time for the lock.
// The held files (a process's mark of life) carry a byte-range lock that dies with the process.
#include "platform/faults.h"
#include "platform/linefilter.h"
#include "platform/platform.h"
#include "platform/win32/wide.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace plat {

// "Local\zib-lock-" and a 64-bit FNV-1a hash of the lock file's full, lower-cased path.
static std::wstring mutexNameOf(const char* path) {
    std::wstring name = widePath(path);
    DWORD n = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
    if (n > 0) {
        std::wstring full(n, L'\0');
        DWORD got = GetFullPathNameW(name.c_str(), n, full.data(), nullptr);
        if (got > 0 && got < n) {
            full.resize(got);
            name = full;
        }
    }
    if (!name.empty()) CharLowerBuffW(name.data(), DWORD(name.size()));
    uint64_t h = 1469598103934665603ULL;
    for (wchar_t c : name) {
        h ^= uint64_t(uint16_t(c));
        h *= 1099511628211ULL;
    }
    wchar_t hex[17];
    for (int i = 15; i >= 0; i--, h >>= 4)
        hex[i] = L"0123456789abcdef"[h & 15];
    hex[16] = 0;
    return std::wstring(L"Local\\zib-lock-") + hex;
}

// Creates the mutex already owned; null with busy set when another holder has it.
static HANDLE takeMutex(const std::wstring& name, bool& busy) {
    busy = false;
    HANDLE m = CreateMutexW(nullptr, TRUE, name.c_str());
    if (!m) return nullptr;
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(m);
        busy = true;
        return nullptr;
    }
    return m;
}

static void dropMutex(HANDLE m) {
    ReleaseMutex(m);
    CloseHandle(m);
}

bool lockTry(const char* path, NamedLock& lock) {
    if (lock.fd >= 0) return true; // this lock is already held
    lock.busy = false;
    if (faultHit(FaultOp::Open, path)) return false;
    HANDLE m = takeMutex(mutexNameOf(path), lock.busy);
    if (!m) return false;
    // The lock file comes into being with its lock, as the callers expect; anything but a
    // regular file in its place is refused.
    HANDLE f = CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        failWin32();
        int e = errno;
        dropMutex(m);
        errno = e;
        return false;
    }
    bool regular = GetFileType(f) == FILE_TYPE_DISK;
    CloseHandle(f);
    if (!regular) {
        dropMutex(m);
        errno = EINVAL;
        return false;
    }
    // A handle's value fits in 32 bits (the system keeps them so for 32-bit programs), so the
    // record's descriptor field carries it.
    lock.fd = int(reinterpret_cast<intptr_t>(m));
    return true;
}

void lockRelease(NamedLock& lock) {
    if (lock.fd < 0) return;
    dropMutex(reinterpret_cast<HANDLE>(intptr_t(lock.fd)));
    lock.fd = -1;
}

// Reads a whole small file; false when it cannot be read or is larger than limit.
static bool readSmallFile(const std::wstring& path, std::string& out, size_t limit) {
    HANDLE f = CreateFileW(path.c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return false;
    bool ok = GetFileType(f) == FILE_TYPE_DISK;
    out.clear();
    char buf[8192];
    while (ok) {
        DWORD got = 0;
        if (!ReadFile(f, buf, sizeof buf, &got, nullptr)) ok = false;
        if (!ok || got == 0) break;
        out.append(buf, got);
        if (out.size() > limit) ok = false;
    }
    CloseHandle(f);
    return ok;
}

bool removeLinesSignalSafe(const char* path, const char* const* lines, int count) {
    int saved = errno;
    std::wstring name = mutexNameOf(path);
    HANDLE m = nullptr;
    // Another editor's transaction is short: wait for it a bounded time.
    for (int tries = 0; tries < 60 && !m; tries++) {
        bool busy = false;
        m = takeMutex(name, busy);
        if (!m && !busy) break;
        if (!m) Sleep(5);
    }
    if (!m) {
        errno = saved;
        return false;
    }
    std::wstring wpath = widePath(path);
    std::string text;
    bool gone = GetFileAttributesW(wpath.c_str()) == INVALID_FILE_ATTRIBUTES &&
                GetLastError() == ERROR_FILE_NOT_FOUND;
    if (!gone && readSmallFile(wpath, text, size_t(1) << 16)) {
        std::string kept(text.size(), '\0');
        kept.resize(keepOtherLines(text.data(), text.size(), kept.data(), lines, count));
        if (kept.size() == text.size()) {
            gone = true; // nothing of ours is in it
        } else if (kept.empty()) {
            gone = DeleteFileW(wpath.c_str()) != 0;
        } else {
            // The kept lines replace the file only when they were written whole.
            std::wstring temp = wpath + L".zib-closing";
            HANDLE t = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);
            if (t != INVALID_HANDLE_VALUE) {
                DWORD done = 0;
                bool ok = WriteFile(t, kept.data(), DWORD(kept.size()), &done, nullptr) &&
                          done == kept.size() && FlushFileBuffers(t);
                if (!CloseHandle(t)) ok = false;
                if (ok && MoveFileExW(temp.c_str(), wpath.c_str(),
                                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
                    gone = true;
                else
                    DeleteFileW(temp.c_str());
            }
        }
    }
    dropMutex(m);
    errno = saved;
    return gone;
}

// ---- Held files ------------------------------------------------------------------------------
//
// The lock is one byte far past the end of the file, so that readers of the file's few bytes
// never meet it; the system drops it when the process ends.

static constexpr DWORD HeldLockOffsetHigh = 0x40000000; // 2^62

static bool lockHeldRange(HANDLE f, DWORD flags) {
    OVERLAPPED at = {};
    at.OffsetHigh = HeldLockOffsetHigh;
    return LockFileEx(f, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at) != 0;
}

static void unlockHeldRange(HANDLE f) {
    OVERLAPPED at = {};
    at.OffsetHigh = HeldLockOffsetHigh;
    UnlockFileEx(f, 0, 1, 0, &at);
}

bool heldFileOpen(const char* path, HeldFile& h) {
    if (h.fd >= 0) return true;
    if (faultHit(FaultOp::Open, path)) return false;
    HANDLE f = CreateFileW(widePath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (f == INVALID_HANDLE_VALUE) return failWin32();
    if (GetFileType(f) != FILE_TYPE_DISK) {
        CloseHandle(f);
        errno = EINVAL;
        return false;
    }
    if (!lockHeldRange(f, LOCKFILE_EXCLUSIVE_LOCK)) {
        failWin32();
        int e = errno;
        CloseHandle(f);
        errno = e;
        return false;
    }
    h.fd = int(reinterpret_cast<intptr_t>(f));
    h.path = path;
    return true;
}

bool heldFileWrite(HeldFile& h, const char* bytes, size_t n) {
    if (h.fd < 0) return false;
    if (faultHit(FaultOp::Write, h.path.c_str())) return false;
    HANDLE f = reinterpret_cast<HANDLE>(intptr_t(h.fd));
    LARGE_INTEGER zero = {};
    if (!SetFilePointerEx(f, zero, nullptr, FILE_BEGIN)) return failWin32();
    DWORD done = 0;
    if (n > 0 && (!WriteFile(f, bytes, DWORD(n), &done, nullptr) || done != n)) return failWin32();
    return SetEndOfFile(f) ? true : failWin32();
}

void heldFileRemove(HeldFile& h, const char* dir) {
    if (h.fd < 0) return;
    int saved = errno;
    HANDLE f = reinterpret_cast<HANDLE>(intptr_t(h.fd));
    // Deleted while still locked (the name goes when the handle closes).
    DeleteFileW(widePath(h.path.c_str()).c_str());
    unlockHeldRange(f);
    CloseHandle(f);
    h.fd = -1;
    if (dir) RemoveDirectoryW(widePath(dir).c_str());
    errno = saved;
}

bool fileLockHeld(const char* path) {
    int saved = errno;
    HANDLE f = CreateFileW(widePath(path).c_str(), GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    bool held = false;
    if (f != INVALID_HANDLE_VALUE) {
        if (GetFileType(f) == FILE_TYPE_DISK) {
            // A shared lock conflicts with the holder's exclusive one, even in this process.
            if (lockHeldRange(f, 0)) unlockHeldRange(f);
            else held = GetLastError() == ERROR_LOCK_VIOLATION;
        }
        CloseHandle(f);
    }
    errno = saved;
    return held;
}

long processId() { return long(GetCurrentProcessId()); }

} // namespace plat
