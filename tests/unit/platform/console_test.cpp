// The POSIX console against a real pseudo-terminal: raw mode and its exact restoration, key
// bytes and window-size changes arriving as events, the bytes of mouse and clipboard
// switching, and a termination signal giving the terminal back. Each case runs in a child
// process whose standard input and output are the terminal's slave side; the child reports
// the first failed check through its exit status.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace {

struct Pty {
    int master = -1;
    int slave = -1;  // the parent's own handle, to look at the terminal's modes
    pid_t child = -1;
    termios initial;  // the terminal's modes before the child touched them
};

// Starts fn in a child whose controlling terminal is a new pseudo-terminal on fds 0 and 1.
Pty startInPty(int (*fn)()) {
    Pty p;
    p.master = posix_openpt(O_RDWR | O_NOCTTY);
    if (p.master < 0 || grantpt(p.master) != 0 || unlockpt(p.master) != 0) return p;
    std::string name = ptsname(p.master);
    struct winsize ws = {24, 80, 0, 0};
    ioctl(p.master, TIOCSWINSZ, &ws);
    p.slave = open(name.c_str(), O_RDWR | O_NOCTTY);
    tcgetattr(p.slave, &p.initial);
    p.child = fork();
    if (p.child == 0) {
        close(p.slave);
        setsid();
        int s = open(name.c_str(), O_RDWR);  // becomes the controlling terminal
        if (s < 0) _exit(100);
        dup2(s, 0);
        dup2(s, 1);
        close(s);
        close(p.master);
        _exit(fn());
    }
    return p;
}

// Reads from the master until `marker` has been seen or three seconds passed.
std::string readUntil(const Pty& p, const std::string& marker) {
    std::string got;
    for (int waited = 0; got.find(marker) == std::string::npos && waited < 3000; waited += 10) {
        struct pollfd fd = {p.master, POLLIN, 0};
        if (poll(&fd, 1, 10) <= 0) continue;
        char buf[256];
        ssize_t n = read(p.master, buf, sizeof buf);
        if (n <= 0) break;
        got.append(buf, static_cast<size_t>(n));
    }
    return got;
}

void send(const Pty& p, const std::string& bytes) {
    ASSERT_EQ(write(p.master, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
}

// Waits up to five seconds for the child; returns its wait status (-1 when it did not end).
int waitChild(const Pty& p) {
    int status = 0;
    for (int waited = 0; waited < 5000; waited += 10) {
        if (waitpid(p.child, &status, WNOHANG) == p.child) return status;
        usleep(10000);
    }
    kill(p.child, SIGKILL);
    waitpid(p.child, &status, 0);
    return -1;
}

// Waits for the child and closes the terminal; returns the child's wait status.
int finish(Pty& p) {
    int status = waitChild(p);
    close(p.master);
    close(p.slave);
    return status;
}

void say(const char* s) { plat::consoleWrite(s, strlen(s)); }

bool sameModes(const termios& a, const termios& b) {
    return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag &&
           a.c_lflag == b.c_lflag && memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0;
}

// Reads one event, waiting; false on a read that yields nothing.
bool readOne(plat::ConsoleEvent& e) { return plat::consoleRead(&e, 1) == 1; }

int rawModeChild() {
    termios before, raw, after;
    tcgetattr(0, &before);
    if (!plat::consoleOpen()) return 1;
    tcgetattr(0, &raw);
    if (raw.c_lflag & (ECHO | ICANON | ISIG | IEXTEN)) return 2;
    if (raw.c_iflag & (IXON | ICRNL | INLCR)) return 3;
    plat::consoleRestore();
    tcgetattr(0, &after);
    if (!sameModes(before, after)) return 4;
    int cols = 0, rows = 0;
    if (!plat::consoleSize(cols, rows) || cols != 80 || rows != 24) return 5;
    return 0;
}

int readChild() {
    if (!plat::consoleOpen()) return 1;
    say("ready1\n");
    plat::ConsoleEvent e[8];
    int got = 0;
    while (got < 5) {
        int n = plat::consoleRead(e + got, 8 - got);
        if (n <= 0) return 2;
        got += n;
    }
    if (e[0].ch != 'a' || e[1].ch != 3 || e[2].ch != 13 || e[3].ch != 19) return 3;
    if (e[4].ch != 0 || e[4].virtualKey != plat::VkUp || e[4].mods != plat::ModShift) return 4;
    if (plat::consolePending()) return 5;
    say("ready2\n");
    if (!readOne(e[0]) || e[0].kind != plat::ConsoleEvent::Resize) return 6;
    int cols = 0, rows = 0;
    if (!plat::consoleSize(cols, rows) || cols != 100 || rows != 30) return 7;
    say("ready3\n");
    // An Escape typed alone is an Escape, and a pasted Japanese text is whole.
    if (!readOne(e[0]) || e[0].ch != 27) return 8;
    say("ready4\n");
    std::u32string text;
    while (text.size() < 200) {
        if (!readOne(e[0])) return 9;
        text += e[0].ch;
    }
    if (text != std::u32string(200, U'あ')) return 10;
    // A character whose last byte comes later waits for it.
    say("ready5\n");
    if (!readOne(e[0]) || e[0].ch != U'あ') return 11;
    plat::consoleRestore();
    return 0;
}

int mouseAndClipboardChild() {
    if (!plat::consoleOpen()) return 1;
    plat::consoleSetMouse(true);
    if (!plat::clipboardSetText("hi \xe3\x81\x82", 6)) return 2;
    plat::consoleSetMouse(false);
    say("done\n");
    plat::consoleRestore();
    return 0;
}

void closeFn() {
    const char msg[] = "<closed>";
    (void)!write(1, msg, sizeof msg - 1);
}

int terminatedChild() {
    if (!plat::consoleOpen()) return 1;
    plat::consoleSetEmergencyReset("<reset>");
    plat::onConsoleClose(closeFn);
    say("ready\n");
    plat::ConsoleEvent e;
    for (;;) plat::consoleRead(&e, 1);
}

}  // namespace

TEST(PosixConsole, RawModeIsGivenBackExactly) {
    Pty p = startInPty(rawModeChild);
    ASSERT_GT(p.child, 0);
    int status = finish(p);
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PosixConsole, KeysAndSizeChangesArriveAsEvents) {
    Pty p = startInPty(readChild);
    ASSERT_GT(p.child, 0);
    ASSERT_NE(readUntil(p, "ready1").find("ready1"), std::string::npos);
    send(p, "a\x03\r\x13\x1b[1;2A");
    ASSERT_NE(readUntil(p, "ready2").find("ready2"), std::string::npos);
    struct winsize ws = {30, 100, 0, 0};
    ioctl(p.master, TIOCSWINSZ, &ws);
    ASSERT_NE(readUntil(p, "ready3").find("ready3"), std::string::npos);
    send(p, "\x1b");
    ASSERT_NE(readUntil(p, "ready4").find("ready4"), std::string::npos);
    std::string paste;
    for (int i = 0; i < 200; i++) paste += "\xe3\x81\x82";  // 600 bytes: reads cut characters
    send(p, paste);
    ASSERT_NE(readUntil(p, "ready5").find("ready5"), std::string::npos);
    send(p, "\xe3\x81");
    usleep(100000);
    send(p, "\x82");
    int status = finish(p);
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PosixConsole, MouseAndClipboardBytes) {
    Pty p = startInPty(mouseAndClipboardChild);
    ASSERT_GT(p.child, 0);
    std::string out = readUntil(p, "done");
    EXPECT_EQ(out.substr(0, out.find("done")),
              "\x1b[?1000h\x1b[?1006h\x1b]52;c;aGkg44GC\a\x1b[?1000l\x1b[?1006l");
    int status = finish(p);
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PosixConsole, TerminationGivesTheTerminalBack) {
    Pty p = startInPty(terminatedChild);
    ASSERT_GT(p.child, 0);
    ASSERT_NE(readUntil(p, "ready").find("ready"), std::string::npos);
    termios raw;
    tcgetattr(p.slave, &raw);
    EXPECT_FALSE(raw.c_lflag & ECHO);
    kill(p.child, SIGTERM);
    std::string out = readUntil(p, "<reset>");
    EXPECT_NE(out.find("<closed><reset>"), std::string::npos) << out;
    int status = waitChild(p);
    termios after;
    tcgetattr(p.slave, &after);
    EXPECT_TRUE(sameModes(p.initial, after));
    close(p.master);
    close(p.slave);
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGTERM);
}

// A hang-up or termination that arrives while the close signals are held waits for the
// release, and then ends the process through the registered function as usual.
TEST(CloseSignals, AreHandledAtTheRelease) {
    EXPECT_EXIT(
        {
            plat::onConsoleClose([] { (void)!::write(2, "cleanup\n", 8); });
            plat::holdCloseSignals();
            plat::holdCloseSignals();  // nested
            ::raise(SIGTERM);
            plat::releaseCloseSignals();
            (void)!::write(2, "held\n", 5);
            plat::releaseCloseSignals();
            _exit(0);
        },
        ::testing::KilledBySignal(SIGTERM), "held\ncleanup");
}
