// Opening files from the command line: the line a file opens on, directories, the recent
// file, a file that cannot be read. (Encodings on screen, the first message in English and
// moving the cursor are fixture cases in tests/e2e/cases.)
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "zib.h"

using namespace e2e;

static std::string numberedLines(int n) {
    std::string text;
    for (int i = 1; i <= n; i++) text += "line " + std::to_string(i) + "\n";
    return text;
}

// The screen of a.txt, a file of `count` numbered lines, showing lines from `from` on with the
// cursor at the start of line `at` (count + 1 is the end-of-file mark), on `rows` rows.
static std::vector<std::string> linesScreen(const Sandbox& box, int count, int from, int at, int rows = 25) {
    std::string pos = std::to_string(at) + ":1";
    std::vector<std::string> screen = {"Pi []" + std::string(8 - pos.size(), ' ') + pos + "   |" +
                                       std::string(20, ' ') + "| 1UL  " + box.path("a.txt")};
    for (int i = from; i < from + rows - 1; i++) {
        std::string text = i <= count ? "line " + std::to_string(i) + "!" : i == count + 1 ? "[EOF]" : "~";
        screen.push_back(i == at ? "^" + text : text);
    }
    return screen;
}

TEST(CommandLine, LineNumberPutsTheLineOnItsRow) {
    Sandbox box;
    box.write("a.txt", numberedLines(1000));
    {
        Term t = zib(box, {"+5", "a.txt"}, 80, 25);
        t.expectScreen(linesScreen(box, 1000, 1, 5));
        terminate(t);
    }
    {
        // Line 500 goes to row 24 / 2 + 1 = 13.
        Term t = zib(box, {"+500", "a.txt"}, 80, 25);
        t.expectScreen(linesScreen(box, 1000, 488, 500));
        terminate(t);
    }
    {
        Term t = zib(box, {"+100", "short.txt"}, 80, 25);  // a new file: the question
        t.expectText("(Y/N)");
        terminate(t);
    }
}

TEST(CommandLine, LineNumberBeyondTheEndGoesToTheLastLine) {
    Sandbox box;
    box.write("a.txt", numberedLines(30));
    Term t = zib(box, {"+100", "a.txt"}, 80, 25);
    t.expectScreen(linesScreen(box, 30, 19, 31));
    terminate(t);
}

TEST(CommandLine, DirectoryOpensNothingAndAsksInIt) {
    Sandbox box;
    box.makeDir("sub");
    box.write("sub/inside.txt", "x\n");
    Term t = zib(box, {"-e", "sub"});
    // The filer starts inside the named directory; left without a choice, the open prompt
    // asks in that directory.
    t.expectText("═ " + box.path("sub") + "/ ═");
    t.expectText("inside   .txt");
    t.send("\x1b");
    t.expectText("Open File " + box.path("sub"));
    t.send("\x1b");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_TRUE(t.consoleRestored());
}

TEST(CommandLine, RecentFileWithEmptyHistoryOpensNothing) {
    Sandbox box;
    Term t = zib(box, {"-e", "-r"});
    t.expectText("═ " + box.root() + "/ ═");  // the filer first
    t.send("\x1b");
    t.expectText("Open File");
    t.send("\x1b");
    EXPECT_EQ(t.waitExit(), 0);
}

TEST(CommandLine, RecentFileReopensWhereTheCursorWas) {
    Sandbox box;
    box.write("a.txt", numberedLines(100));
    {
        Term t = zib(box, {"a.txt"});
        t.expectScreen(linesScreen(box, 100, 1, 1, 24));
        for (int i = 0; i < 9; i++) t.send(ctrlKey('X'));
        t.expectScreen(linesScreen(box, 100, 1, 10, 24));
        quit(t);
    }
    EXPECT_NE(box.read(".zib/zibfile").find(box.path("a.txt") + ",10\n"), std::string::npos);
    Term t = zib(box, {"-r"});
    t.expectScreen(linesScreen(box, 100, 1, 10, 24));
    terminate(t);
}

TEST(Files, PermissionDenied) {
    Sandbox box;
    box.write("secret.txt", "x\n");
    chmod(box.path("secret.txt").c_str(), 0);
    chmod(box.root().c_str(), 0777);
    // As root every file can be read, so the editor runs as an ordinary user here.
    bool root = geteuid() == 0;
    std::vector<std::string> args = {"-e", "secret.txt"};
    std::string binary = ZIB_BINARY;
    if (root) {
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", binary});
        binary = "setpriv";
    }
    Term t = Term::spawn(binary, args, box, 80, 24);
    t.expectText("Permission denied");
    t.send("x");  // the failure waits for one key; then the filer and the open prompt follow
    t.expectText("═ " + box.root() + "/ ═");
    t.send("\x1b");
    t.expectText("Open File");
    t.send("\x1b");
    EXPECT_EQ(t.waitExit(), 0);
}

// A line number on the command line wins over the line the history remembers, whatever row
// the history put the cursor on.
TEST(CommandLine, LineNumberOverridesTheRememberedLine) {
    Sandbox box;
    box.write("a.txt", numberedLines(1000));
    {
        Term t = zib(box, {"+50", "a.txt"}, 80, 25);
        t.expectScreen(linesScreen(box, 1000, 38, 50));
        quit(t);
    }
    {
        Term t = zib(box, {"+5", "a.txt"}, 80, 25);
        t.expectScreen(linesScreen(box, 1000, 1, 5));
        quit(t);
    }
    Term t = zib(box, {"+500", "a.txt"}, 80, 25);
    t.expectScreen(linesScreen(box, 1000, 488, 500));
    terminate(t);
}
