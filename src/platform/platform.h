// The platform layer: everything zib asks of the operating system, as plain records and free
// functions. The rest of the editor includes only this header; no OS header leaks past it.
// A POSIX implementation lives in platform/posix/ (termios, VT output, iconv, flock); a Win32
// one can sit beside it behind the same declarations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

// ---- Console ---------------------------------------------------------------------------------

// Modifier bits of a console event, as the console's control-key state reports them.
enum : uint8_t { ModShift = 1, ModCtrl = 2, ModAlt = 4 };

// Virtual-key codes of the keys that produce keysyms (the values the Win32 console uses).
enum : uint16_t {
    VkPageUp = 0x21, VkPageDown = 0x22, VkEnd = 0x23, VkHome = 0x24,
    VkLeft = 0x25, VkUp = 0x26, VkRight = 0x27, VkDown = 0x28,
    VkInsert = 0x2D, VkDelete = 0x2E,
    VkF1 = 0x70, VkF10 = 0x79, VkF11 = 0x7A, VkF12 = 0x7B,
};

// One input record, what a Win32 console input event carries.
struct ConsoleEvent {
    enum Kind : uint8_t { Key, Resize, Wheel } kind = Key;
    char32_t ch = 0;          // Key: the character typed (a full code point), 0 for a non-character key
    uint16_t virtualKey = 0;  // Key with ch == 0: the virtual-key code (Vk* above)
    uint8_t mods = 0;         // Key: ModShift | ModCtrl | ModAlt
    int8_t wheel = 0;         // Wheel: +1 turned away from the user, -1 towards
};

// Puts the terminal into raw mode (no echo, no line editing, no signals from keys, no flow
// control, no CR/NL translation) after remembering its state. False when standard input is
// not a terminal. Safe to call once.
bool consoleOpen();
// Gives the terminal back exactly as consoleOpen found it. Idempotent.
void consoleRestore();
// The terminal's size in columns and rows. False when it cannot be measured.
bool consoleSize(int& cols, int& rows);
// Writes bytes to the terminal (standard output), all of them, retrying short writes.
void consoleWrite(const char* bytes, size_t n);
// Waits until at least one event exists and stores up to max events; returns how many, or -1
// when input has ended (end of file or error on the terminal).
int consoleRead(ConsoleEvent* out, int max);
// True when an event could be read without waiting (a zero-timeout poll, plus decoded events
// already queued inside the layer).
bool consolePending();
// Turns the terminal's mouse-wheel reporting on or off (console input mode 0x98 versus 0x08).
void consoleSetMouse(bool on);
// Bytes the layer sends to the terminal when the process is ended by a hang-up or termination
// signal, before giving the terminal back (leave the alternate screen, show the cursor, ...).
// The text is copied; at most 255 bytes are kept.
void consoleSetEmergencyReset(const char* bytes);
// Registers fn to run when the terminal goes away or the process is told to end (SIGHUP,
// SIGTERM; the console's close, log-off and shut-down events on Win32). fn runs in a signal
// handler: it may only unlink files and write with write(2). Afterwards the layer writes the
// emergency reset bytes, gives the terminal back and ends the process.
void onConsoleClose(void (*fn)());

// ---- Clipboard -------------------------------------------------------------------------------

// Places UTF-8 text on the system clipboard (OSC 52 on a terminal). False when not possible.
bool clipboardSetText(const char* utf8, size_t n);

// ---- Code pages ------------------------------------------------------------------------------

enum class CodePage { ShiftJis, EucJp, Jis };  // Windows 932, 20932, 50221

// Converts one line between a code page and UTF-8. Never stops early: undecodable input
// becomes U+30FB, an unrepresentable character becomes '?'. Returns false when anything had
// to be replaced (the result is complete all the same). `replaced`, when given, receives the
// number of replaced characters.
bool codePageToUtf8(CodePage cp, const char* in, size_t n, std::string& out, int* replaced = nullptr);
bool utf8ToCodePage(CodePage cp, const char* in, size_t n, std::string& out, int* replaced = nullptr);

// ---- Files and directories -------------------------------------------------------------------

struct FileStat {
    bool exists = false;
    bool isDir = false;
    bool isRegular = false;
    int64_t size = 0;
    int64_t mtime = 0;   // seconds since the epoch
    int64_t ctime = 0;   // status-change time, seconds (what the editor compares to spot a rewrite)
    uint32_t mode = 0;   // permission bits
};

bool fsStat(const char* path, FileStat& st);
// Access tests of the C runtime: mode 0 exists, 2 writable, 4 readable.
bool fsAccess(const char* path, int mode);
// Lists a directory's entry names (without "." but with ".."), in the order the system gives.
// False when the directory cannot be listed.
bool fsListDir(const char* dir, std::vector<std::string>& names);
bool fsMakeDir(const char* path);
bool fsRemoveDir(const char* path);
bool fsRemove(const char* path);
bool fsRename(const char* from, const char* to);
FILE* fsOpen(const char* path, const char* mode);
// Cuts an open file to a length (after its buffered writes were flushed).
bool fsTruncate(FILE* f, int64_t length);
// Removes the lines equal to any of `lines` from a text file, deleting the file when none is
// left; uses only async-signal-safe calls (for the hang-up and termination path).
void removeLinesSignalSafe(const char* path, const char* const* lines, int count);
// The process's current directory with "/" separators (and an upper-case drive on Win32).
std::string currentDirectory();
bool changeDirectory(const char* path);
// The user profile directory: $HOME on POSIX, %USERPROFILE% on Win32.
std::string userProfileDirectory();
// The directory that holds the running program file.
std::string programDirectory();
// An environment variable's value; false when it is not set.
bool envGet(const char* name, std::string& value);

// ---- Directory browsing (the filer) ---------------------------------------------------------

// The status of the entry itself: a symbolic link is described as the link (lstat), so an
// entry whose target is missing still has a status. False when nothing is known about it.
bool fsLinkStat(const char* path, FileStat& st);
// The places the filer offers as drives, in order: each file-system root ("/" on POSIX, the
// present drive letters with ':' on Win32), then the user profile directory.
std::vector<std::string> fsDriveRoots();
// The separator between the directories of a list in an environment variable (':' on POSIX,
// ';' on Win32).
char pathListSeparator();
// Quotes a text so that the command processor takes it as one literal argument.
std::string shellQuote(const std::string& text);
// Runs a command line through the system command processor with dir as its working
// directory; the editor's own working directory does not change. Returns the exit status, or
// -1 when the command could not be started (dir missing included).
int runShellIn(const char* command, const char* dir);

// ---- Processes and locks ---------------------------------------------------------------------

// Runs a command line through the system command processor; returns its exit status.
int runShell(const char* command);

// A named, inter-process lock (a named mutex on Win32, flock on a file on POSIX). The system
// releases it when the process dies.
struct NamedLock {
    int fd = -1;
};
// Tries to take the lock without waiting; false when another process holds it.
bool lockTry(const char* path, NamedLock& lock);
void lockRelease(NamedLock& lock);

}  // namespace plat
