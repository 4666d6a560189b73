// Screen-mode switching: the exact bytes sent when the editor takes and gives back the screen,
// and nothing when the mode does not change.
#include "console/console.h"

#include <gtest/gtest.h>

#include <string>

#include "console/output.h"
#include "console/vscreen.h"
#include "frame/globals.h"

namespace {

std::string sent;

void capture(const char* bytes, size_t n) { sent.append(bytes, n); }

class ScreenMode : public ::testing::Test {
protected:
    void SetUp() override {
        screenCols = 80;
        screenRows = 24;
        termFlags = 0;
        sent.clear();
        setOutputSink(capture);
    }
    void TearDown() override {
        termFlags = 0;
        setOutputSink(nullptr);
    }
    std::string switchTo(int flags) {
        sent.clear();
        setScreenMode(flags);
        return sent;
    }
};

const std::string leaveBytes = "\x1b[?1l\x1b>\x1b[m\x1b[;H\x1b[2J\x1b[?25h\x1b[?1049l";

}  // namespace

TEST_F(ScreenMode, EnterAndLeaveSendExactBytes) {
    EXPECT_EQ(switchTo(15), "\x1b[?1049h\x1b[m\x1b[?1h\x1b=");
    EXPECT_EQ(termFlags, 15);
    EXPECT_EQ(switchTo(15), "");
    EXPECT_EQ(switchTo(15 | TermColour256), "");  // colour bits only change what the flush sends
    EXPECT_EQ(switchTo(0), leaveBytes);
    EXPECT_EQ(termFlags, 0);
    EXPECT_EQ(switchTo(0), "");
}

TEST_F(ScreenMode, WithoutEnterExitTheAlternateScreenIsLeftAlone) {
    EXPECT_EQ(switchTo(TermKeypad | TermScreen), "\x1b[m\x1b[?1h\x1b=");
    EXPECT_EQ(switchTo(TermScreen), "\x1b[?1l\x1b>");
    EXPECT_EQ(switchTo(TermScreen | TermKeypad), "\x1b[?1h\x1b=");
    EXPECT_EQ(switchTo(0), "\x1b[?1l\x1b>\x1b[m\x1b[;H\x1b[2J\x1b[?25h");
}

TEST_F(ScreenMode, EnteringForgetsWhatTheTerminalWasBelievedToShow) {
    vs.conCol = 7;
    vs.conRow = 3;
    vs.curAttr = 0x100;
    vs.sentAttr = 0x200;
    switchTo(15);
    EXPECT_EQ(vs.conCol, 0);
    EXPECT_EQ(vs.conRow, 0);
    EXPECT_EQ(vs.curAttr, 0);
    EXPECT_EQ(vs.sentAttr, 0);
}

TEST_F(ScreenMode, RestoreLeavesScreenModeAndResetsTheTerminal) {
    switchTo(15);
    sent.clear();
    restoreConsole();
    EXPECT_EQ(sent, leaveBytes + "\x1b[0m\x1b[0 q");
    EXPECT_EQ(termFlags, 0);
}
