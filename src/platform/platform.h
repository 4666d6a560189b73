// The platform layer: everything zib asks of the operating system, as plain records and free
// functions. The rest of the editor includes only this header; no OS header leaks past it.
// A POSIX implementation lives in platform/posix/ (termios, VT output, iconv, flock), a Win32
// one in platform/win32/ (the wide-character calls, a named mutex, cmd.exe); what is common to
// both (the fault switch's plans, the fatal stop, the regular-expression loader) sits here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace plat {

// Whether paths here have drive letters and take the backslash as a separator beside "/"; and
// whether the system is a POSIX one (pipes in the file system, permission bits, signals), as
// opposed to Win32.
#ifdef _WIN32
constexpr bool hostHasDrivePaths = true;
constexpr bool hostIsPosix = false;
#else
constexpr bool hostHasDrivePaths = false;
constexpr bool hostIsPosix = true;
#endif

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
    enum Kind : uint8_t { Key, Resize, Wheel, Paste } kind = Key;
    char32_t ch = 0;          // Key: the character typed (a full code point), 0 for a non-character key
    uint16_t virtualKey = 0;  // Key with ch == 0: the virtual-key code (Vk* above)
    uint8_t mods = 0;         // Key: ModShift | ModCtrl | ModAlt
    int8_t wheel = 0;         // Wheel: +1 turned away from the user, -1 towards
    std::string text;         // Paste: the pasted text, UTF-8, every line end a LF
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
// Waits up to timeoutMs milliseconds for an event (or the close request) and returns as soon as
// one could be read without waiting; false when the time ran out first.
bool consoleWait(int timeoutMs);
// Measures how many columns the terminal gives a text: writes it at the top-left corner,
// requests the cursor-position report (ESC [ 6 n) and waits up to timeoutMs for it; then
// erases the first row and puts the cursor back at the corner. Returns the columns the text
// took, or -1 when no report came in time. Keys typed meanwhile stay for consoleRead.
int consoleMeasureText(const char* utf8, int timeoutMs);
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
// Registers fn to run in the program's normal flow when the terminal goes away or the process
// is told to end: the signal only wakes the console read, and the next consoleRead (from any
// key loop) calls fn, then the function of onConsoleClose, and ends the process as above. fn
// may write files but must not read the console. Should the program not reach a console read
// within a grace time, the signal path ends the process without fn.
void onConsoleCloseInFlow(void (*fn)());

// Holds back the hang-up and termination signals until the matching releaseCloseSignals, so
// that the function of onConsoleClose never runs in the middle of work it would spoil (a
// lock-file transaction); a signal that arrived meanwhile is handled at the release. Calls
// nest. Never hold them around a wait for the user.
void holdCloseSignals();
void releaseCloseSignals();
// True once the terminal went away or the process was told to end while an in-flow function
// is registered: the next consoleRead ends the program. Long work (a filer copy) checks it to
// stop, undo what it has half done and reach that read within the grace time; it never reads
// the console while this is true. Only the signal can change it while the close signals are
// held.
bool closePending();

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
// False when the directory cannot be listed. With kinds, kinds[i] says what the listing itself
// tells of names[i], without a status call: 1 a directory (not a link to one), 0 anything
// else, -1 not told (ask fsNodeStat).
bool fsListDir(const char* dir, std::vector<std::string>& names,
               std::vector<int8_t>* kinds = nullptr);
bool fsMakeDir(const char* path);
bool fsRemoveDir(const char* path);
bool fsRemove(const char* path);
bool fsRename(const char* from, const char* to);
// Opens a regular file as a stdio stream (fopen modes; close-on-exec). Anything else, a
// directory, a pipe or a device, is refused (errno EISDIR or EINVAL) without waiting for a
// writer or a reader to appear, so a FIFO in a file's place never blocks the editor.
FILE* fsOpen(const char* path, const char* mode);
// Cuts an open file to a length, after flushing its buffered writes. False on failure.
bool fsTruncate(FILE* f, int64_t length);
// Writes n bytes at a byte offset of an open file, past the stream's buffer, all of them or
// reporting failure (a short write on a full disk is a failure). The stream's buffered writes
// are flushed first.
bool fsWriteAt(FILE* f, int64_t offset, const char* bytes, size_t n);
// Removes the lines equal to any of `lines` from a text file, deleting the file when none is
// left; uses only async-signal-safe calls (for the hang-up and termination path; on Win32 the
// console's control handler runs on a thread of its own, and plain file calls serve). The kept
// lines replace the file only when they were written whole, so a full disk leaves it as it
// was; a pipe or device in the file's place is left alone. True when none of the lines is in
// the file afterwards (also when the file is missing); false when they may still be there.
bool removeLinesSignalSafe(const char* path, const char* const* lines, int count);
// The process's current directory with "/" separators (and an upper-case drive on Win32).
std::string currentDirectory();
bool changeDirectory(const char* path);
// The user profile directory: $HOME on POSIX, %USERPROFILE% on Win32.
std::string userProfileDirectory();
// The directory that holds the running program file.
std::string programDirectory();
// An environment variable's value; false when it is not set.
bool envGet(const char* name, std::string& value);

// ---- Fault injection (tests) ------------------------------------------------------------------
//
// A test switch that makes chosen file-system calls of the editor fail, so that tests can show
// what a full disk, a failing disk or a refused rename does. Without a plan (the normal case)
// every check is one test of a flag and nothing else changes.
//
// A plan is a comma-separated list of rules, each "op:n:ERR" or "op@name:n:ERR":
//   op     open, read, write, fsync, rename, unlink, truncate or close
//   @name  only calls on a file whose last path component is name (either name of a rename);
//          a safe replacement counts under its target's name, not its temporary file's
//   n      the n-th matching call fails (counted from 1); "n+" fails it and every later one
//   ERR    EIO, ENOSPC, EDQUOT, EFBIG, EACCES, EPERM, EROFS, ENOENT, EEXIST, EISDIR, EXDEV,
//          EBUSY, ENAMETOOLONG or a decimal error number
// ERR may also be DELAYms (such as DELAY500): the call then waits that many milliseconds and
// goes ahead, which makes a long operation of a test out of a small file.
// Example: "read@big.txt:3:EIO,rename:1:ENOSPC" makes the third read of big.txt and the first
// rename fail. While a plan is set, a stream of fsOpen reads and writes in blocks of one
// megabyte, so the n-th read of a stream starts at megabyte n - 1 of the file.
//
// Calls covered: every stream of fsOpen (open, read, write, close, fsWriteAt, fsTruncate),
// fsRemove, fsRename, the file operations below (fsCopyFileSafely, fsCopyLink, fsMoveEntry,
// fsRemoveFile, fsRemoveDirectory, fsCreateDirectory), the safe writer (open, write, fsync,
// close, rename, the backup's removal), the lock file's platform lock (open) and the held file
// (open, write). The signal path's removeLinesSignalSafe and heldFileRemove are not.
// On Win32 the C library has no hook into a stream, so of an fsOpen stream only the open is
// covered (and fsWriteAt and fsTruncate, which are the layer's own).
//
// The editor reads a plan from the environment variable ZIB_FAULTS once at start-up
// (loadFaultPlanFromEnvironment); unit tests set and clear plans with setFaultPlan.

// Replaces the plan; null or "" removes it. False (and no plan) when the text is malformed.
bool setFaultPlan(const char* plan);
// Takes the plan from ZIB_FAULTS when it is set. False when it is set but malformed.
bool loadFaultPlanFromEnvironment();
// How many calls the plan has made fail so far.
int faultsInjected();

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

// ---- File operations (the filer's copy, move, delete) ---------------------------------------
//
// Every call here passes through the fault switch: opening or creating (open), reading a file
// or a link (read), writing (write), flushing (fsync), renaming (rename) and removing a file or
// a directory (unlink). Failures leave the system's error number for fsLastError.

// What the entry itself is, links not followed unless asked.
struct FsNode {
    bool exists = false;     // the status could be read
    bool isDir = false;      // a directory (with follow: also a link to one)
    bool isLink = false;     // a symbolic link (never with follow)
    bool isRegular = false;  // a regular file
    int64_t size = 0;        // bytes
    uint32_t mode = 0;       // permission bits
    int64_t atimeNs = 0;     // access time, nanoseconds since the epoch
    int64_t mtimeNs = 0;     // modification time, nanoseconds since the epoch
    uint64_t device = 0;     // the file system holding it (with inode: the same pair is the
                             // same file, whatever name reached it)
    uint64_t inode = 0;      // the file's number on that file system
};

// The status of path: of the entry itself (lstat), or of what it leads to with follow. False
// when nothing is known (fsLastError tells why).
bool fsNodeStat(const char* path, FsNode& node, bool follow);
// Watches a long copy: told after each chunk (a megabyte) how many bytes of the file are behind
// it and the file's size, while more is to come; returning false stops the copy.
struct CopyWatch {
    bool (*chunkDone)(int64_t bytesDone, int64_t size, void* context) = nullptr;
    void* context = nullptr; // passed back to chunkDone
};
// Copies a regular file to `to` without ever spoiling what is there: the content (holes of a
// sparse file stay holes) goes to a temporary file beside `to`, which gets the source's
// permission bits and times, is flushed to disk and then renamed over `to`. On failure, and
// when the watch stops it (fsErrorIsCancelled), only the temporary file is removed; the
// source and an old `to` are untouched.
bool fsCopyFileSafely(const char* from, const char* to, const CopyWatch* watch = nullptr);
// Copies a symbolic link as a link (same target text), replacing `to` only when it is whole.
bool fsCopyLink(const char* from, const char* to);
// Renames an entry. With replace false an existing `to` is never replaced (the call fails with
// EEXIST), as on Win32. Across file systems it fails with EXDEV.
bool fsMoveEntry(const char* from, const char* to, bool replace);
// Removes a file or a symbolic link (never what the link leads to).
bool fsRemoveFile(const char* path);
// Removes an empty directory.
bool fsRemoveDirectory(const char* path);
// Creates one directory level with the given permission bits (less the umask).
bool fsCreateDirectory(const char* path, uint32_t mode);
// Gives an entry (a link itself, not its target) the times of a status.
bool fsSetTimes(const char* path, const FsNode& from);
// Sets the permission bits of a file or directory.
bool fsSetMode(const char* path, uint32_t mode);
// The system's error number of the last failed call above; 0 after a success.
int fsLastError();
// True when fsLastError means "not on the same file system".
bool fsErrorIsCrossDevice(int error);
// True when fsLastError means "already exists".
bool fsErrorIsExists(int error);
// True when fsLastError means the copy's watch stopped it.
bool fsErrorIsCancelled(int error);
// The system's description of an error number.
std::string fsErrorText(int error);

// ---- Processes and locks ---------------------------------------------------------------------

// Runs a command line through the system command processor; returns its exit status.
int runShell(const char* command);

// How a program run on the terminal ended (runInTerminal).
struct ChildResult {
    bool started = false;  // the program ran; its exit status is in status
    int status = -1;       // exit status, or 128 + the signal that ended it; -1 when not started
    int failedStep = 0;    // when not started: 1 no process, 2 no such directory, 3 no program
    std::string error;     // when not started: the system's description of the failure
};
// Runs a program on the terminal after the editor gave it back (consoleRestore): with a
// command, the system command processor on it ("/bin/sh -c command", on Win32 "cmd.exe /c
// command"); with a null command, `shell` (a path, or a name looked up in PATH) as an
// interactive shell (on Win32 a POSIX path such as "/bin/sh" stands for the command processor). dir, when not empty,
// becomes the program's working directory. The program is the terminal's foreground job with
// the default handling of every signal, so the interrupt, quit and suspend keys reach it and
// never the editor, which waits, ignoring those signals, until it ends (a program stopped by
// the suspend key is continued: it must end before the editor goes on). Afterwards the editor
// holds the terminal again, in the modes it had before the program, whatever the program
// left behind.
ChildResult runInTerminal(const char* command, const char* shell, const char* dir);
// With true, the editor ignores the terminal's interrupt, quit and suspend signals from now
// on: from the moment its raw mode is given up, those keys signal the terminal's foreground
// job again, which may still be the editor. False brings the previous handling back.
void holdKeyboardSignals(bool hold);

// A named, inter-process lock (a named mutex on Win32, flock on a file on POSIX). The system
// releases it when the process dies.
struct NamedLock {
    int fd = -1;         // the open lock file (Win32: the mutex's handle) while held; -1 otherwise
    bool busy = false;   // the last lockTry failed because another holder has the lock
};
// Tries to take the lock without waiting. False when another holder has it (busy set), or
// when the lock file cannot be opened or is not a regular file (busy clear).
bool lockTry(const char* path, NamedLock& lock);
void lockRelease(NamedLock& lock);

// A small file this process keeps locked for as long as it runs (flock on POSIX, a byte-range
// lock far past its end on Win32). The system lets go of the lock when the process dies,
// however it dies, so another process tells a live holder from a dead one by trying the lock
// (fileLockHeld). Anyone may read the file (fsOpen); the holder replaces its bytes in place,
// so the lock stays on the file the name stands for.
struct HeldFile {
    int fd = -1;       // the open file (Win32: its handle) while held; -1 otherwise
    std::string path;  // its name, for the fault switch and the removal
};
// Creates the file, or opens the one there, and takes its lock without waiting. False when it
// cannot be opened, is not a regular file, or another holder has the lock. Covered by the
// fault switch (open).
bool heldFileOpen(const char* path, HeldFile& h);
// Replaces the held file's bytes. False on failure (the fault switch's write covers it).
bool heldFileWrite(HeldFile& h, const char* bytes, size_t n);
// Deletes the held file and lets go of its lock, then removes dir when that leaves it empty
// (dir may be null). Only async-signal-safe calls on POSIX: the signal path uses it.
void heldFileRemove(HeldFile& h, const char* dir);
// True when a live process (this one included) holds the lock of the file at path; false
// when nobody does, or the file is missing or not a regular file.
bool fileLockHeld(const char* path);
// The id the system gives this process.
long processId();

}  // namespace plat
