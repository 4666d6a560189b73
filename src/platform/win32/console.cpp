// The console on Win32: the console's input records turned into console events
// (console_events.h), VT output through the console's virtual-terminal processing, the modes
// and code pages given back exactly as they were found, the close, log-off and shut-down
// events (and Ctrl+Break) handled by giving the console back before the process ends.
//
// How the console calls map onto the Windows console:
//   consoleOpen/Restore  GetConsoleMode/SetConsoleMode on the input and output handles (an
//                        output console that refuses VT processing is not taken over),
//                        GetConsoleCP/GetConsoleOutputCP and their setters; input mode 0x08
//                        (window input) or 0x98 (plus mouse input, no quick-edit), output
//                        processed + virtual-terminal processing + no auto return, output code
//                        page 65001
//   consoleSize          the window rectangle of GetConsoleScreenBufferInfo
//   consoleWrite         UTF-8 turned into UTF-16 and written with WriteConsoleW (a character
//                        cut at the end of one write is completed by the next); WriteFile
//                        when standard output is not a console
//   consoleRead          WaitForMultipleObjects on the input handle and a wake-up event, then
//                        ReadConsoleInputW of up to 128 records
//   consolePending       events already decoded, or records GetNumberOfConsoleInputEvents
//                        reports (read at once, so that records that decode into nothing do
//                        not count)
//   consoleMeasureText   the text written at the corner, the cursor position read with
//                        GetConsoleScreenBufferInfo before and after it (no report to wait for)
//   onConsoleClose       SetConsoleCtrlHandler: close, log-off, shut-down and Ctrl+Break; the
//                        handler runs on a thread of its own, which may block: the process
//                        ends when it returns, so it ends the process itself
//   onConsoleCloseInFlow the handler sets the wake-up event and waits for the program's next
//                        consoleRead to run the function; if no read comes within the grace
//                        time, it does the ending itself
//   holdCloseSignals     a lock the handler takes before it ends anything
#include <atomic>
#include <cstring>
#include <deque>
#include <string>
#include <vector>
#include <windows.h>

#include "platform/platform.h"
#include "platform/win32/console_events.h"

namespace plat {

constexpr DWORD InputModeKeys = ENABLE_WINDOW_INPUT; // 0x08: keys and size changes only
constexpr DWORD InputModeMouse =
    ENABLE_EXTENDED_FLAGS | ENABLE_MOUSE_INPUT | ENABLE_WINDOW_INPUT; // 0x98: no quick-edit
constexpr DWORD OutputMode =
    ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING | DISABLE_NEWLINE_AUTO_RETURN;
constexpr UINT Utf8CodePage = 65001;
constexpr int ReadBatchRecords = 128; // records taken by one ReadConsoleInputW
constexpr DWORD CloseGraceMs = 3000;  // time the normal flow gets to reach a console read
constexpr DWORD CloseWorkMs = 60000;  // time the in-flow function gets to finish
// How a process ended by the console's control events reports its end (what the default
// handler gives: STATUS_CONTROL_C_EXIT).
constexpr UINT CloseExitCode = 0xC000013A;

static HANDLE inHandle = INVALID_HANDLE_VALUE;  // standard input while the console is open
static HANDLE outHandle = INVALID_HANDLE_VALUE; // standard output (found at first use)
static bool outIsConsole = false;               // outHandle is a console screen buffer
static bool consoleIsOpen = false;              // consoleOpen succeeded, no restore since
static DWORD savedInMode = 0;                   // input mode consoleOpen found
static DWORD savedOutMode = 0;                  // output mode consoleOpen found
static bool outModeSaved = false;               // savedOutMode holds a mode to give back
static UINT savedInCodePage = 0;                // input code page consoleOpen found
static UINT savedOutCodePage = 0;               // output code page consoleOpen found
static bool vtOutput = false;                   // the console takes VT sequences
static bool mouseWanted = false;                // consoleSetMouse's last word
static std::deque<ConsoleEvent> decoded;        // events decoded but not yet handed out
static ConsoleDecodeState decodeState;          // a surrogate half between records
static bool inputEnded = false;                 // the console input is gone
static std::string heldUtf8; // start of a UTF-8 character cut by the end of a write

static HANDLE wakeEvent = nullptr;         // set by the control handler to wake consoleRead
static HANDLE inFlowStarted = nullptr;     // set when consoleRead begins the in-flow ending
static void (*closeFn)() = nullptr;        // what onConsoleClose registered
static void (*closeInFlowFn)() = nullptr;  // what onConsoleCloseInFlow registered
static std::atomic<int> closeRequested{0}; // 1 when a close event waits for consoleRead
static std::atomic<int> ending{0};         // 1 once a thread has begun ending the process
static char emergencyReset[256];           // sent when a close event ends the process
static size_t emergencyLength = 0;
static SRWLOCK resetLock = SRWLOCK_INIT; // guards emergencyReset against the handler
static SRWLOCK closeLock = SRWLOCK_INIT; // held by holdCloseSignals, taken by the ending
static int holdDepth = 0;                // nesting of holdCloseSignals (main thread)
static bool handlerInstalled = false;    // SetConsoleCtrlHandler was called

// ---- Handles and output
// ----------------------------------------------------------------------------------

// The input handle, found at first use (consoleRead may come before consoleOpen).
static bool findInput() {
    if (inHandle == INVALID_HANDLE_VALUE || inHandle == nullptr)
        inHandle = GetStdHandle(STD_INPUT_HANDLE);
    return inHandle != nullptr && inHandle != INVALID_HANDLE_VALUE;
}

// The output handle, found at first use, and whether it is a console.
static void findOutput() {
    if (outHandle != INVALID_HANDLE_VALUE) return;
    outHandle = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode;
    outIsConsole = outHandle != nullptr && outHandle != INVALID_HANDLE_VALUE &&
                   GetConsoleMode(outHandle, &mode);
}

// Length of the start of a UTF-8 character at the end of s[0..n) that still lacks bytes.
static size_t cutUtf8Tail(const char* s, size_t n) {
    size_t k = 0;
    while (k < n && k < 3 && (static_cast<unsigned char>(s[n - 1 - k]) & 0xC0) == 0x80)
        k++;
    if (k == n) return 0;
    auto lead = static_cast<unsigned char>(s[n - 1 - k]);
    size_t need = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 1;
    if (lead < 0xC2) return 0;
    return k + 1 < need ? k + 1 : 0;
}

static void writeBytes(const char* bytes, size_t n) {
    while (n > 0) {
        DWORD done = 0;
        DWORD chunk = n > 0x10000 ? 0x10000 : DWORD(n);
        if (!WriteFile(outHandle, bytes, chunk, &done, nullptr) || done == 0) return;
        bytes += done;
        n -= done;
    }
}

static void writeWide(const wchar_t* w, size_t n) {
    while (n > 0) {
        DWORD done = 0;
        DWORD chunk = n > 0x4000 ? 0x4000 : DWORD(n);
        // Never split a surrogate pair between two calls.
        if (chunk < n && w[chunk - 1] >= 0xD800 && w[chunk - 1] <= 0xDBFF) chunk--;
        if (!WriteConsoleW(outHandle, w, chunk, &done, nullptr) || done == 0) return;
        w += done;
        n -= done;
    }
}

void consoleWrite(const char* bytes, size_t n) {
    findOutput();
    if (!outIsConsole) {
        writeBytes(bytes, n);
        return;
    }
    std::string text;
    text.reserve(heldUtf8.size() + n);
    text = heldUtf8;
    text.append(bytes, n);
    size_t cut = cutUtf8Tail(text.data(), text.size());
    heldUtf8.assign(text, text.size() - cut, cut);
    text.resize(text.size() - cut);
    if (text.empty()) return;
    int wn = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
    if (wn <= 0) return;
    std::wstring wide(size_t(wn), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), wn);
    writeWide(wide.data(), wide.size());
}

// ---- The ending ------------------------------------------------------------------------------

// Gives the console back its modes and code pages; safe from any thread.
static void restoreModes() {
    SetConsoleMode(inHandle, savedInMode);
    if (outModeSaved) SetConsoleMode(outHandle, savedOutMode);
    SetConsoleCP(savedInCodePage);
    SetConsoleOutputCP(savedOutCodePage);
}

// Runs the function of onConsoleClose, sends the emergency reset, gives the console back and
// ends the process. Only one thread does it; another one that arrives waits for the end.
[[noreturn]] static void endProcess() {
    if (ending.exchange(1) != 0) {
        for (;;)
            Sleep(INFINITE);
    }
    if (closeFn) closeFn();
    AcquireSRWLockShared(&resetLock);
    std::string reset(emergencyReset, emergencyLength);
    ReleaseSRWLockShared(&resetLock);
    if (!reset.empty() && outHandle != INVALID_HANDLE_VALUE) {
        // Plain ASCII escape sequences: the bytes go out unchanged either way.
        DWORD done;
        if (outIsConsole)
            WriteConsoleA(outHandle, reset.data(), DWORD(reset.size()), &done, nullptr);
        else
            writeBytes(reset.data(), reset.size());
    }
    if (consoleIsOpen) restoreModes();
    ExitProcess(CloseExitCode);
}

// Runs the in-flow function in normal context, then ends the way the handler does.
[[noreturn]] static void closeInFlow() {
    static bool running = false;
    if (!running && closeInFlowFn) {
        running = true;
        if (inFlowStarted) SetEvent(inFlowStarted);
        closeInFlowFn();
    }
    endProcess();
}

// Takes the ending on the handler's thread, once no lock-file transaction is in progress.
[[noreturn]] static void endFromHandler() {
    AcquireSRWLockExclusive(&closeLock);
    endProcess();
}

static BOOL WINAPI onControlEvent(DWORD type) {
    switch (type) {
    case CTRL_C_EVENT:
        // With processed input off ^C comes as a key; the event itself only arrives from
        // another program or while a child runs on the console, and never ends the editor.
        return TRUE;
    case CTRL_BREAK_EVENT: // held back while a program runs (holdKeyboardSignals)
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        break;
    default:
        return FALSE;
    }
    if (!closeInFlowFn || !wakeEvent) endFromHandler();
    closeRequested = 1;
    SetEvent(wakeEvent);
    // The process ends when this handler returns, so it only returns by ending it.
    if (WaitForSingleObject(inFlowStarted, CloseGraceMs) == WAIT_OBJECT_0)
        Sleep(CloseWorkMs); // the in-flow work ends the process itself within this time
    endFromHandler();
}

static void installHandler() {
    if (handlerInstalled) return;
    handlerInstalled = true;
    if (!wakeEvent) wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!inFlowStarted) inFlowStarted = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    SetConsoleCtrlHandler(onControlEvent, TRUE);
}

void onConsoleClose(void (*fn)()) {
    closeFn = fn;
    installHandler();
}

void onConsoleCloseInFlow(void (*fn)()) {
    closeInFlowFn = fn;
    installHandler();
}

void holdCloseSignals() {
    if (holdDepth++ == 0) AcquireSRWLockExclusive(&closeLock);
}

void releaseCloseSignals() {
    if (holdDepth == 0 || --holdDepth > 0) return;
    // A close event that came meanwhile goes on with the transaction complete.
    ReleaseSRWLockExclusive(&closeLock);
}

void consoleSetEmergencyReset(const char* bytes) {
    AcquireSRWLockExclusive(&resetLock);
    size_t n = strlen(bytes);
    if (n > sizeof emergencyReset - 1) n = sizeof emergencyReset - 1;
    memcpy(emergencyReset, bytes, n);
    emergencyLength = n;
    ReleaseSRWLockExclusive(&resetLock);
}

// ---- Modes -----------------------------------------------------------------------------------

bool consoleOpen() {
    if (consoleIsOpen) return true;
    inHandle = INVALID_HANDLE_VALUE;
    if (!findInput() || !GetConsoleMode(inHandle, &savedInMode)) return false;
    findOutput();
    outModeSaved = outIsConsole && GetConsoleMode(outHandle, &savedOutMode);
    savedInCodePage = GetConsoleCP();
    savedOutCodePage = GetConsoleOutputCP();

    if (!SetConsoleMode(inHandle, mouseWanted ? InputModeMouse : InputModeKeys)) return false;
    vtOutput = false;
    if (outModeSaved) {
        // Consoles before Windows 10 1607 refuse DISABLE_NEWLINE_AUTO_RETURN; VT output goes
        // without it (the screen writer addresses the cursor itself).
        vtOutput = SetConsoleMode(outHandle, OutputMode) ||
                   SetConsoleMode(outHandle, OutputMode & ~DWORD(DISABLE_NEWLINE_AUTO_RETURN));
        if (!vtOutput) {
            // A console without VT processing would print the screen's escape sequences as
            // text: the editor does not take it over.
            SetConsoleMode(inHandle, savedInMode);
            return false;
        }
    }
    SetConsoleOutputCP(Utf8CodePage);
    consoleIsOpen = true;
    heldUtf8.clear();
    if (!wakeEvent) wakeEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return true;
}

void consoleRestore() {
    if (!consoleIsOpen) return;
    restoreModes();
    consoleIsOpen = false;
}

bool consoleSize(int& cols, int& rows) {
    findOutput();
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!outIsConsole || !GetConsoleScreenBufferInfo(outHandle, &info)) return false;
    cols = info.srWindow.Right - info.srWindow.Left + 1;
    rows = info.srWindow.Bottom - info.srWindow.Top + 1;
    return cols > 0 && rows > 0;
}

void consoleSetMouse(bool on) {
    mouseWanted = on;
    if (consoleIsOpen) SetConsoleMode(inHandle, on ? InputModeMouse : InputModeKeys);
}

// ---- Input -----------------------------------------------------------------------------------

// Reads the records waiting (at least one when the input handle is signalled) and decodes them.
static void readRecords() {
    INPUT_RECORD recs[ReadBatchRecords];
    DWORD got = 0;
    if (!ReadConsoleInputW(inHandle, recs, ReadBatchRecords, &got)) {
        inputEnded = true;
        return;
    }
    std::vector<ConsoleEvent> events;
    for (DWORD i = 0; i < got; i++)
        consoleEventsFromRecord(recs[i], decodeState, events);
    decoded.insert(decoded.end(), events.begin(), events.end());
}

// Waits up to timeoutMs (INFINITE for ever) for records or a wake-up and decodes what came.
static void service(DWORD timeoutMs) {
    HANDLE handles[2] = {inHandle, wakeEvent};
    DWORD count = wakeEvent ? 2 : 1;
    DWORD r = WaitForMultipleObjects(count, handles, FALSE, timeoutMs);
    if (r == WAIT_OBJECT_0) {
        DWORD waiting = 0;
        if (!GetNumberOfConsoleInputEvents(inHandle, &waiting))
            inputEnded = true;
        else if (waiting > 0)
            readRecords();
    } else if (r == WAIT_FAILED) {
        inputEnded = true;
    }
}

int consoleRead(ConsoleEvent* out, int max) {
    if (closeRequested) closeInFlow();
    while (decoded.empty()) {
        if (closeRequested) closeInFlow();
        if (inputEnded || !findInput()) {
            // The console is gone: the same ending as a close event.
            if (closeInFlowFn) closeInFlow();
            if (closeFn) endProcess();
            return -1;
        }
        service(INFINITE);
    }
    int n = 0;
    while (n < max && !decoded.empty()) {
        out[n++] = decoded.front();
        decoded.pop_front();
    }
    return n;
}

bool closePending() {
    return closeRequested || (inputEnded && (closeInFlowFn || closeFn));
}

bool consolePending() {
    if (decoded.empty() && !inputEnded && findInput()) {
        DWORD waiting = 0;
        if (GetNumberOfConsoleInputEvents(inHandle, &waiting) && waiting > 0) readRecords();
    }
    return !decoded.empty() || inputEnded || closeRequested;
}

bool consoleWait(int timeoutMs) {
    ULONGLONG start = GetTickCount64();
    for (;;) {
        if (consolePending()) return true;
        if (inputEnded || !findInput()) return true; // the next read ends the editor
        ULONGLONG elapsed = GetTickCount64() - start;
        if (elapsed >= ULONGLONG(timeoutMs)) return false;
        service(DWORD(ULONGLONG(timeoutMs) - elapsed));
    }
}

int consoleMeasureText(const char* utf8, int timeoutMs) {
    (void)timeoutMs; // the console answers at once: nothing to wait for
    findOutput();
    if (!outIsConsole || !vtOutput) return -1;
    // The cursor is read before and after the text, and the difference taken: a console
    // that counts the escape sequence itself as text (wine's does) still moves by the text.
    static const char corner[] = "\x1b[1;1H";
    consoleWrite(corner, sizeof corner - 1);
    CONSOLE_SCREEN_BUFFER_INFO before, after;
    bool known = GetConsoleScreenBufferInfo(outHandle, &before);
    consoleWrite(utf8, strlen(utf8));
    known = known && GetConsoleScreenBufferInfo(outHandle, &after);
    static const char erase[] = "\x1b[1;1H\x1b[2K";
    consoleWrite(erase, sizeof erase - 1);
    if (!known || after.dwCursorPosition.Y != before.dwCursorPosition.Y) return -1;
    int cols = after.dwCursorPosition.X - before.dwCursorPosition.X;
    // No character takes more than two columns; anything else is no measurement.
    int chars = 0;
    for (const char* p = utf8; *p; p++)
        chars += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
    return cols < 0 || cols > 2 * chars ? -1 : cols;
}

// ---- Clipboard -------------------------------------------------------------------------------
//
// In clipboard.cpp.

} // namespace plat
