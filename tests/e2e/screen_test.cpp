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
    t.expectRows(1, {"^alpha!", "ctl\\^Ax!", "last[EOF]", "~"});
    for (int r = 4; r < 24; r++) EXPECT_EQ(t.rowText(r), "~") << r;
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
    t.expectRow(1, startsWith("^if (x) ifdef elif"));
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
    t.expectRow(1, startsWith("^line 1!"));
    for (int i = 0; i < 21; i++) t.send(ctrlKey('X'));
    t.expectRow(22, startsWith("^line 22!"));
    size_t before = t.output().size();
    t.send(ctrlKey('X'));
    t.expectRow(22, startsWith("^line 23!"));
    t.expectRow(1, startsWith("line 2!"));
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
    t.expectRow(0, exactly("Pi []     1:1   |                    | 1UL  " + name));
    // The marker of the position bar is the one cell without the status colour.
    EXPECT_TRUE(t.cell(0, 16).reverse);
    EXPECT_FALSE(t.cell(0, 17).reverse);
    EXPECT_TRUE(t.cell(0, 18).reverse);
    t.send("y");
    t.send(ctrlKey('X'));
    t.expectRow(0, startsWith("Pi []     2:1   |"));
    t.expectRow(0, contains(" 1UL* " + name));
    terminate(t);
}

TEST(Screen, StatusLineWithSystemInfo) {
    Sandbox box;
    box.write("a.txt", "あい\n");
    Term t = zib(box, {"-D", "SystemInfo=on", "a.txt"});
    // Character code at the cursor and the file size (7 bytes of text and one line break).
    t.expectRow(0, startsWith("Pi []     1:1   [  E38182]      7   0% 1UL  "));
    terminate(t);
}

TEST(Screen, NarrowStatusLineIsEmpty) {
    Sandbox box;
    box.write("a.txt", "x\n");
    Term t = zib(box, {"a.txt"}, 20, 10);
    t.expectRow(1, startsWith("^x"));
    EXPECT_EQ(t.rowText(0), "");
    EXPECT_TRUE(t.cell(0, 0).reverse);
    terminate(t);
}

TEST(Screen, ReadOnlyFileRefusesTypingInBothLanguages) {
    Sandbox box;
    box.write("a.txt", "x\n");
    {
        Term t = zib(box, {"a.txt"});
        t.expectRow(1, startsWith("^x"));
        t.send(ctrlKey('K'));
        t.send("R");
        t.expectRow(0, contains(" 1ULR "));
        EXPECT_EQ(t.cell(0, 0).fg, Colour::palette(6));  // read-only status colour
        t.send("z");
        t.expectRow(23, startsWith("変更できません"));
        t.expectRow(1, startsWith("^x"));
        terminate(t);
    }
    {
        Term t = zib(box, {"-e", "a.txt"});
        t.expectRow(1, startsWith("^x"));
        t.send(ctrlKey('K'));
        t.send("r");
        t.send("z");
        t.expectRow(23, startsWith("Cannot change"));
        terminate(t);
    }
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
    t.expectRow(1, startsWith("^x"));
    t.send("\x1bQ");
    t.expectRow(23, startsWith("Quit from editor ? (Y/N)"));
    t.send(GetParam().answer);
    if (GetParam().quits) {
        EXPECT_EQ(t.waitExit(), 0);
        EXPECT_TRUE(t.consoleRestored());
        EXPECT_TRUE(t.ptySettingsRestored());
    } else {
        t.waitFor([&] { return t.rowText(23).find("(Y/N)") == std::string::npos; }, "question gone");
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
    t.expectRow(1, startsWith("^abc"));
    size_t before = t.output().size();
    t.send(ctrlKey('Q'));
    t.expectRow(23, startsWith("\\^Q"));
    EXPECT_NE(t.output().find("\x1b[<s\x1b[<0t", before), std::string::npos);
    EXPECT_EQ(t.output().find("\x1b[<r", before), std::string::npos);
    t.send("D");
    t.expectRow(1, startsWith("abc^!"));
    EXPECT_NE(t.output().find("\x1b[<r", before), std::string::npos);
    quit(t);
}

TEST(Screen, CCommentsAreColoured) {
    Sandbox box;
    box.write("x.c", "int a; /* note */ int b;\n// line\n/* open\nstill */ x\n");
    Term t = zib(box, {"x.c"});
    t.expectRow(1, startsWith("^int a; /* note */ int b;"));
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
    t.expectRow(0, contains("a\\^[[31mred\\^G"));
    EXPECT_EQ(t.bells(), 0);
    for (int c = 0; c < 80; c++) EXPECT_NE(t.cell(0, c).fg, Colour::palette(1)) << c;
    quit(t);
}

// The second status line is built for the pane it has just moved into: after a round through
// the vertical split the lower status line shows the whole name again, and a right pane of
// 30 columns gets an empty status line.
TEST(Screen, SecondStatusLineFollowsItsPaneWidth) {
    Sandbox box;
    box.write("a.txt", "first\n");
    box.write("b.txt", "second\n");
    {
        Term t = zib(box, {"a.txt", "b.txt"});
        t.expectRow(1, startsWith("^second"));
        t.send("\x1bOS");
        t.expectRow(12, contains(" 1UL  " + box.path("a.txt")));
        t.send("\x1bOS");
        t.waitFor([&] { return t.cell(5, 39).text == "|"; }, "divider");
        t.send("\x1bOS");
        t.waitFor([&] { return t.cell(5, 39).text == " "; }, "no divider");
        t.send("\x1bOS");
        t.expectRow(12, contains(" 1UL  " + box.path("a.txt")));
        terminate(t);
    }
    Term t = zib(box, {"a.txt", "b.txt"}, 60, 24);
    t.expectRow(1, startsWith("^second"));
    t.send("\x1bOS");
    t.send("\x1bOS");
    t.waitFor([&] { return t.cell(5, 29).text == "|"; }, "divider");
    t.settle();
    EXPECT_LE(t.rowText(0).size(), 30u) << t.dump();
    EXPECT_TRUE(t.cell(0, 45).reverse);
    terminate(t);
}
