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
// draws "○" and "☀" in one column each, so where the editor counts them wider, a gap of `gap`
// columns stands before the "x". The cursor is on the "○", or on the "x".
std::vector<std::string> screenWith(const Sandbox& box, const std::string& typed, int col, int gap,
                                    bool onX) {
    std::string row = typed + (onX ? "" : "^") + Circle + Sun + std::string(size_t(gap), ' ') +
                      (onX ? "^" : "") + "x!";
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
        t.expectScreen(screenWith(box, "", 1, c.col - 3, false));
        t.send(ctrlKey('D'));
        t.send(ctrlKey('D'));
        t.expectScreen(screenWith(box, "", c.col, c.col - 3, true));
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
    t.expectScreen(screenWith(box, "ab", 3, 0, false));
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
        t.expectScreen(screenWith(box, "", 1, c.col - 3, false));
        t.send(ctrlKey('D'));
        t.send(ctrlKey('D'));
        t.expectScreen(screenWith(box, "", c.col, c.col - 3, true));
        EXPECT_EQ(t.output().find("\x1b[6n"), std::string::npos);
        quit(t);
    }
}
