// Term: starting the program on a pty, moving bytes between it and libvterm, sending keys, the
// waiting calls with their deadlines and failure reports, and ending the program.
//
// All work happens on the test's own thread. A wait is a loop of poll() rounds over the pty
// master (output to read, room to write) and a pidfd of the child (its exit), so nothing ever
// sleeps for a fixed time and nothing changes the screen behind the test's back.
#include "term_impl.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utmp.h>

namespace e2e {

// ==== deadlines =====================================================================================

// ZIB_E2E_TIMEOUT_SCALE multiplies every deadline, for slow machines and sanitizer builds.
static double timeoutScale() {
    static const double scale = [] {
        const char* s = std::getenv("ZIB_E2E_TIMEOUT_SCALE");
        double v = s ? std::atof(s) : 1.0;
        return v > 0 ? v : 1.0;
    }();
    return scale;
}

static Millis scaled(Millis base) {
    return Millis(static_cast<long long>(static_cast<double>(base.count()) * timeoutScale()));
}

Clock::time_point Term::Impl::deadline() const { return Clock::now() + scaled(timeoutBase); }

static std::string seconds(Clock::duration d) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", std::chrono::duration<double>(d).count());
    return buf;
}

// ==== libvterm callbacks ============================================================================

// Rewrites libvterm's cursor-position report as the test asked (Term::setPositionReports).
// True when the bytes were such a report and have been handled.
static bool adjustPositionReport(Term::Impl* d, const char* s, size_t len) {
    int row = 0, col = 0;
    char end = 0;
    std::string text(s, len);
    if (text.size() < 6 || text[0] != '\x1b' || sscanf(text.c_str() + 1, "[%d;%d%c", &row, &col, &end) != 3 || end != 'R')
        return false;
    if (!d->positionReports) return true;
    int extra = 0;
    for (int c = 0; c < col - 1; c++) {
        VTermScreenCell cell{};
        if (vterm_screen_get_cell(d->screen, VTermPos{row - 1, c}, &cell) &&
            d->reportWide.find(char32_t(cell.chars[0])) != std::u32string::npos)
            extra++;
    }
    d->outQueue += "\x1b[" + std::to_string(row) + ";" + std::to_string(col + extra) + "R";
    return true;
}

static void onOutput(const char* s, size_t len, void* user) {
    auto* d = static_cast<Term::Impl*>(user);
    if (!d->probing && adjustPositionReport(d, s, len)) return;
    (d->probing ? d->probeBuf : d->outQueue).append(s, len);
}

static int onTermProp(VTermProp prop, VTermValue* val, void* user) {
    auto* d = static_cast<Term::Impl*>(user);
    switch (prop) {
    case VTERM_PROP_CURSORVISIBLE: d->cursorVisible = val->boolean; break;
    case VTERM_PROP_ALTSCREEN: d->altScreen = val->boolean; break;
    case VTERM_PROP_REVERSE: d->reverseScreen = val->boolean; break;
    case VTERM_PROP_MOUSE: d->mouseMode = val->number; break;
    case VTERM_PROP_TITLE: d->titleText = val->string ? val->string : ""; break;
    default: break;
    }
    return 1;  // accepted: libvterm only applies a property the user agrees to
}

static int onBell(void* user) {
    ++static_cast<Term::Impl*>(user)->bellCount;
    return 1;
}

static const VTermScreenCallbacks screenCallbacks = {
    nullptr,        // damage: cells are read on demand
    nullptr,        // moverect
    nullptr,        // movecursor: read from the state on demand
    onTermProp,     // settermprop
    onBell,         // bell
    nullptr,        // resize
    nullptr,        // sb_pushline: no scrollback kept
    nullptr,        // sb_popline
};

// ==== start and end =================================================================================

// The executable for `binary`: as given when it holds a "/", else the first match in `path`.
static std::string resolveBinary(const std::string& binary, const std::string& path) {
    if (binary.find('/') != std::string::npos) return binary;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find(':', start);
        if (end == std::string::npos) end = path.size();
        std::string dir = path.substr(start, end - start);
        std::string candidate = (dir.empty() ? "." : dir) + "/" + binary;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
        start = end + 1;
    }
    return binary;  // execve reports ENOENT
}

static void setEnv(std::vector<std::string>& env, const std::string& entry) {
    size_t eq = entry.find('=');
    std::string name = entry.substr(0, eq);
    env.erase(std::remove_if(env.begin(), env.end(),
                             [&](const std::string& e) {
                                 return e.compare(0, name.size() + 1, name + "=") == 0;
                             }),
              env.end());
    if (eq != std::string::npos) env.push_back(entry);
}

static std::vector<std::string> childEnvironment(const Sandbox& box,
                                                 const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    const char* path = std::getenv("PATH");
    setEnv(env, "HOME=" + box.home());
    setEnv(env, "USERPROFILE=" + box.home());
    setEnv(env, "LANG=C.UTF-8");
    // The editor picks its message language from the locale; the tests were written for
    // Japanese messages by default (English with "-e"), so the message locale says Japanese.
    setEnv(env, "LC_MESSAGES=ja_JP.UTF-8");
    setEnv(env, "TERM=xterm-256color");
    setEnv(env, std::string("PATH=") + (path && *path ? path : "/usr/local/bin:/usr/bin:/bin"));
    // Sanitizer settings of the test run apply to the program under test as well.
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "LLVM_PROFILE_FILE"})
        if (const char* v = std::getenv(name)) setEnv(env, std::string(name) + "=" + v);
    for (const std::string& e : extra) setEnv(env, e);
    return env;
}

static std::string envValue(const std::vector<std::string>& env, const std::string& name) {
    for (const std::string& e : env)
        if (e.compare(0, name.size() + 1, name + "=") == 0) return e.substr(name.size() + 1);
    return "";
}

Term Term::spawn(const std::string& binary, const std::vector<std::string>& args,
                 const Sandbox& box, int cols, int rows, const std::vector<std::string>& extraEnv) {
    auto d = std::make_unique<Impl>();

    d->vt = vterm_new(rows, cols);
    vterm_set_utf8(d->vt, 1);
    vterm_output_set_callback(d->vt, onOutput, d.get());
    d->state = vterm_obtain_state(d->vt);
    d->screen = vterm_obtain_screen(d->vt);
    vterm_screen_set_callbacks(d->screen, &screenCallbacks, d.get());
    vterm_screen_enable_altscreen(d->screen, 1);
    vterm_screen_reset(d->screen, 1);

    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    if (openpty(&d->masterFd, &d->slaveFd, nullptr, nullptr, &ws) < 0)
        throw std::runtime_error(std::string("openpty: ") + std::strerror(errno));
    fcntl(d->masterFd, F_SETFD, FD_CLOEXEC);
    fcntl(d->slaveFd, F_SETFD, FD_CLOEXEC);
    fcntl(d->masterFd, F_SETFL, fcntl(d->masterFd, F_GETFL) | O_NONBLOCK);
    // A terminal emulator in a UTF-8 locale marks its tty UTF-8, so canonical-mode erase works
    // on whole characters; otherwise the kernel's defaults stand.
    termios tio{};
    tcgetattr(d->slaveFd, &tio);
    tio.c_iflag |= IUTF8;
    tcsetattr(d->slaveFd, TCSANOW, &tio);
    tcgetattr(d->slaveFd, &d->initialTermios);

    // Everything the child needs is built before fork: after it only async-signal-safe calls.
    std::vector<std::string> env = childEnvironment(box, extraEnv);
    std::string exe = resolveBinary(binary, envValue(env, "PATH"));
    std::vector<std::string> argStrings;
    argStrings.push_back(binary);
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (std::string& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string cwd = box.root();

    int errPipe[2];
    if (pipe2(errPipe, O_CLOEXEC) < 0)
        throw std::runtime_error(std::string("pipe2: ") + std::strerror(errno));
    pid_t pid = fork();
    if (pid < 0) {
        int e = errno;
        close(errPipe[0]);
        close(errPipe[1]);
        throw std::runtime_error(std::string("fork: ") + std::strerror(e));
    }
    if (pid == 0) {
        // The child: default signal handling, the pty as controlling terminal and stdio.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
        close(d->masterFd);
        int stage = 0;
        if (login_tty(d->slaveFd) == 0) {
            stage = 1;
            if (chdir(cwd.c_str()) == 0) {
                stage = 2;
                // Nothing of the test process leaks into the program: every other fd closes
                // at exec (the error pipe included, which tells the parent exec succeeded).
                syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */);
                execve(exe.c_str(), argv.data(), envp.data());
            }
        }
        int report[2] = {stage, errno};
        ssize_t ignored = write(errPipe[1], report, sizeof report);
        (void)ignored;
        _exit(127);
    }

    close(errPipe[1]);
    int report[2];
    ssize_t n;
    do n = read(errPipe[0], report, sizeof report);
    while (n < 0 && errno == EINTR);
    close(errPipe[0]);
    d->childPid = pid;
    if (n == static_cast<ssize_t>(sizeof report)) {
        d->killAndReap();
        std::string step = report[0] == 1 ? "chdir " + cwd : report[0] == 0 ? "login_tty" : "execve";
        throw std::runtime_error("cannot start " + binary + ": " + step + ": " +
                                 std::strerror(report[1]));
    }
    d->pidFd = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));  // -1 on old kernels
    return Term(std::move(d));
}

Term::Term(std::unique_ptr<Impl> impl) : d(std::move(impl)) {}
Term::Term(Term&&) noexcept = default;
Term& Term::operator=(Term&&) noexcept = default;
Term::~Term() = default;

Term::Impl::~Impl() {
    if (childPid > 0 && !reaped) killAndReap();
    if (pidFd >= 0) close(pidFd);
    if (masterFd >= 0) close(masterFd);
    if (slaveFd >= 0) close(slaveFd);
    if (vt) vterm_free(vt);
}

void Term::Impl::killAndReap() {
    if (childPid <= 0 || reaped) return;
    // The child leads its own process group, so this reaches whatever it started and nothing
    // else; the child itself is not reaped yet, so its pid cannot have been reused.
    ::kill(-childPid, SIGKILL);
    ::kill(childPid, SIGKILL);
    int status = 0;
    pid_t r;
    do r = waitpid(childPid, &status, 0);
    while (r < 0 && errno == EINTR);
    reaped = true;
    exitResult = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    if (pidFd >= 0) {
        close(pidFd);
        pidFd = -1;
    }
}

void Term::Impl::checkExit() {
    if (childPid <= 0 || reaped) return;
    int status = 0;
    pid_t r;
    do r = waitpid(childPid, &status, WNOHANG);
    while (r < 0 && errno == EINTR);
    if (r != childPid) return;
    reaped = true;
    exitResult = WIFSIGNALED(status) ? -WTERMSIG(status) : WEXITSTATUS(status);
    if (pidFd >= 0) {
        close(pidFd);
        pidFd = -1;
    }
    // The slave stays open on our side, so the master never reports EOF: everything the
    // program wrote before it ended is in the pty now and one drain gets it all.
    readAvailable();
}

// ==== bytes in and out ==============================================================================

size_t Term::Impl::readAvailable() {
    size_t total = 0;
    char buf[65536];
    while (!masterClosed) {
        ssize_t n = read(masterFd, buf, sizeof buf);
        if (n > 0) {
            received.append(buf, static_cast<size_t>(n));
            vterm_input_write(vt, buf, static_cast<size_t>(n));
            total += static_cast<size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
        masterClosed = true;  // EOF or EIO: nothing more will come
    }
    if (!outQueue.empty()) flushOut();  // the terminal's answers to queries in that output
    return total;
}

void Term::Impl::flushOut() {
    while (!outQueue.empty() && !masterClosed) {
        ssize_t n = write(masterFd, outQueue.data(), outQueue.size());
        if (n > 0) {
            outQueue.erase(0, static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        masterClosed = true;
    }
}

size_t Term::Impl::step(Clock::time_point until) {
    auto left = std::chrono::ceil<Millis>(until - Clock::now());
    long long waitMs = std::max<long long>(0, left.count());
    // Without a pidfd, an exit is only noticed by asking, so the rounds are kept short.
    if (pidFd < 0 && !reaped) waitMs = std::min<long long>(waitMs, 10);
    pollfd fds[2];
    nfds_t nfds = 0;
    int masterIdx = -1, pidIdx = -1;
    if (!masterClosed) {
        masterIdx = static_cast<int>(nfds);
        fds[nfds++] = {masterFd, static_cast<short>(POLLIN | (outQueue.empty() ? 0 : POLLOUT)), 0};
    }
    if (pidFd >= 0 && !reaped) {
        pidIdx = static_cast<int>(nfds);
        fds[nfds++] = {pidFd, POLLIN, 0};
    }
    int r = poll(fds, nfds, static_cast<int>(waitMs));
    size_t got = 0;
    if (r > 0 && masterIdx >= 0) {
        if (fds[masterIdx].revents & (POLLIN | POLLHUP | POLLERR)) got += readAvailable();
        if (fds[masterIdx].revents & POLLOUT) flushOut();
    }
    if ((r > 0 && pidIdx >= 0 && fds[pidIdx].revents) || pidFd < 0) {
        size_t before = received.size();
        checkExit();
        got += received.size() - before;
    }
    return got;
}

void Term::Impl::sendQueued() {
    flushOut();
    auto until = deadline();
    while (!outQueue.empty() && !masterClosed && Clock::now() < until) step(until);
    if (!outQueue.empty()) {
        ADD_FAILURE() << "could not send " << outQueue.size()
                      << " bytes: the program is not reading its input\n"
                      << dump();
        outQueue.clear();
    }
}

void Term::send(std::string_view bytes) {
    d->outQueue.append(bytes);
    d->sendQueued();
}

void Term::type(std::string_view utf8) {
    std::string bytes(utf8);
    std::replace(bytes.begin(), bytes.end(), '\n', '\r');
    send(bytes);
}

void Term::press(Key key, unsigned mods) {
    static const VTermKey keys[] = {
        VTERM_KEY_UP,     VTERM_KEY_DOWN,     VTERM_KEY_LEFT,  VTERM_KEY_RIGHT,
        VTERM_KEY_HOME,   VTERM_KEY_END,      VTERM_KEY_INS,   VTERM_KEY_DEL,
        VTERM_KEY_PAGEUP, VTERM_KEY_PAGEDOWN, VTERM_KEY_ENTER, VTERM_KEY_TAB,
        VTERM_KEY_BACKSPACE, VTERM_KEY_ESCAPE,
    };
    auto k = static_cast<unsigned>(key);
    VTermKey vk = k < std::size(keys)
                      ? keys[k]
                      : static_cast<VTermKey>(VTERM_KEY_FUNCTION(k - static_cast<unsigned>(Key::F1) + 1));
    vterm_keyboard_key(d->vt, vk, static_cast<VTermModifier>(mods & 7));
    d->sendQueued();
}

void Term::ctrl(char letter) {
    unsigned char c = static_cast<unsigned char>(letter);
    if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
    if (c == ' ') c = '@';
    if (c == '?') {
        send("\x7f");
        return;
    }
    if (c < '@' || c > '_') {
        ADD_FAILURE() << "no control character for Ctrl+" << letter;
        return;
    }
    send(std::string(1, static_cast<char>(c & 0x1f)));
}

void Term::alt(char c) { send(std::string("\x1b") + c); }

// ==== waiting =======================================================================================

// Where a failure came from, as gtest prints it: the test line that waited.
#define E2E_FAIL_AT(loc) ADD_FAILURE_AT((loc).file_name(), (loc).line())

void Term::pump(Millis wait) {
    auto until = Clock::now() + wait;
    d->readAvailable();
    d->checkExit();
    while (Clock::now() < until) d->step(until);
}

bool Term::tryWaitFor(const std::function<bool()>& pred, Millis timeout) {
    auto until = Clock::now() + timeout;
    d->readAvailable();
    d->checkExit();
    while (!pred()) {
        if ((d->reaped && d->pidFd < 0) || Clock::now() >= until) return false;
        d->step(until);
    }
    return true;
}

// The common wait: until `pred` holds, then through the quiet period while it keeps holding.
// `detail` adds lines to a failure report (the row concerned, the expected screen).
static bool waitCore(Term& t, Term::Impl& d, const std::function<bool()>& pred,
                     const std::string& description, const std::function<std::string()>& detail,
                     Loc loc) {
    auto start = Clock::now();
    auto until = d.deadline();
    d.readAvailable();
    d.checkExit();
    while (!pred()) {
        if (d.reaped) {
            E2E_FAIL_AT(loc) << "the program ended (" << d.exitResult
                             << ") while waiting for: " << description << "\n"
                             << (detail ? detail() : "") << d.dump();
            return false;
        }
        if (Clock::now() >= until) {
            E2E_FAIL_AT(loc) << "timed out after " << seconds(Clock::now() - start)
                             << " waiting for: " << description << "\n"
                             << (detail ? detail() : "") << d.dump();
            return false;
        }
        d.step(until);
    }
    if (d.quiet.count() <= 0) return true;
    std::string matched = t.snapshot();
    auto quietEnd = Clock::now() + d.quiet;
    while (Clock::now() < quietEnd) {
        d.step(quietEnd);
        if (!pred()) {
            E2E_FAIL_AT(loc) << "the screen changed again after matching: " << description
                             << "\nmatched screen:\n" << matched << "then:\n"
                             << (detail ? detail() : "") << d.dump();
            return false;
        }
    }
    return true;
}

bool Term::waitFor(const std::function<bool()>& pred, std::string_view description, Loc loc) {
    return waitCore(*this, *d, pred, std::string(description), nullptr, loc);
}

static std::string trimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

static bool rowMatches(const Term& t, int row, const RowMatch& m) {
    std::string text = m.usesCursor() ? t.markedRow(row) : t.rowText(row);
    switch (m.kind) {
    case RowMatch::Exact: return text == trimRight(m.text);
    case RowMatch::Prefix: return text.compare(0, m.text.size(), m.text) == 0;
    case RowMatch::Substring: return text.find(m.text) != std::string::npos;
    }
    return false;
}

bool Term::expectRow(int row, const RowMatch& m, Loc loc) {
    if (row < 0 || row >= rows()) {
        E2E_FAIL_AT(loc) << "row " << row << " is off a screen of " << rows() << " rows";
        return false;
    }
    return waitCore(*this, *d, [&] { return rowMatches(*this, row, m); },
                    "row " + std::to_string(row) + " " + m.describe(),
                    [&] {
                        return "row " + std::to_string(row) + " is \"" +
                               (m.usesCursor() ? markedRow(row) : rowText(row)) + "\"\n";
                    },
                    loc);
}

bool Term::expectText(std::string_view text, Loc loc) {
    RowMatch m = contains(std::string(text));
    return waitCore(*this, *d,
                    [&] {
                        for (int r = 0; r < rows(); ++r)
                            if (rowMatches(*this, r, m)) return true;
                        return false;
                    },
                    "some row " + m.describe(), nullptr, loc);
}

// Rows as C++ string literals, ready to paste into expectScreen.
static std::string asLiterals(const std::vector<std::string>& rows) {
    std::string s = "{\n";
    for (const std::string& r : rows) {
        s += "    \"";
        for (char c : r) {
            if (c == '\\' || c == '"') s += '\\';
            s += c;
        }
        s += "\",\n";
    }
    return s + "}\n";
}

std::string Term::snapshotLiteral() const {
    std::vector<std::string> all;
    for (int r = 0; r < rows(); ++r) all.push_back(markedRow(r));
    return asLiterals(all);
}

bool Term::expectRows(int firstRow, const std::vector<std::string>& want, Loc loc) {
    if (firstRow < 0 || firstRow + static_cast<int>(want.size()) > rows()) {
        E2E_FAIL_AT(loc) << "rows " << firstRow << ".." << firstRow + want.size() - 1
                         << " are off a screen of " << rows() << " rows";
        return false;
    }
    auto same = [&](size_t i) { return rowMatches(*this, firstRow + static_cast<int>(i), want[i]); };
    auto detail = [&] {
        std::string s = "expected (* = differs now):\n";
        char num[16];
        for (size_t i = 0; i < want.size(); ++i) {
            std::snprintf(num, sizeof num, "%c%3d |", same(i) ? ' ' : '*',
                          firstRow + static_cast<int>(i));
            s += num + want[i] + "\n";
        }
        std::vector<std::string> actual;
        for (size_t i = 0; i < want.size(); ++i)
            actual.push_back(markedRow(firstRow + static_cast<int>(i)));
        return s + "actual, as an expectation:\n" + asLiterals(actual);
    };
    return waitCore(*this, *d,
                    [&] {
                        for (size_t i = 0; i < want.size(); ++i)
                            if (!same(i)) return false;
                        return true;
                    },
                    "rows " + std::to_string(firstRow) + ".." +
                        std::to_string(firstRow + static_cast<int>(want.size()) - 1) +
                        " as expected",
                    detail, loc);
}

bool Term::expectScreen(const std::vector<std::string>& want, Loc loc) {
    if (static_cast<int>(want.size()) != rows()) {
        std::vector<std::string> actual;
        for (int r = 0; r < rows(); ++r) actual.push_back(markedRow(r));
        E2E_FAIL_AT(loc) << "expectScreen got " << want.size() << " rows for a screen of "
                         << rows() << "; the screen now, as an expectation:\n"
                         << asLiterals(actual);
        return false;
    }
    // Every row in cursor notation, so the cursor must be where the expectation puts it.
    std::vector<std::string> wantRows;
    for (const std::string& r : want) wantRows.push_back(trimRight(r));
    auto same = [&](int r) { return markedRow(r) == wantRows[static_cast<size_t>(r)]; };
    auto detail = [&] {
        std::string s = "expected (* = differs now):\n";
        char num[16];
        for (int r = 0; r < rows(); ++r) {
            std::snprintf(num, sizeof num, "%c%3d |", same(r) ? ' ' : '*', r);
            s += num + wantRows[static_cast<size_t>(r)] + "\n";
        }
        std::vector<std::string> actual;
        for (int r = 0; r < rows(); ++r) actual.push_back(markedRow(r));
        return s + "actual, as an expectation:\n" + asLiterals(actual);
    };
    return waitCore(*this, *d,
                    [&] {
                        for (int r = 0; r < rows(); ++r)
                            if (!same(r)) return false;
                        return true;
                    },
                    "the screen as expected", detail, loc);
}

bool Term::waitCursor(int row, int col, Loc loc) {
    return waitCore(*this, *d, [&] { return cursor() == Pos{row, col}; },
                    "cursor at row " + std::to_string(row) + " col " + std::to_string(col),
                    nullptr, loc);
}

bool Term::settle(Millis quiet, Loc loc) {
    auto start = Clock::now();
    auto until = d->deadline();
    d->readAvailable();
    auto lastOutput = Clock::now();
    while (Clock::now() - lastOutput < quiet) {
        if (Clock::now() >= until) {
            E2E_FAIL_AT(loc) << "the program did not fall silent for " << quiet.count()
                             << " ms within " << seconds(Clock::now() - start) << "\n"
                             << d->dump();
            return false;
        }
        if (d->step(std::min(lastOutput + quiet, until)) > 0) lastOutput = Clock::now();
    }
    return true;
}

Millis Term::timeout() const { return scaled(d->timeoutBase); }
void Term::setTimeout(Millis base) { d->timeoutBase = base; }
void Term::setPositionReports(bool on, std::u32string wide) {
    d->positionReports = on;
    d->reportWide = std::move(wide);
}

void Term::setQuietPeriod(Millis quiet) { d->quiet = quiet; }

// ==== window and process ============================================================================

void Term::resize(int cols, int rows) {
    d->readAvailable();  // output meant for the old size lands at the old size
    vterm_set_size(d->vt, rows, cols);
    winsize ws{};
    ws.ws_col = static_cast<unsigned short>(cols);
    ws.ws_row = static_cast<unsigned short>(rows);
    if (ioctl(d->masterFd, TIOCSWINSZ, &ws) < 0)
        ADD_FAILURE() << "TIOCSWINSZ: " << std::strerror(errno);
}

void Term::kill(int sig) {
    if (!d->reaped) ::kill(d->childPid, sig);
}

void Term::hangUp() {
    d->readAvailable();
    if (d->masterFd >= 0) close(d->masterFd);
    d->masterFd = -1;
    d->masterClosed = true;
}

bool Term::running() {
    d->checkExit();
    return !d->reaped;
}

int Term::pid() const { return d->childPid; }

int Term::waitExit(Loc loc) {
    auto start = Clock::now();
    auto until = d->deadline();
    d->readAvailable();
    d->checkExit();
    while (!d->reaped && Clock::now() < until) d->step(until);
    if (!d->reaped) {
        E2E_FAIL_AT(loc) << "the program did not end within " << seconds(Clock::now() - start)
                         << "; killing it\n" << d->dump();
        d->killAndReap();
        d->readAvailable();
    }
    return d->exitResult;
}

} // namespace e2e
