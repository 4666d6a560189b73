// What the screen shows: text rows and their marks and colours, the status and message lines,
// prompts and prefix keys. Screens that are only key choreography are fixture cases in
// tests/e2e/cases.
#include <gtest/gtest.h>

#include "zib.h"

using namespace e2e;

TEST(Screen, ShortFileShowsMarksAndTildeRows) {
    Sandbox box;
    box.write("a.txt", "alpha\nctl\x01x\nlast");
    Term t = zib(box, {"a.txt"}, 80, 25);
    t.expectScreen(page({"Pi []     1:1   |                    | 1UL  " + box.path("a.txt"), "^alpha!",
                         "ctl\\^Ax!", "last[EOF]"},
                        "~", 25));
    // ^A is drawn in the control-character colour (ANSI 4), the line-end mark in its own.
    EXPECT_EQ(t.cell(2, 3).fg, Colour::palette(4));
    EXPECT_EQ(t.cell(1, 5).fg, Colour::palette(4));
    terminate(t);
}

TEST(Screen, KeywordsAreColouredOnlyAsWholeWords) {
    Sandbox box;
    box.makeDir(".zib");
    box.write(".zib/zibrc", "keyext1: .c\nkeyword1: if\ncol_key1: 1\n");
    box.write("x.c", "if (x) ifdef elif\n");
    Term t = zib(box, {"x.c"});
    t.expectScreen(page({"Pi []     1:1   |                    | 1UL  " + box.path("x.c"),
                         "^if (x) ifdef elif!", "[EOF]"}));
    EXPECT_EQ(t.cell(1, 0).fg, Colour::palette(1));
    EXPECT_EQ(t.cell(1, 1).fg, Colour::palette(1));
    EXPECT_EQ(t.cell(1, 7).fg, Colour::none());   // "if" of ifdef
    EXPECT_EQ(t.cell(1, 15).fg, Colour::none());  // "if" of elif
    terminate(t);
}

TEST(Screen, OneLineScrollIsOneLineDelete) {
    Sandbox box;
    std::string text;
    for (int i = 1; i <= 50; i++) text += "line " + std::to_string(i) + "\n";
    box.write("a.txt", text);
    Term t = zib(box, {"a.txt"});
    // The 23 rows of lines from `from` on with the cursor at the start of line `at`.
    auto lines = [&](int from, int at) {
        std::string pos = std::to_string(at) + ":1";
        std::vector<std::string> rows = {"Pi []" + std::string(8 - pos.size(), ' ') + pos + "   |" +
                                         std::string(20, ' ') + "| 1UL  " + box.path("a.txt")};
        for (int i = from; i < from + 23; i++)
            rows.push_back(std::string(i == at ? "^" : "") + "line " + std::to_string(i) + "!");
        return rows;
    };
    t.expectScreen(lines(1, 1));
    for (int i = 0; i < 21; i++) t.send(ctrlKey('X'));
    t.expectScreen(lines(1, 22));
    size_t before = t.output().size();
    t.send(ctrlKey('X'));
    t.expectScreen(lines(2, 23));
    std::string sent = t.output().substr(before);
    // One line delete, in whichever form is shortest.
    EXPECT_TRUE(sent.find("\x1b[M") != std::string::npos ||
                sent.find("\x1b[1M") != std::string::npos)
        << "no line delete";
    EXPECT_EQ(sent.find("line 5"), std::string::npos) << "rows were repainted";
    terminate(t);
}

TEST(Screen, StatusLineLayout) {
    Sandbox box;
    box.write("a.txt", "x\n");
    Term t = zib(box, {"a.txt"});
    std::string name = box.path("a.txt");
    t.expectScreen(page({"Pi []     1:1   |                    | 1UL  " + name, "^x!", "[EOF]"}));
    // The marker of the position bar is the one cell without the status colour.
    EXPECT_TRUE(t.cell(0, 16).reverse);
    EXPECT_FALSE(t.cell(0, 17).reverse);
    EXPECT_TRUE(t.cell(0, 18).reverse);
    t.send("y");
    t.send(ctrlKey('X'));
    t.expectScreen(page({"Pi []     2:1   |                    | 1UL* " + name, "yx!", "^[EOF]"}));
    terminate(t);
}

TEST(Screen, NarrowStatusLineIsEmpty) {
    Sandbox box;
    box.write("a.txt", "x\n");
    Term t = zib(box, {"a.txt"}, 20, 10);
    t.expectScreen(page({"", "^x!", "[EOF]"}, "~", 10));
    EXPECT_TRUE(t.cell(0, 0).reverse);
    terminate(t);
}

// The same refusal in English is the case read_only_refuses_typing_english.
TEST(Screen, ReadOnlyFileRefusesTyping) {
    Sandbox box;
    box.write("a.txt", "x\n");
    Term t = zib(box, {"a.txt"});
    t.expectScreen(page({"Pi []     1:1   |                    | 1UL  " + box.path("a.txt"), "^x!", "[EOF]"}));
    t.send(ctrlKey('K'));
    t.send("R");
    std::string status = "Pi []     1:1   |                    | 1ULR " + box.path("a.txt");
    t.expectScreen(page({status, "^x!", "[EOF]"}));
    EXPECT_EQ(t.cell(0, 0).fg, Colour::palette(6));  // read-only status colour
    t.send("z");
    t.expectScreen(page({status, "^x!", "[EOF]"}, "変更できません"));
    terminate(t);
}

// The quit question answered with each kind of answer.
struct PromptCase {
    const char* answer;
    bool quits;
};

class QuitPrompt : public testing::TestWithParam<PromptCase> {};

TEST_P(QuitPrompt, Answers) {
    Sandbox box;
    box.write("a.txt", "x\n");
    Term t = zib(box, {"-e", "a.txt"});
    std::string status = "Pi []     1:1   |                    | 1UL  " + box.path("a.txt");
    t.expectScreen(page({status, "^x!", "[EOF]"}));
    t.send("\x1bQ");
    t.expectScreen(page({status, "x!", "[EOF]"}, waitingMessage("Quit from editor ? (Y/N)")));
    t.send(GetParam().answer);
    if (GetParam().quits) {
        EXPECT_EQ(t.waitExit(), 0);
        EXPECT_TRUE(t.consoleRestored());
        EXPECT_TRUE(t.ptySettingsRestored());
    } else {
        // The question is gone; the last row stays blank until the text is drawn over it.
        t.expectScreen(page({status, "^x!", "[EOF]"}, ""));
        EXPECT_TRUE(t.running());
        terminate(t);
    }
}

INSTANTIATE_TEST_SUITE_P(Screen, QuitPrompt,
                         testing::Values(PromptCase{"y", true}, PromptCase{"\r", true},
                                         PromptCase{"\xef\xbd\x99", true},  // full-width y
                                         PromptCase{"n", false}, PromptCase{"\x1b", false},
                                         PromptCase{"\xef\xbc\xb9n", false}));  // full-width Y is ignored; then n

TEST(Screen, PrefixKeySwitchesTheInputMethodOffWhileItWaits) {
    Sandbox box;
    box.write("a.txt", "abc\n");
    Term t = zib(box, {"a.txt"}, 80, 24, {"ZIB_TERM=teraterm"});  // a terminal that takes them
    std::string status = "Pi []     1:1   |                    | 1UL  " + box.path("a.txt");
    t.expectScreen(page({status, "^abc!", "[EOF]"}));
    size_t before = t.output().size();
    t.send(ctrlKey('Q'));
    t.expectScreen(page({status, "^abc!", "[EOF]"}, "\\^Q"));
    EXPECT_NE(t.output().find("\x1b[<s\x1b[<0t", before), std::string::npos);
    EXPECT_EQ(t.output().find("\x1b[<r", before), std::string::npos);
    t.send("D");
    t.expectScreen(page({"Pi []     1:4   |                    | 1UL  " + box.path("a.txt"), "abc^!", "[EOF]"}));
    EXPECT_NE(t.output().find("\x1b[<r", before), std::string::npos);
    quit(t);
}

TEST(Screen, CCommentsAreColoured) {
    Sandbox box;
    box.write("x.c", "int a; /* note */ int b;\n// line\n/* open\nstill */ x\n");
    Term t = zib(box, {"x.c"});
    t.expectScreen(page({"Pi []     1:1   |                    | 1UL  " + box.path("x.c"),
                         "^int a; /* note */ int b;!", "// line!", "/* open!", "still */ x!", "[EOF]"}));
    EXPECT_EQ(t.cell(1, 0).fg, Colour::none());
    EXPECT_EQ(t.cell(1, 7).fg, Colour::palette(2));
    EXPECT_EQ(t.cell(1, 16).fg, Colour::palette(2));
    EXPECT_EQ(t.cell(1, 19).fg, Colour::none());
    EXPECT_EQ(t.cell(2, 3).fg, Colour::palette(2));
    EXPECT_EQ(t.cell(4, 0).fg, Colour::palette(2));  // the comment goes on from the line above
    EXPECT_EQ(t.cell(4, 9).fg, Colour::none());
    quit(t);
}

TEST(Screen, ControlBytesInAFileNameStayVisible) {
    Sandbox box;
    std::string name = "a\x1b[31mred\x07.txt";
    box.write(name, "x\n");
    Term t = zib(box, {name});
    // The status line leaves the last column empty: the name loses its last letter.
    t.expectScreen(page({"Pi []     1:1   |                    | 1UL  " + box.root() + "/a\\^[[31mred\\^G.tx",
                         "^x!", "[EOF]"}));
    EXPECT_EQ(t.bells(), 0);
    for (int c = 0; c < 80; c++) EXPECT_NE(t.cell(0, c).fg, Colour::palette(1)) << c;
    quit(t);
}

// A right pane of 30 columns gets an empty status line (still drawn in the status colour). How
// the lower status line follows its pane through a round of splits is the case
// second_status_line_follows_its_pane.
TEST(Screen, NarrowRightPaneHasAnEmptyStatusLine) {
    Sandbox box;
    box.write("a.txt", "first\n");
    box.write("b.txt", "second\n");
    Term t = zib(box, {"a.txt", "b.txt"}, 60, 24);
    // The status line stops before the last column, in the middle of the name.
    t.expectScreen(page({("Pi []     1:1   |                    | 2UL  " + box.path("b.txt")).substr(0, 59),
                         "^second!", "[EOF]"}));
    t.send("\x1bOS");
    t.send("\x1bOS");
    std::vector<std::string> split = {"Pi     1:1   |     | 2UL  b.t|", "^second!" + std::string(22, ' ') + "|first!",
                                      "[EOF]" + std::string(24, ' ') + "|[EOF]"};
    split.resize(24, "~" + std::string(28, ' ') + "|~");
    t.expectScreen(split);
    EXPECT_TRUE(t.cell(0, 45).reverse);
    terminate(t);
}
