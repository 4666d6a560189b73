// How wide the terminal draws ambiguous characters and emoji, learnt at start-up from its
// cursor-position report: the editor then counts "○" and "☀" as the terminal draws them. The
// emulator answers as a narrow terminal, as one that draws the ambiguous characters (and the
// emoji) wide, or not at all; keys typed while the editor waits for the answer are kept; an rc
// file that sets `Ambiguous`, or ZIB_TERM, means no question is asked.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zib.h"

using namespace e2e;

namespace {

const std::string Circle = "\xE2\x97\x8B"; // ○ U+25CB, ambiguous
const std::string Sun = "\xE2\x98\x80";    // ☀ U+2600, of the emoji set

// The whole screen with the line typed + "○☀x" and the status line's column. The emulator
// draws "○" and "☀" in one column each and the editor writes the row as one run, so the row
// looks the same whatever the editor counts; the cursor, placed by the editor's count, stands
// `col` - 1 emulator columns from the left once it has moved (on the "x" for a narrow count,
// further right for wider ones), or on the "○" before.
std::vector<std::string> screenWith(const Sandbox& box, const std::string& typed, int col,
                                    bool moved) {
    std::vector<std::string> cells;
    for (char ch : typed)
        cells.push_back(std::string(1, ch));
    for (const std::string& c : {Circle, Sun, std::string("x"), std::string("!")})
        cells.push_back(c);
    size_t cursor = moved ? size_t(col - 1) : typed.size();
    while (cells.size() < cursor)
        cells.push_back(" ");
    std::string row;
    for (size_t i = 0; i <= cells.size(); i++) {
        if (i == cursor) row += "^";
        if (i < cells.size()) row += cells[i];
    }
    char pos[16];
    snprintf(pos, sizeof pos, "1:%-3d", col);
    std::vector<std::string> screen = {
        std::string("Pi []     ") + pos + " |                    | 1UL" +
            (typed.empty() ? " " : "*") + " " + box.root() + "/a.txt",
        row,
        "[EOF]",
    };
    while (screen.size() < 24)
        screen.push_back("~");
    return screen;
}

bool queried(Term& t) {
    return t.waitFor([&] { return t.output().find("\x1b[6n") != std::string::npos; },
                     "the position request");
}

} // namespace

// The column after moving over "○☀" tells how the editor counts them: 1 + 1 (narrow),
// 2 + 1 (ambiguous wide), 2 + 2 (emoji wide too).
TEST(AmbiguousProbe, WidthFollowsTheTerminalsAnswer) {
    const struct {
        const char* name;
        bool answer;
        std::u32string wide;
        int col; // status-line column after two steps right
    } cases[] = {
        {"narrow terminal", true, U"", 3},
        {"ambiguous wide", true, U"\u25CB", 4},
        {"ambiguous and emoji wide", true, U"\u25CB\u2600", 5},
        {"no answer keeps the default", false, U"", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.write("a.txt", Circle + Sun + "x\n");
        Term t = zib(box, {"-e", "a.txt"});
        t.setPositionReports(c.answer, c.wide);
        t.expectScreen(screenWith(box, "", 1, false));
        t.send(ctrlKey('D'));
        t.send(ctrlKey('D'));
        t.expectScreen(screenWith(box, "", c.col, true));
        quit(t);
    }
}

TEST(AmbiguousProbe, KeysTypedWhileWaitingAreKept) {
    Sandbox box;
    box.write("a.txt", Circle + Sun + "x\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.setPositionReports(false);
    ASSERT_TRUE(queried(t));
    t.type("ab");
    t.expectScreen(screenWith(box, "ab", 3, false));
    EXPECT_EQ(t.output().find("\x1b[6n"), t.output().rfind("\x1b[6n"))
        << "asked again after no answer";
    quitDiscarding(t);
}

// The rc file's `Ambiguous` and a terminal named by ZIB_TERM decide without a question.
TEST(AmbiguousProbe, RcFileOrZibTermMeansNoQuestion) {
    const struct {
        const char* name;
        const char* rc;
        std::vector<std::string> env;
        int col;
    } cases[] = {
        {"rc file sets 1", "Ambiguous: 1\n", {}, 3},
        {"rc file sets 2", "Ambiguous: 2\n", {}, 4},
        {"ZIB_TERM", "", {"ZIB_TERM=xterm"}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Sandbox box;
        box.write("a.txt", Circle + Sun + "x\n");
        if (*c.rc) box.write(".zib/zibrc", c.rc);
        Term t = zib(box, {"-e", "a.txt"}, 80, 24, c.env);
        t.setPositionReports(true, U"\u25CB\u2600"); // would make both wide if asked
        t.expectScreen(screenWith(box, "", 1, false));
        t.send(ctrlKey('D'));
        t.send(ctrlKey('D'));
        t.expectScreen(screenWith(box, "", c.col, true));
        EXPECT_EQ(t.output().find("\x1b[6n"), std::string::npos);
        quit(t);
    }
}
