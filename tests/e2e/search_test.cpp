// Searching and replacing through the real editor. (More of it, as screens and files, is in
// the fixture cases in tests/e2e/cases.)
#include <gtest/gtest.h>

#include "zib.h"

using namespace e2e;

// Types a search string into the search prompt (^QF) and accepts it.
static void search(Term& t, const std::string& text) {
    t.send("\x11" "f");
    t.expectText("Search");
    t.type(text);
    t.send("\r");
}

TEST(Search, NextAndPreviousThroughThePageKeys) {
    Sandbox box;
    box.write("a.txt", "foo one\nbar\nfoo two\nfoo three\n");
    Term t = zib(box, {"-e", "a.txt"});
    // "Si": search marks on.
    auto status = [&](const char* pos) {
        return std::string("Si []     ") + pos + "   |                    | 1UL  " + box.path("a.txt");
    };
    t.expectScreen(page({"Pi []     1:1   |                    | 1UL  " + box.path("a.txt"), "^foo one!", "bar!",
                         "foo two!", "foo three!", "[EOF]"}));
    search(t, "foo");
    // Matches are highlighted; page down goes to the next match.
    t.waitFor([&] { return t.cell(3, 0).reverse && t.cell(3, 0).fg == Colour::palette(3); }, "match highlighted");
    // The match line is shown on the cursor's row, which the search keeps.
    t.send("\x03");
    t.expectScreen(page({status("3:1"), "^foo two!", "foo three!", "[EOF]"}));
    t.send("\x03");
    t.expectScreen(page({status("4:1"), "^foo three!", "[EOF]"}));
    t.send("\x03");  // the last match: nothing further
    t.expectScreen(page({status("4:1"), "^foo three!", "[EOF]"}, "Strings not Found"));
    t.send("\x12");  // page up: the previous match
    t.expectScreen(page({status("3:1"), "^foo two!", "foo three!", "[EOF]"}));
    quit(t);
}

struct ReplaceCase {
    const char* text;       // the file
    int downs;              // lines to move down before replacing
    int rights;             // characters to move right
    const char* range;      // A, F or B
    const char* from;
    const char* to;
    const char* expected;   // the file after saving
    int count;              // replacements reported
};

class Replace : public testing::TestWithParam<ReplaceCase> {};

TEST_P(Replace, RangesAndCounts) {
    const ReplaceCase& c = GetParam();
    Sandbox box;
    box.write("a.txt", c.text);
    Term t = zib(box, {"-e", "-D", "AskSave=off", "a.txt"});
    t.expectRow(1, startsWith("^"));  // started; the point is the file and the cursor
    for (int i = 0; i < c.downs; i++) t.send("\x18");
    for (int i = 0; i < c.rights; i++) t.send("\x04");
    t.settle();
    auto before = t.cursor();
    t.send("\x11" "a");
    t.expectText("Search");
    t.type(c.from);
    t.send("\r");
    t.expectText("Replace");
    t.type(c.to);
    t.send("\r");
    t.expectText("Inside Block");
    t.send(c.range);
    t.expectText("Replace all ? (Y/N)");
    t.send("y");
    t.expectText(std::to_string(c.count) + " Replaced");
    EXPECT_EQ(t.cursor(), before);  // the cursor is back where it was
    t.send("\x1bS");
    t.waitFor([&] { return box.read("a.txt") == c.expected; }, "file saved");
    quit(t);
}

INSTANTIATE_TEST_SUITE_P(
    Search, Replace,
    testing::Values(ReplaceCase{"aaa\n", 0, 0, "A", "a", "aa", "aaaaaa\n", 3},
                    ReplaceCase{"x x\nx x\n", 0, 1, "F", "x", "y", "x y\ny y\n", 3},
                    ReplaceCase{"x\nx\nx\nx\nx x\n", 4, 0, "B", "x", "y", "y\ny\ny\ny\ny x\n", 5},
                    ReplaceCase{"x\nx\nx\nx\nx x\n", 4, 1, "B", "x", "y", "y\ny\ny\ny\ny x\n", 5}));

// A replace-all of many matches, some of them in the pieces of a line too long for one Line:
// the whole screen afterwards shows the replaced text under the cursor's old place and the
// summary, and the saved file has every match replaced and no line cut.
TEST(Search, ReplaceAllOfManyMatchesShowsTheSummary) {
    Sandbox box;
    std::string text, expected;
    for (int i = 0; i < 3000; i++) {
        text += "foo foo foo foo foo foo foo foo foo foo\n";
        expected += "ba ba ba ba ba ba ba ba ba ba\n";
    }
    std::string longLine, longReplaced;
    for (int i = 0; i < 1500; i++) longLine += "foo ", longReplaced += "ba ";
    text += longLine + "\n";
    expected += longReplaced + "\n";
    box.write("a.txt", text);
    Term t = zib(box, {"-e", "-D", "AskSave=off", "a.txt"});
    t.expectRow(1, startsWith("^foo"));  // started; the screen that matters is compared below
    t.send("\x18\x18\x04\x04");  // line 3, column 3
    t.send("\x11" "a");
    t.expectText("Search");
    t.type("foo");
    t.send("\r");
    t.expectText("Replace");
    t.type("ba");
    t.send("\r");
    t.expectText("Inside Block");
    t.send("A");
    t.expectText("Replace all ? (Y/N)");
    t.send("y");
    // The status line: line 3, column 3, the bar's marker at 0 %, modified; the path is cut
    // from the left to the 45 bytes that fit.
    std::string path = box.path("a.txt");
    if (path.size() > 45) path = path.substr(path.size() - 45);
    std::vector<std::string> rows{"Pi []     3:3   |" + std::string(20, ' ') + "| 1UL* " + path};
    for (int r = 1; r <= 22; r++)
        rows.push_back(r == 3 ? "ba^ ba ba ba ba ba ba ba ba ba!"
                              : "ba ba ba ba ba ba ba ba ba ba!");
    rows.push_back("[ foo -> ba ] 31500 Replaced");
    t.expectScreen(rows);
    t.send("\x1bS");
    t.waitFor([&] { return box.read("a.txt") == expected; }, "file saved");
    quit(t);
}
