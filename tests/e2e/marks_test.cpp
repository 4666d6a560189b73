// Marks and jumps in the running editor: numbered marks and the jump-back mark shared by all
// files, the jump-back mark set by top, bottom, go-to-line and search, the line-number prompt,
// and tag jumps from lines of compiler and grep output.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zib.h"

using namespace e2e;

namespace {

std::string numberedLines(const std::string& prefix, int n) {
    std::string text;
    for (int i = 1; i <= n; i++)
        text += prefix + std::to_string(i) + "\n";
    return text;
}

// The status row of an unmodified UTF-8 LF file in slot `slot` with the cursor on line:col.
std::string statusRow(int line, int col, int lines, const std::string& path, int slot) {
    char pos[32];
    snprintf(pos, sizeof pos, " %5d:%-3d ", line, col);
    int q = std::min(line <= 1 ? 0 : line * 100 / lines, 99) / 5;
    char tail[40];
    snprintf(tail, sizeof tail, "%2dUL  ", slot);
    return std::string("Pi []") + pos + "|" + std::string(q, ' ') + " " + std::string(19 - q, ' ') +
           "|" + tail + path;
}

// The whole screen of a file of numbered lines ("<prefix><n>", `lines` of them plus the empty
// last line) shown from line `top`, the cursor at the start of line `at`; `message` replaces
// the last row when given.
std::vector<std::string> numberedScreen(const std::string& status, const std::string& prefix,
                                        int lines, int top, int at,
                                        const std::string& message = "") {
    std::vector<std::string> rows{status};
    for (int n = top; rows.size() < 24; n++) {
        std::string text = n <= lines       ? prefix + std::to_string(n) + "!"
                           : n == lines + 1 ? "[EOF]"
                                            : "~";
        rows.push_back(n == at ? "^" + text : text);
    }
    if (!message.empty()) rows.back() = message;
    return rows;
}

} // namespace

TEST(Marks, NumberedMarksAndTheJumpBackMarkAreSharedByAllFiles) {
    Sandbox box;
    box.write("a.txt", numberedLines("a", 60));
    box.write("b.txt", numberedLines("b", 60));
    Term t = zib(box, {"-e", "b.txt", "a.txt"});
    t.expectRow(1, startsWith("^a1"));
    for (int i = 0; i < 4; i++)
        t.send(ctrlKey('X'));
    ctrlK(t, '1');
    t.expectRow(23, startsWith("Mark #1"));
    for (int i = 0; i < 5; i++)
        t.send(ctrlKey('X'));
    t.expectRow(0, contains("10:1"));
    ctrlQ(t, '1'); // to mark 1; line 10 becomes the jump-back mark
    t.expectScreen(numberedScreen(statusRow(5, 1, 61, box.path("a.txt"), 2), "a", 60, 1, 5, "#1"));
    ctrlQ(t, 'P'); // and back: without an argument it toggles
    t.expectRow(0, contains("10:1"));
    ctrlQ(t, 'P');
    t.expectRow(0, contains("5:1"));
    // Mark 2 was never set: line 1.
    ctrlQ(t, '2');
    t.expectRow(0, contains("1:1"));
    t.expectRow(1, startsWith("^a1"));
    // In the other file the same marks hold.
    ctrlK(t, 'W');
    t.expectRow(1, startsWith("^b1"));
    ctrlQ(t, '1');
    t.expectScreen(numberedScreen(statusRow(5, 1, 61, box.path("b.txt"), 1), "b", 60, 5, 5, "#1"));
    quit(t);
}

TEST(Marks, BindingArgumentsChooseTheMarkAndTheLine) {
    Sandbox box;
    box.makeDir(".zib");
    box.write(".zib/zibrc",
              "!r key\n"
              "^N : jump_Mark 7\n" // out of range: mark 0
              "^O : jump_before\n"
              "^L : jump_line 25\n"
              "^X : cursor_down\n");
    box.write("a.txt", numberedLines("line", 40));
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^line1"));
    t.send(ctrlKey('X'));
    t.send(ctrlKey('X'));
    t.send(ctrlKey('N'));
    t.expectRow(23, startsWith("Mark #0"));
    t.send(ctrlKey('X'));
    t.send(ctrlKey('O')); // back to line 3, which mark 0 holds
    t.expectRow(0, contains("3:1"));
    t.expectRow(23, startsWith("#0"));
    t.send(ctrlKey('L')); // no prompt: the binding gives the line
    t.expectRow(0, contains("25:1"));
    t.send(ctrlKey('O')); // go-to-line left line 3 in mark 0
    t.expectRow(0, contains("3:1"));
    terminate(t);
}

TEST(Marks, TopBottomAndGoToLineLeaveTheJumpBackMark) {
    Sandbox box;
    box.write("a.txt", numberedLines("line", 60));
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^line1"));
    ctrlQ(t, 'J');
    t.expectText("Line number");
    t.type("40\n");
    t.expectRow(0, contains("40:1"));
    ctrlQ(t, 'C'); // bottom: the jump-back mark is line 40
    t.expectScreen(numberedScreen(statusRow(61, 1, 61, box.path("a.txt"), 1), "line", 60, 40, 61));
    ctrlQ(t, 'P');
    t.expectScreen(
        numberedScreen(statusRow(40, 1, 61, box.path("a.txt"), 1), "line", 60, 19, 40, "#0"));
    ctrlQ(t, 'P'); // and the last line again
    t.expectRow(0, contains("61:1"));
    ctrlQ(t, 'R');
    t.expectRow(0, contains("1:1"));
    ctrlQ(t, 'P');
    t.expectRow(0, contains("61:1"));
    // Go-to-line cancelled changes nothing; text without digits goes to line 1.
    ctrlQ(t, 'J');
    t.expectText("Line number");
    t.send("\x1b");
    t.settle();
    t.expectRow(0, contains("61:1"));
    ctrlQ(t, 'J');
    t.expectText("Line number");
    t.type("abc\n");
    t.expectRow(0, contains("1:1"));
    ctrlQ(t, 'P');
    t.expectRow(0, contains("61:1"));
    quit(t);
}

TEST(Marks, SearchEntryLeavesTheJumpBackMark) {
    Sandbox box;
    box.write("a.txt", numberedLines("line", 30) + "target\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^line1"));
    for (int i = 0; i < 3; i++)
        t.send(ctrlKey('X'));
    ctrlQ(t, 'F');
    t.expectText("Search");
    t.type("target\n");
    t.press(Key::PageDown); // with matches highlighted the page keys search
    t.expectRow(0, contains("31:1"));
    ctrlQ(t, 'P');
    t.expectRow(0, contains("4:1"));
    quit(t);
}

TEST(Marks, TagJumpsOpenTheNamedFileAtItsLineAndTakeTheNextLineEachTime) {
    Sandbox box;
    box.write("src/main.c", numberedLines("main ", 200));
    box.write("main.c", numberedLines("top ", 60));
    box.write("README", "readme\n");
    box.write("list.txt", "src/main.c:123: error: x undeclared\n"
                          "main.c(45): warning: unused\n"
                          "README\n"
                          ":7: no name\n"
                          "\n");
    Term t = zib(box, {"-e", "list.txt"});
    t.expectRow(1, startsWith("^src/main.c:123"));
    ctrlQ(t, 'G');
    std::vector<std::string> rows{statusRow(123, 1, 201, box.path("src/main.c"), 2)};
    for (int i = 123; i <= 145; i++)
        rows.push_back((i == 123 ? "^main " : "main ") + std::to_string(i) + "!");
    t.expectScreen(rows);
    ctrlK(t, 'W'); // back to the list: the cursor went on to the next line
    t.expectRow(0, contains("list.txt"));
    t.expectRow(0, contains("2:1"));
    ctrlQ(t, 'G');
    t.expectRow(0, contains(box.path("main.c")));
    t.expectRow(0, contains("45:1"));
    t.expectText("top 45");
    ctrlK(t, 'W');
    ctrlQ(t, 'G'); // a name without a line number: line 1
    t.expectRow(0, contains(box.path("README")));
    t.expectRow(1, startsWith("^readme"));
    // Back to the list, and to an already open file: it is switched to, at the new line.
    ctrlK(t, 'W');
    t.send(ctrlKey('E'));
    t.send(ctrlKey('E'));
    t.send(ctrlKey('E'));
    t.type("src/main.c:7: again");
    t.expectRow(1, startsWith("src/main.c:7: again^src/main.c:123"));
    ctrlQ(t, 'G');
    t.expectRow(0, contains(box.path("src/main.c")));
    t.expectRow(0, contains("7:1"));
    // A line that names no file does nothing, and neither does an empty one.
    ctrlK(t, 'W');
    t.expectRow(0, contains("list.txt"));
    t.expectRow(0, contains("2:20"));
    t.send(ctrlKey('X'));
    t.send(ctrlKey('X'));
    ctrlQ(t, 'S');
    t.expectRow(4, startsWith("^:7: no name"));
    ctrlQ(t, 'G');
    t.settle();
    t.expectRow(4, startsWith("^:7: no name"));
    t.expectRow(0, contains("list.txt"));
    t.send(ctrlKey('X'));
    ctrlQ(t, 'G');
    t.settle();
    t.expectRow(0, contains("5:1"));
    t.expectRow(0, contains("list.txt"));
    t.send("\x1bQ");
    t.expectText("Save modified files");
    t.send("n");
    t.expectText("Quit from editor");
    t.send("y");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_EQ(box.read("list.txt").substr(0, 10), "src/main.c");
}
