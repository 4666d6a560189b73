// Start-up, raw keys and giving the terminal back. (Redrawing after a resize is the fixture
// case resize_redraws_at_the_new_size.)
#include <gtest/gtest.h>

#include "zib.h"

using namespace e2e;

TEST(Startup, TakesTheAlternateScreenAndReadsRawKeys) {
    Sandbox box;
    box.write("a.txt", "one\ntwo\nthree\n");
    Term t = zib(box, {"a.txt"});
    t.expectScreen(page({"Pi []     1:1   |                    | 1UL  " + box.path("a.txt"), "^one!", "two!",
                         "three!", "[EOF]"}));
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
    std::string status = "Pi []     1:1   |                    | 1UL  " + box.path("a.txt");
    t.expectScreen(page({status, "^text!", "[EOF]"}));
    t.send("\x1bQ");
    t.expectScreen(page({status, "text!", "[EOF]"}, waitingMessage("Quit from editor ? (Y/N)")));
    terminate(t);
}

TEST(Startup, WithoutATerminalItRefusesToStart) {
    // Standard input not a terminal: the editor says so instead of drawing into a pipe.
    std::string cmd = std::string(ZIB_BINARY) + " x < /dev/null > /dev/null 2>&1";
    int status = std::system(cmd.c_str());
    EXPECT_NE(status, 0);
}

TEST(Startup, HelpAndVersionAnswerWithoutATerminal) {
    // Standard input not a terminal, output into a file: both print and exit 0, send no
    // escape sequence and make nothing in HOME (no ~/.zib, no lock entry).
    Sandbox box;
    const struct {
        const char* args;
        const char* expected;
    } rows[] = {
        {"--help", "Usage: zib"},
        {"--version", "zib "},
        {"-e --help a.txt", "Usage: zib"},
        {"--version --help", "zib "},
    };
    for (const auto& r : rows) {
        std::string cmd = "cd '" + box.root() + "' && HOME='" + box.root() + "' " +
                          std::string(ZIB_BINARY) + " " + r.args +
                          " < /dev/null > out.txt 2> err.txt";
        int status = std::system(cmd.c_str());
        EXPECT_EQ(status, 0) << r.args;
        std::string out = box.read("out.txt");
        EXPECT_EQ(out.rfind(r.expected, 0), 0u) << r.args << ": " << out;
        EXPECT_EQ(out.back(), '\n') << r.args;
        EXPECT_EQ(out.find('\x1b'), std::string::npos) << r.args;
        EXPECT_EQ(box.read("err.txt"), "") << r.args;
        EXPECT_FALSE(box.exists(".zib")) << r.args;
    }
    // After "--" they are names: the editor wants a terminal again.
    std::string cmd = "cd '" + box.root() + "' && HOME='" + box.root() + "' " +
                      std::string(ZIB_BINARY) + " -- --help < /dev/null > out.txt 2>&1";
    EXPECT_NE(std::system(cmd.c_str()), 0);
    EXPECT_EQ(box.read("out.txt").find("Usage"), std::string::npos);
}
