// Character widths as the running editor and the terminal see them: a line and a file name
// made of the clusters whose width is easy to get wrong (a selector behind its base, combining
// marks, a ZWJ emoji sequence, a lone selector, a decomposed voiced mark). The status line's
// column, the terminal's cursor, the drawn row and the status pane must agree on every cell.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zib.h"

using namespace e2e;

namespace {

const std::string Heart = "\xE2\x9D\xA4\xEF\xB8\x8F"; // U+2764 U+FE0F: one column
const std::string Acute = "\xCC\x81";                 // U+0301 standing alone: a "?"
const std::string Zwj = "\xE2\x80\x8D";               // U+200D standing alone: a "?"
const std::string Man = "\xF0\x9F\x91\xA8", Woman = "\xF0\x9F\x91\xA9";
const std::string Vs16 = "\xEF\xB8\x8F";                 // alone after ASCII: a "?"
const std::string KaVoiced = "\xE3\x81\x8B\xE3\x82\x99"; // か + U+3099: two columns

} // namespace

TEST(Widths, StatusColumnCursorRowAndPaneAgree) {
    const std::string line =
        "a" + Heart + "b" + "e" + Acute + "c" + Man + Zwj + Woman + "d" + Vs16 + KaVoiced + "z";
    const std::string name = Heart + "e" + Acute + Man + Zwj + Woman + ".txt";
    Sandbox box;
    box.write(name, line + "\n");
    Term t = zib(box, {"-e", name});

    // What the terminal shows: a stand-in "?" where a character would have no width of its
    // own, everything else in the columns the editor counts.
    const std::string shownLine = "a" + Heart + "be?c" + Man + "?" + Woman + "d?" + KaVoiced + "z";
    const std::string shownName = Heart + "e?" + Man + "?" + Woman + ".txt";
    std::vector<std::string> screen = {
        "Pi []     1:1   |                    | 1UL  " + box.root() + "/" + shownName,
        "^" + shownLine + "!",
        "[EOF]",
    };
    while (screen.size() < 24)
        screen.push_back("~");
    t.expectScreen(screen);

    // Step over every cluster: the status line, the terminal's cursor and the cell under it
    // agree at each step.
    const struct {
        int col;
        const char* cell; // what the terminal shows at the cursor
    } steps[] = {
        {1, "\xE2\x9D\xA4\xEF\xB8\x8F"},
        {2, "b"},
        {3, "e"},
        {4, "?"},
        {5, "c"},
        {6, "\xF0\x9F\x91\xA8"},
        {8, "?"},
        {9, "\xF0\x9F\x91\xA9"},
        {11, "d"},
        {12, "?"},
        {13, "\xE3\x81\x8B\xE3\x82\x99"},
        {15, "z"},
        {16, "!"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.col);
        t.send(ctrlKey('D'));
        char pos[16];
        snprintf(pos, sizeof pos, " 1:%-3d ", step.col + 1);
        t.expectRow(0, contains(pos));
        t.waitCursor(1, step.col);
        EXPECT_EQ(t.cell(1, step.col).text, step.cell);
    }
    screen[0] = "Pi []     1:17  |                    | 1UL  " + box.root() + "/" + shownName;
    screen[1] = shownLine + "^!";
    t.expectScreen(screen);
    quit(t);
}
