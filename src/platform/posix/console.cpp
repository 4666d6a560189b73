// The console on POSIX: the terminal on standard input and output in raw mode, its input
// decoded into console events (termdecode.h), window-size changes through SIGWINCH and a
// self-pipe, hang-up and termination handled by giving the terminal back before the process
// ends, and the clipboard through OSC 52.
//
// How the console calls map onto the terminal:
//   consoleOpen/Restore  tcgetattr/tcsetattr on standard input (raw mode, described below)
//   consoleSize          TIOCGWINSZ on standard output, else standard input
//   consoleWrite         write(2) on standard output, retrying short writes and EINTR
//   consoleRead          poll(2) on standard input and the SIGWINCH pipe; reads of up to 128
//                        bytes decoded into events; a pending size change becomes Resize
//   consolePending       events already decoded, or input or a size change ready now
//   consoleSetMouse      writes "\e[?1000h\e[?1006h" / "\e[?1000l\e[?1006l" itself
//   bracketed paste      a paste arrives as one Paste event; one whose end marker does not
//                        come within PasteQuietMs of silence ends there
//   onConsoleClose       SIGHUP and SIGTERM handlers; end of input counts as a hang-up
//   onConsoleCloseInFlow the handlers only record the signal and wake consoleRead through the
//                        SIGWINCH pipe; consoleRead then runs the function in normal context.
//                        SIGALRM, armed by the first signal, ends the process from the signal
//                        path when the program does not come back to read within the grace time;
//                        closePending tells long work that the ending waits for it
//   clipboardSetText     "\e]52;c;<base64>\a" written to the terminal
#include <cerrno>
#include <csignal>
#include <cstring>
#include <cstdint>
#include <ctime>
#include <deque>
#include <string>
#include <vector>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include "platform/platform.h"
#include "platform/posix/termdecode.h"
#include "platform/posix/writefully.h"

namespace plat {

constexpr size_t ReadBatchBytes = 128;   // bytes taken from the terminal per read
constexpr size_t HeldBytesMax = 64;      // a cut-off sequence or character waiting for the rest
constexpr int PasteQuietMs = 1000;       // silence that ends a paste whose end marker was lost

static bool consoleIsOpen = false;       // raw mode is on and savedTermios is valid
static struct termios savedTermios;      // the terminal as consoleOpen found it
static int winchPipe[2] = {-1, -1};      // SIGWINCH writes a byte to [1]; the reader polls [0]
static std::deque<ConsoleEvent> decoded; // events decoded but not yet handed out
static unsigned char heldBytes[HeldBytesMax];  // start of a UTF-8 character still arriving
static size_t heldCount = 0;
static PasteState paste;                 // a bracketed paste being received
static bool inputEnded = false;          // end of file or an error on the terminal
static void (*closeFn)() = nullptr;      // what onConsoleClose registered
static char emergencyReset[256];         // sent when a signal ends the process
static volatile sig_atomic_t emergencyLength = 0;
static void (*closeInFlowFn)() = nullptr;       // what onConsoleCloseInFlow registered
static volatile sig_atomic_t closeSignal = 0;  // the close signal waiting for consoleRead; 0 none
constexpr unsigned CloseGraceSeconds = 10;      // time the normal flow gets to reach a read
constexpr unsigned CloseWorkSeconds = 60;       // time the in-flow function gets to finish

// ---- Signals ---------------------------------------------------------------------------------

static void onWindowChange(int) {
    int saved = errno;
    char b = 1;
    if (winchPipe[1] >= 0) (void)!write(winchPipe[1], &b, 1);
    errno = saved;
}

// Runs in a signal handler (or when input ends): only async-signal-safe calls.
static void endProcess(int sig) {
    if (closeFn) closeFn();
    (void)writeFully(STDOUT_FILENO, emergencyReset, static_cast<size_t>(emergencyLength));
    if (consoleIsOpen) tcsetattr(STDIN_FILENO, TCSANOW, &savedTermios);
    // End with the signal itself, so that the parent sees how the process died.
    struct sigaction dfl;
    memset(&dfl, 0, sizeof dfl);
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(sig, &dfl, nullptr);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    raise(sig);
    _exit(128 + sig);
}

// With an in-flow function and a wake-up pipe the signal is only recorded: the next console
// read does the ending. Without them (before the console is open) it ends here as before.
static void onCloseSignal(int sig) {
    if (!closeInFlowFn || winchPipe[1] < 0) endProcess(sig);
    int saved = errno;
    if (closeSignal == 0) {
        closeSignal = sig;
        alarm(CloseGraceSeconds);
    }
    char b = 1;
    (void)!write(winchPipe[1], &b, 1);
    errno = saved;
}

// The normal flow did not finish the ending in time: the signal path's cleanup still runs.
static void onCloseTimeout(int) { endProcess(closeSignal ? closeSignal : SIGHUP); }

// Runs the in-flow function in normal context, then ends the way the signal path does.
[[noreturn]] static void closeInFlow(int sig) {
    static bool running = false;
    if (!running && closeInFlowFn) {
        running = true;
        alarm(CloseWorkSeconds);
        closeInFlowFn();
    }
    endProcess(sig);
    _exit(128 + sig);
}

static void installHandler(int sig, void (*handler)(int)) {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    // The close signals block each other, so that one ending cannot be cut by the other.
    sigaddset(&sa.sa_mask, SIGHUP);
    sigaddset(&sa.sa_mask, SIGTERM);
    sigaddset(&sa.sa_mask, SIGALRM);
    sa.sa_flags = SA_RESTART;
    sigaction(sig, &sa, nullptr);
}

// ---- Raw mode --------------------------------------------------------------------------------

bool consoleOpen() {
    if (consoleIsOpen) return true;
    if (!isatty(STDIN_FILENO) || tcgetattr(STDIN_FILENO, &savedTermios) != 0) return false;
    struct termios raw = savedTermios;
    // Input: no break to SIGINT, no CR->NL (Enter stays 13), no NL->CR, no dropped CR, no
    // parity check or stripping of the eighth bit, no XON/XOFF (^S and ^Q arrive as keys).
    raw.c_iflag &= ~(BRKINT | ICRNL | INLCR | IGNCR | INPCK | ISTRIP | PARMRK | IXON);
    // Output: bytes go out as written; the screen writer addresses the cursor itself.
    raw.c_oflag &= ~OPOST;
    // Eight-bit characters, no parity.
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    // No echo, no line editing, no signals from ^C ^Z ^\ (they arrive as 3, 26, 28), no ^V.
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    // A read returns as soon as one byte is there (poll does the waiting).
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // TCSADRAIN keeps keys typed ahead of the start.
    if (tcsetattr(STDIN_FILENO, TCSADRAIN, &raw) != 0) return false;
    consoleIsOpen = true;

    if (winchPipe[0] < 0 && pipe(winchPipe) == 0) {
        for (int fd : winchPipe) {
            fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
            fcntl(fd, F_SETFD, FD_CLOEXEC);
        }
        installHandler(SIGWINCH, onWindowChange);
    }
    return true;
}

void consoleRestore() {
    if (!consoleIsOpen) return;
    tcsetattr(STDIN_FILENO, TCSADRAIN, &savedTermios);
    consoleIsOpen = false;
}

bool consoleSize(int& cols, int& rows) {
    struct winsize ws;
    if ((ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0) &&
        (ioctl(STDIN_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0))
        return false;
    cols = ws.ws_col;
    rows = ws.ws_row;
    return ws.ws_row > 0;
}

void consoleWrite(const char* bytes, size_t n) {
    // A failure means the terminal is gone; nothing sensible is left to do with the bytes.
    (void)writeFully(STDOUT_FILENO, bytes, n, WhenFull::Wait);
}

// ---- Input -----------------------------------------------------------------------------------

static bool readyNow(int fd) {
    struct pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR));
}

// Reads what the terminal has and decodes it. A sequence or character cut at the end of a read
// is completed from bytes already waiting; an escape sequence that stays cut becomes plain
// characters, a UTF-8 character waits for its remaining bytes.
static void readTerminal() {
    unsigned char buf[HeldBytesMax + ReadBatchBytes];
    size_t have = heldCount;
    memcpy(buf, heldBytes, heldCount);
    heldCount = 0;
    for (;;) {
        size_t room = sizeof buf - have;
        if (room > ReadBatchBytes) room = ReadBatchBytes;
        ssize_t r = read(STDIN_FILENO, buf + have, room);
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) break;
        if (r <= 0) {
            inputEnded = true;
            break;
        }
        have += static_cast<size_t>(r);
        std::vector<ConsoleEvent> events;
        size_t used = decodeTerminalInput(buf, have, false, events, paste);
        decoded.insert(decoded.end(), events.begin(), events.end());
        memmove(buf, buf + used, have - used);
        have -= used;
        if (have == 0 || !readyNow(STDIN_FILENO)) break;
    }
    if (have == 0) return;
    if ((buf[0] >= 0x80 || paste.active) && !inputEnded) {
        // At most three bytes of one character, or the cut start of a paste's end marker.
        memcpy(heldBytes, buf, have);
        heldCount = have;
        return;
    }
    std::vector<ConsoleEvent> events;
    decodeTerminalInput(buf, have, true, events, paste);
    if (inputEnded) endPaste(paste, events);
    decoded.insert(decoded.end(), events.begin(), events.end());
}

// Takes a size change signalled through the pipe; true when there was one.
static bool takeWindowChange() {
    char drain[64];
    bool any = false;
    while (winchPipe[0] >= 0 && read(winchPipe[0], drain, sizeof drain) > 0) any = true;
    if (any) {
        ConsoleEvent e;
        e.kind = ConsoleEvent::Resize;
        decoded.push_back(e);
    }
    return any;
}

// Waits up to timeoutMs (-1 for ever) for input or a size change and decodes what came.
static void service(int timeoutMs) {
    struct pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {winchPipe[0], POLLIN, 0}};
    int count = winchPipe[0] >= 0 ? 2 : 1;
    // Inside a paste, a silence ends it: a lost end marker must not turn every later key into
    // pasted text.
    bool pasting = paste.active;
    if (pasting && (timeoutMs < 0 || timeoutMs > PasteQuietMs)) timeoutMs = PasteQuietMs;
    int ready = poll(p, count, timeoutMs);
    if (ready == 0 && pasting) {
        std::vector<ConsoleEvent> events;
        heldCount = 0;  // a cut marker that never finished is dropped with the paste's end
        endPaste(paste, events);
        decoded.insert(decoded.end(), events.begin(), events.end());
        return;
    }
    if (ready <= 0) return;
    if (count == 2 && (p[1].revents & POLLIN)) takeWindowChange();
    if (p[0].revents & (POLLIN | POLLHUP | POLLERR)) readTerminal();
}

int consoleRead(ConsoleEvent* out, int max) {
    if (closeSignal) closeInFlow(closeSignal);
    while (decoded.empty()) {
        if (closeSignal) closeInFlow(closeSignal);
        if (inputEnded) {
            // The terminal is gone: the same ending as a hang-up.
            if (closeInFlowFn) closeInFlow(SIGHUP);
            if (closeFn) endProcess(SIGHUP);
            return -1;
        }
        service(-1);
    }
    int n = 0;
    while (n < max && !decoded.empty()) {
        out[n++] = decoded.front();
        decoded.pop_front();
    }
    return n;
}

// Finds a cursor-position report (ESC [ row ; col R) in bytes[0..n): its start and length, and
// the column. Returns 1 when found, 0 when none, 2 when one may still be arriving at the end.
static int findPositionReport(const unsigned char* b, size_t n, size_t& at, size_t& len, int& col) {
    for (size_t i = 0; i < n; i++) {
        if (b[i] != 0x1B) continue;
        size_t k = i + 1;
        if (k == n) return 2;
        if (b[k++] != '[') continue;
        int fields[2] = {0, 0}, field = 0;
        bool digits = false;
        for (; k < n; k++) {
            if (b[k] >= '0' && b[k] <= '9' && fields[field] < 10000) {
                fields[field] = fields[field] * 10 + (b[k] - '0');
                digits = true;
            } else if (b[k] == ';' && field == 0 && digits) {
                field = 1;
                digits = false;
            } else {
                break;
            }
        }
        if (k == n) return 2;
        if (b[k] == 'R' && field == 1 && digits) {
            at = i;
            len = k + 1 - i;
            col = fields[1];
            return 1;
        }
    }
    return 0;
}

int consoleMeasureText(const char* utf8, int timeoutMs) {
    std::string query = "\x1b[1;1H";
    query += utf8;
    query += "\x1b[6n";
    consoleWrite(query.data(), query.size());
    std::string got;  // what the terminal sent meanwhile
    int col = -1;
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        size_t at = 0, len = 0;
        const unsigned char* b = reinterpret_cast<const unsigned char*>(got.data());
        int found = findPositionReport(b, got.size(), at, len, col);
        if (found == 1) {
            got.erase(at, len);
            break;
        }
        col = -1;
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long elapsed = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        if (elapsed >= timeoutMs || inputEnded) break;
        struct pollfd p = {STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, int(timeoutMs - elapsed)) <= 0) continue;
        char buf[256];
        ssize_t r = read(STDIN_FILENO, buf, sizeof buf);
        if (r < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (r <= 0) {
            inputEnded = true;
            break;
        }
        got.append(buf, size_t(r));
    }
    static const char erase[] = "\x1b[1;1H\x1b[2K";
    consoleWrite(erase, sizeof erase - 1);
    if (!got.empty()) {
        // Keys typed meanwhile: decoded as if they had just been read, a cut UTF-8 character
        // or paste marker kept for the next read.
        std::vector<ConsoleEvent> events;
        const unsigned char* b = reinterpret_cast<const unsigned char*>(got.data());
        size_t used = decodeTerminalInput(b, got.size(), false, events, paste);
        size_t rest = got.size() - used;
        if (rest && (b[used] >= 0x80 || paste.active) && rest <= HeldBytesMax && heldCount == 0) {
            memcpy(heldBytes, b + used, rest);
            heldCount = rest;
        } else if (rest) {
            decodeTerminalInput(b + used, rest, true, events, paste);
        }
        decoded.insert(decoded.end(), events.begin(), events.end());
    }
    return col < 1 ? -1 : col - 1;
}

bool closePending() {
    return closeSignal != 0 || (inputEnded && (closeInFlowFn || closeFn));
}

bool consolePending() {
    if (decoded.empty()) service(0);
    return !decoded.empty() || inputEnded || closeSignal;
}

bool consoleWait(int timeoutMs) {
    struct timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    for (;;) {
        if (consolePending()) return true;
        struct timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long elapsed = (now.tv_sec - start.tv_sec) * 1000L + (now.tv_nsec - start.tv_nsec) / 1000000L;
        if (elapsed >= timeoutMs) return false;
        service(int(timeoutMs - elapsed));
    }
}

void consoleSetMouse(bool on) {
    if (!consoleIsOpen) return;
    const char* s = on ? "\x1b[?1000h\x1b[?1006h" : "\x1b[?1000l\x1b[?1006l";
    consoleWrite(s, strlen(s));
}

void consoleSetEmergencyReset(const char* bytes) {
    // Keep the handlers from reading a half-copied text.
    sigset_t block, old;
    sigemptyset(&block);
    sigaddset(&block, SIGHUP);
    sigaddset(&block, SIGTERM);
    sigaddset(&block, SIGALRM);
    sigprocmask(SIG_BLOCK, &block, &old);
    size_t n = strlen(bytes);
    if (n > sizeof emergencyReset - 1) n = sizeof emergencyReset - 1;
    memcpy(emergencyReset, bytes, n);
    emergencyLength = static_cast<sig_atomic_t>(n);
    sigprocmask(SIG_SETMASK, &old, nullptr);
}

void onConsoleClose(void (*fn)()) {
    closeFn = fn;
    installHandler(SIGHUP, onCloseSignal);
    installHandler(SIGTERM, onCloseSignal);
}

void onConsoleCloseInFlow(void (*fn)()) {
    closeInFlowFn = fn;
    installHandler(SIGALRM, onCloseTimeout);
}

// ---- Clipboard -------------------------------------------------------------------------------

bool clipboardSetText(const char* utf8, size_t n) {
    if (!consoleIsOpen) return false;
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string s = "\x1b]52;c;";
    s.reserve(s.size() + (n + 2) / 3 * 4 + 1);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8);
    for (size_t i = 0; i < n; i += 3) {
        uint32_t v = p[i] << 16;
        if (i + 1 < n) v |= p[i + 1] << 8;
        if (i + 2 < n) v |= p[i + 2];
        s += digits[(v >> 18) & 63];
        s += digits[(v >> 12) & 63];
        s += i + 1 < n ? digits[(v >> 6) & 63] : '=';
        s += i + 2 < n ? digits[v & 63] : '=';
    }
    s += '\a';
    consoleWrite(s.data(), s.size());
    return true;
}

}  // namespace plat
