// Start-up, raw keys and giving the terminal back.
#include <gtest/gtest.h>

#include "zib.h"

using namespace e2e;

TEST(Startup, TakesTheAlternateScreenAndReadsRawKeys) {
    Sandbox box;
    box.write("a.txt", "one\ntwo\nthree\n");
    Term t = zib(box, {"a.txt"});
    t.expectRow(1, startsWith("^one"));
    EXPECT_TRUE(t.modes().altScreen);
    // ^C (page down), ^S (left), ^Q with a second key, ^Z (roll down) and ^\ (macro) are
    // editing keys: none of them may signal or stop the editor.
    t.send("\x03");
    t.send("\x13");
    t.send("\x11\x1b");
    t.send("\x1a");
    t.send("\x1c\x1c");
    t.send("X");
    t.expectText("X");
    EXPECT_TRUE(t.running());
    terminate(t);
}

TEST(Startup, TerminationWhileAQuestionWaitsGivesTheTerminalBack) {
    Sandbox box;
    box.write("a.txt", "text\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^text"));
    t.send("\x1bQ");
    t.expectText("Quit from editor ? (Y/N)");
    terminate(t);
}

TEST(Startup, WithoutATerminalItRefusesToStart) {
    // Standard input not a terminal: the editor says so instead of drawing into a pipe.
    std::string cmd = std::string(ZIB_BINARY) + " x < /dev/null > /dev/null 2>&1";
    int status = std::system(cmd.c_str());
    EXPECT_NE(status, 0);
}

TEST(Startup, ResizeRedrawsAtTheNewSize) {
    Sandbox box;
    std::string text;
    for (int i = 1; i <= 60; i++) text += "line " + std::to_string(i) + "\n";
    box.write("a.txt", text);
    Term t = zib(box, {"a.txt"});
    t.expectRow(23, "line 23!");
    t.resize(100, 30);
    t.expectRow(29, "line 29!");
    t.expectRow(0, contains("a.txt"));
    terminate(t);
}
