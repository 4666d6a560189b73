// Pasting through the terminal's bracketed paste: the mode is switched on with the screen and
// off when the terminal is given back, and what is pasted goes into the text byte for byte,
// never taken as keys and never indented.
#include <gtest/gtest.h>

#include <string>

#include "zib.h"

using namespace e2e;

namespace {

std::string bracketed(const std::string& text) { return "\x1b[200~" + text + "\x1b[201~"; }

}  // namespace

TEST(Paste, LinesGoInAsTextWithoutIndentOrCommands) {
    Sandbox box;
    box.write("a.txt", "    head\n");
    Term t = zib(box, {"-e", "-D", "AskSave=off", "a.txt"});
    t.expectRow(1, startsWith("^    head"));
    EXPECT_TRUE(t.modes().bracketedPaste);
    EXPECT_NE(t.output().find("\x1b[?2004h"), std::string::npos);

    // Tabs, indented lines, a ^Q and an Escape byte, a CR LF line end, and a line of 5000
    // bytes that the editor stores in continued pieces.
    std::string pasted, expected;
    for (int i = 1; i <= 5000; i++) {
        std::string line = i % 3 == 0   ? "\tcol\t" + std::to_string(i)
                           : i % 3 == 1 ? "    indented " + std::to_string(i)
                                        : "x" + std::to_string(i);
        if (i == 2500) line += " \x11q \x1b[A";
        if (i == 4000) line = std::string(5000, 'L');
        pasted += (i == 100 ? "\r\n" : "\n") + line;
        expected += "\n" + line;
    }
    t.press(Key::End);
    t.send(bracketed(pasted));
    t.send("\x1bS");
    t.expectText("Save success " + box.path("a.txt"));
    EXPECT_TRUE(box.read("a.txt") == "    head" + expected + "\n");
    quit(t);
}
