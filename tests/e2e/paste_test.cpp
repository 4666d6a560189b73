// Pasting through the terminal's bracketed paste: the mode is switched on with the screen and
// off when the terminal is given back, and what is pasted goes into the text byte for byte,
// never taken as keys and never indented.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "zib.h"

using namespace e2e;

namespace {

std::string bracketed(const std::string& text) { return "\x1b[200~" + text + "\x1b[201~"; }

}  // namespace

TEST(Paste, LinesGoInAsTextWithoutIndentOrCommands) {
    Sandbox box;
    box.write("a.txt", "    head\n");
    Term t = zib(box, {"-e", "-D", "AskSave=off", "a.txt"});
    t.expectScreen(page({"Pi []     1:1   |                    | 1UL  " + box.path("a.txt"), "^    head!", "[EOF]"}));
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

namespace {

// The status row with the cursor on line:col of `lines` lines, as an 80-column terminal shows
// it for a UTF-8 LF file in insert mode.
std::string statusRow(int line, int col, int lines, char state, const std::string& path) {
    char pos[32];
    snprintf(pos, sizeof pos, " %5d:%-3d ", line, col);
    int percent = line <= 1 ? 0 : line * 100 / lines;
    int q = std::min(percent, 99) / 5;
    return std::string("Pi []") + pos + "|" + std::string(q, ' ') + " " + std::string(19 - q, ' ') +
           "| 1UL" + state + " " + path;
}

// The whole screen: the status row, the text rows, "~" below, the message row.
std::vector<std::string> screen(const std::string& status, std::vector<std::string> text,
                                const std::string& message = "") {
    std::vector<std::string> rows{status};
    rows.insert(rows.end(), text.begin(), text.end());
    while (rows.size() < 23) rows.push_back("~");
    rows.push_back(message.empty() ? "~" : message);
    return rows;
}

}  // namespace

TEST(Paste, ControlBytesShowVisiblyPromptsTakeOneLineAndReadOnlyRefuses) {
    Sandbox box;
    box.write("a.txt", "one\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectScreen(screen(statusRow(1, 1, 1, ' ', box.path("a.txt")), {"^one!", "[EOF]"}));
    // A ^Q and a tab go in as text (the ^Q drawn as "^Q"), CR LF breaks the line, and the
    // cursor ends after the paste.
    t.send(bracketed("x\x11y\r\n\tz"));
    const std::string path = box.path("a.txt");
    t.expectScreen(screen(statusRow(2, 10, 3, '*', path), {"x\\^Qy!", "        z^one!", "[EOF]"}));
    // A prompt takes the paste's first line only.
    t.send("\x11" "f");
    t.expectText("Search");
    t.send(bracketed("abc\ndef"));
    std::vector<std::string> rows =
        screen(statusRow(2, 10, 3, '*', path), {"x\\^Qy!", "        zone!",
                                                "[EOF]    ╔═ Search OPT:C ════════════════════════╗",
                                                "~        ║abc^                                    ║",
                                                "~        ╚═══════════════════════════════════════╝"});
    rows.back() = "~";
    t.expectScreen(rows);
    t.press(Key::Escape);
    // A read-only file refuses a paste.
    t.send("\x0b" "r");
    t.send(bracketed("more"));
    t.expectScreen(screen(statusRow(2, 10, 3, 'R', path), {"x\\^Qy!", "        z^one!", "[EOF]"},
                          "Cannot change"));
    // Ended by a signal, the editor still switches bracketed paste off.
    terminate(t);
}

// The filer takes no text: a paste there does nothing, not even the keys its bytes spell.
TEST(Paste, TheFilerIgnoresAPaste) {
    Sandbox box;
    box.write("a.txt", "one\n");
    Term t = zib(box, {"-e"});
    t.expectText("═ " + box.root() + "/ ═");
    t.settle();
    const std::string before = t.snapshot();
    t.send(bracketed("\x1b\x1b\r\x18q"));
    t.settle();
    EXPECT_EQ(t.snapshot(), before);
    t.send("\x1b");  // keys work as before
    t.expectText("Open File " + box.root());
    terminate(t);
}
