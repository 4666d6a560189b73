// The few POSIX calls the unit tests make to set themselves up, for the Windows test build
// (included ahead of every test file there): a fresh temporary directory and changes to the
// environment. Nothing of the editor uses them.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include <direct.h>
#include <windows.h>

// Replaces the trailing "XXXXXX" of tmpl with characters that give a new directory, and makes
// it. tmpl, or null (errno set) when no directory could be made.
inline char* mkdtemp(char* tmpl) {
    size_t n = std::strlen(tmpl);
    if (n < 6 || std::strcmp(tmpl + n - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    static unsigned counter = 0;
    for (int tries = 0; tries < 1000; tries++) {
        unsigned v =
            unsigned(GetTickCount()) * 7919u + unsigned(GetCurrentProcessId()) * 31u + counter++;
        for (int i = 0; i < 6; i++, v /= 36)
            tmpl[n - 6 + i] = "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36];
        if (_mkdir(tmpl) == 0) return tmpl;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

// Sets both the C library's copy of the environment and the process's own (what the platform
// layer reads).
inline int setenv(const char* name, const char* value, int overwrite) {
    if (!overwrite && std::getenv(name)) return 0;
    if (_putenv_s(name, value) != 0) return -1;
    SetEnvironmentVariableA(name, value);
    return 0;
}

inline int unsetenv(const char* name) {
    _putenv_s(name, "");
    SetEnvironmentVariableA(name, nullptr);
    return 0;
}

// No named pipes in the file system: the tests that make one skip on Windows before calling it.
inline int mkfifo(const char*, int) {
    errno = ENOSYS;
    return -1;
}
