// Helpers of the Win32 layer: UTF-8 <-> UTF-16 for the wide-character calls, the system error
// of the last call as a C runtime error number, and the path forms the system wants. Only
// platform/win32/*.cpp include this header.
#pragma once

#include <windows.h>

#include <string>

namespace plat {

// A UTF-8 text as UTF-16 (invalid bytes become U+FFFD).
std::wstring widen(const char* utf8);
std::wstring widen(const std::string& utf8);
// A UTF-16 text as UTF-8 (an unpaired surrogate becomes U+FFFD).
std::string narrow(const wchar_t* utf16, size_t n);
std::string narrow(const std::wstring& utf16);

// A UTF-8 path as the wide name a file call takes: "/" separators turned into "\".
std::wstring widePath(const char* utf8);
// A path from the system with "/" separators and an upper-case drive letter.
std::string editorPathOf(const std::wstring& path);

// The C runtime error number that stands for a Win32 error code.
int errnoOfWin32(DWORD error);
// Sets errno from GetLastError() and returns false.
bool failWin32();

// FILETIME (100 ns since 1601) as nanoseconds since the Unix epoch, and back.
int64_t nanosOfFileTime(const FILETIME& ft);
int64_t nanosOfFileTime(const LARGE_INTEGER& ft);
FILETIME fileTimeOfNanos(int64_t ns);

} // namespace plat
