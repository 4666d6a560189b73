// Screen-mode switching: the exact bytes sent when the editor takes and gives back the screen,
// and nothing when the mode does not change.
#include "console/console.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "console/output.h"
#include "console/state.h"
#include "console/vscreen.h"
#include "platform/platform.h"

namespace {

// Collects the bytes the console writes during a ScreenMode test. capture appends to it, and
// switchTo clears it first, so each switch returns only its own bytes.
std::string sent;

void capture(const char* bytes, size_t n) { sent.append(bytes, n); }

// SetUp resets the console, fixes 24 rows and routes output into sent. TearDown resets again and
// puts the sink back to null, so later tests write to the real output.
class ScreenMode : public ::testing::Test {
protected:
    void SetUp() override {
        console.reset();
        console.screenRows = 24;
        sent.clear();
        setOutputSink(capture);
    }
    void TearDown() override {
        console.reset();
        setOutputSink(nullptr);
    }
    // An empty result means setScreenMode sent nothing, because the mode bits it acts on did not
    // change.
    std::string switchTo(int flags) {
        sent.clear();
        setScreenMode(flags);
        return sent;
    }
};

// The bytes for going from 15 back to 0. The final alternate-screen exit appears only when the bit
// for it was set, as the test below shows.
const std::string leaveBytes = "\x1b[?1l\x1b>\x1b[?2004l\x1b[m\x1b[;H\x1b[2J\x1b[?25h\x1b[?1049l";

}  // namespace

TEST_F(ScreenMode, EnterAndLeaveSendExactBytes) {
    EXPECT_EQ(switchTo(15), "\x1b[?1049h\x1b[m\x1b[?2004h\x1b[?1h\x1b=");
    EXPECT_EQ(console.termFlags, 15);
    EXPECT_EQ(switchTo(15), "");
    EXPECT_EQ(switchTo(15 | TermColour256), "");  // colour bits only change what the flush sends
    EXPECT_EQ(switchTo(0), leaveBytes);
    EXPECT_EQ(console.termFlags, 0);
    EXPECT_EQ(switchTo(0), "");
}

TEST_F(ScreenMode, WithoutEnterExitTheAlternateScreenIsLeftAlone) {
    // The keypad pair toggles on its own: clearing TermKeypad sends only its off pair, and setting
    // it again sends only its on pair.
    EXPECT_EQ(switchTo(TermKeypad | TermScreen), "\x1b[m\x1b[?2004h\x1b[?1h\x1b=");
    EXPECT_EQ(switchTo(TermScreen), "\x1b[?1l\x1b>");
    EXPECT_EQ(switchTo(TermScreen | TermKeypad), "\x1b[?1h\x1b=");
    EXPECT_EQ(switchTo(0), "\x1b[?1l\x1b>\x1b[?2004l\x1b[m\x1b[;H\x1b[2J\x1b[?25h");
}

// Believed cursor position and attributes are stale after a mode switch, so entering zeroes them
// all.
TEST_F(ScreenMode, EnteringForgetsWhatTheTerminalWasBelievedToShow) {
    console.vs.conCol = 7;
    console.vs.conRow = 3;
    console.vs.curAttr = 0x100;
    console.vs.sentAttr = 0x200;
    switchTo(15);
    EXPECT_EQ(console.vs.conCol, 0);
    EXPECT_EQ(console.vs.conRow, 0);
    EXPECT_EQ(console.vs.curAttr, 0);
    EXPECT_EQ(console.vs.sentAttr, 0);
}

TEST_F(ScreenMode, RestoreLeavesScreenModeAndResetsTheTerminal) {
    switchTo(15);
    sent.clear();
    restoreConsole();
    // Adds a plain attribute reset and a default cursor shape after the leave bytes.
    EXPECT_EQ(sent, leaveBytes + "\x1b[0m\x1b[0 q");
    EXPECT_EQ(console.termFlags, 0);
}

// A termination signal while the editor owns the screen sends what undoes every mode in force,
// as seen from the far side of a pseudo-terminal.
TEST(EmergencyReset, FollowsTheModes) {
    int master = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(grantpt(master), 0);
    ASSERT_EQ(unlockpt(master), 0);
    std::string name = ptsname(master);
    pid_t child = fork();
    // The child becomes a session leader and opens the slave, so the pseudo-terminal is its
    // terminal and its stdin and stdout.
    if (child == 0) {
        setsid();
        int s = open(name.c_str(), O_RDWR);
        if (s < 0) _exit(100);
        dup2(s, 0);
        dup2(s, 1);
        close(master);
        // A null sink sends output to the pseudo-terminal rather than to the test's capture.
        setOutputSink(nullptr);
        console.termFlags = 0;
        if (!setupConsole()) _exit(101);
        plat::onConsoleClose(nullptr);
        setScreenMode(15);
        setConsoleInputMode(0x98);
        outText("<ready>");
        outFlush();
        for (;;) pause();
    }
    ASSERT_GT(child, 0);
    std::string out;
    const std::string last = "\x1b[?1049l";
    bool killed = false;
    // Polls in 10 ms steps for up to about 3000 ms, stopping once the final escape is read.
    // SIGTERM goes only after "<ready>", so every reset byte follows it.
    for (int waited = 0; waited < 3000 && out.find(last) == std::string::npos; waited += 10) {
        struct pollfd fd = {master, POLLIN, 0};
        if (poll(&fd, 1, 10) <= 0) continue;
        char buf[256];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
        if (!killed && out.find("<ready>") != std::string::npos) {
            kill(child, SIGTERM);
            killed = true;
        }
    }
    // If "<ready>" never came, SIGKILL ends the child so waitpid cannot hang.
    if (!killed) kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(master);
    size_t ready = out.find("<ready>");
    ASSERT_NE(ready, std::string::npos) << out;
    // Adding 7 skips "<ready>". The mouse-mode resets lead here because this child also set an
    // input mode.
    EXPECT_EQ(out.substr(ready + 7),
              "\x1b[?1000l\x1b[?1006l\x1b[?1l\x1b>\x1b[?2004l\x1b[m\x1b[0 q\x1b[;H\x1b[2J\x1b[?25h\x1b[?1049l");
    // The reset bytes are sent, yet the child still ends by SIGTERM rather than by exiting.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
}
