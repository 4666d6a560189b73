// Running programs on Win32: a command line through "cmd.exe /c" (the processor %ComSpec%
// names), or an interactive command processor, started with CreateProcessW on the editor's
// console and waited for. Ctrl+C reaches the program (it shares the console); the editor
// swallows it while it waits.
#include "platform/platform.h"
#include "platform/win32/wide.h"

#include <cerrno>
#include <cstring>
#include <string>

namespace plat {

// The command processor: %ComSpec%, else cmd.exe found along the search path.
static std::wstring commandProcessor() {
    std::string spec;
    if (envGet("ComSpec", spec) && !spec.empty()) return widen(spec);
    return L"cmd.exe";
}

// Quotes a program path for a command line when it holds a space.
static std::wstring quotedProgram(const std::wstring& program) {
    if (program.find_first_of(L" \t") == std::wstring::npos) return program;
    return L"\"" + program + L"\"";
}

// The system's description of a Win32 error, as UTF-8 without the trailing line end.
static std::string win32ErrorText(DWORD error) {
    wchar_t* buf = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, 0, reinterpret_cast<wchar_t*>(&buf), 0, nullptr);
    std::string text = n && buf ? narrow(buf, n) : "error " + std::to_string(error);
    if (buf) LocalFree(buf);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

// Starts a command line in dir (the current directory when empty) and waits for it. The
// program sees the editor's standard handles and console.
static ChildResult runAndWait(const std::wstring& application, std::wstring commandLine,
                              const char* dir) {
    ChildResult result;
    std::wstring wdir;
    if (dir && *dir) {
        wdir = widePath(dir);
        DWORD attrs = GetFileAttributesW(wdir.c_str());
        if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_DIRECTORY)) {
            result.failedStep = 2;
            result.error =
                win32ErrorText(attrs == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_DIRECTORY);
            return result;
        }
    }
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(application.empty() ? nullptr : application.c_str(), commandLine.data(),
                        nullptr, nullptr, TRUE, 0, nullptr, wdir.empty() ? nullptr : wdir.c_str(),
                        &si, &pi)) {
        DWORD error = GetLastError();
        result.failedStep = 3;
        result.error = win32ErrorText(error);
        return result;
    }
    CloseHandle(pi.hThread);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD code = 0;
    result.started = true;
    result.status = GetExitCodeProcess(pi.hProcess, &code) ? int(code) : -1;
    CloseHandle(pi.hProcess);
    return result;
}

int runShell(const char* command) {
    if (!command) return -1;
    std::wstring processor = commandProcessor();
    // cmd.exe takes everything after "/c" as the command line, quotes and all; the outer quotes
    // with /s keep a command that begins with a quoted program whole.
    std::wstring line = quotedProgram(processor) + L" /s /c \"" + widen(command) + L"\"";
    ChildResult r = runAndWait(std::wstring(), line, nullptr);
    return r.started ? r.status : -1;
}

// Swallows Ctrl+C and Ctrl+Break while installed; every other event goes on to the next
// handler. A handler function, unlike ignoring the keys outright, is not inherited by the
// programs the editor starts.
static BOOL WINAPI ignoreInterrupt(DWORD type) {
    return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT;
}

static int ignoreDepth = 0; // holds of ignoreInterrupt in force

static void ignoreInterrupts(bool on) {
    if (on ? ignoreDepth++ == 0 : --ignoreDepth == 0)
        SetConsoleCtrlHandler(ignoreInterrupt, on ? TRUE : FALSE);
}

ChildResult runInTerminal(const char* command, const char* shell, const char* dir) {
    // Ctrl+C on the console reaches every process attached to it: the editor ignores it until
    // the program has ended, and takes back the console modes the program may have changed.
    ignoreInterrupts(true);
    HANDLE in = GetStdHandle(STD_INPUT_HANDLE), out = GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD inMode = 0, outMode = 0;
    bool haveIn = GetConsoleMode(in, &inMode), haveOut = GetConsoleMode(out, &outMode);
    ChildResult r;
    if (command) {
        std::wstring processor = commandProcessor();
        std::wstring line = quotedProgram(processor) + L" /s /c \"" + widen(command) + L"\"";
        r = runAndWait(std::wstring(), line, dir);
    } else {
        // A POSIX shell path (the default when SHELL is not set) means the command processor.
        std::wstring program =
            shell && *shell && shell[0] != '/' ? widen(shell) : commandProcessor();
        r = runAndWait(std::wstring(), quotedProgram(program), dir);
    }
    if (haveIn) SetConsoleMode(in, inMode);
    if (haveOut) SetConsoleMode(out, outMode);
    ignoreInterrupts(false);
    return r;
}

static bool holding = false; // holdKeyboardSignals(true) is in force

void holdKeyboardSignals(bool hold) {
    if (hold == holding) return;
    holding = hold;
    ignoreInterrupts(hold);
}

} // namespace plat
