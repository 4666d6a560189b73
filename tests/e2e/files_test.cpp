// Opening files from the command line, encodings on screen, and moving the cursor through them.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "zib.h"

using namespace e2e;

static std::string numberedLines(int n) {
    std::string text;
    for (int i = 1; i <= n; i++) text += "line " + std::to_string(i) + "\n";
    return text;
}

TEST(CommandLine, LineNumberPutsTheLineOnItsRow) {
    Sandbox box;
    box.write("a.txt", numberedLines(1000));
    {
        Term t = zib(box, {"+5", "a.txt"}, 80, 25);
        t.expectRow(5, startsWith("^line 5!"));
        t.expectRow(1, startsWith("line 1!"));
        terminate(t);
    }
    {
        // Line 500 goes to row 24 / 2 + 1 = 13.
        Term t = zib(box, {"+500", "a.txt"}, 80, 25);
        t.expectRow(13, startsWith("^line 500!"));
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
    t.waitFor([&] { return t.snapshot().find("^[EOF]") != std::string::npos; }, "cursor on the last line");
    terminate(t);
}

TEST(CommandLine, EnglishSwitchTakesEffectForTheFirstMessage) {
    Sandbox box;
    Term t = zib(box, {"-e", "new.txt"});
    t.expectRow(23, startsWith(box.path("new.txt") + " not found. New file ? (Y/N)"));
    t.send("y");
    t.expectRow(23, startsWith("New file."));
    t.expectRow(1, startsWith("^[EOF]"));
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
        t.expectRow(1, startsWith("^line 1!"));
        for (int i = 0; i < 9; i++) t.send(ctrlKey('X'));
        t.expectRow(10, startsWith("^line 10!"));
        quit(t);
    }
    EXPECT_NE(box.read(".zib/zibfile").find(box.path("a.txt") + ",10\n"), std::string::npos);
    Term t = zib(box, {"-r"});
    t.waitFor([&] { return t.snapshot().find("^line 10!") != std::string::npos; }, "line 10 again");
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

TEST(Files, JapaneseEncodingsAreDecoded) {
    Sandbox box;
    // "日本語テキスト" in Shift_JIS with CRLF, EUC-JP and UTF-16LE with a mark.
    box.write("s.txt", "\x93\xfa\x96\x7b\x8c\xea\x83\x65\x83\x4c\x83\x58\x83\x67\r\nabc\r\n");
    box.write("e.txt", "\xc6\xfc\xcb\xdc\xb8\xec\xa5\xc6\xa5\xad\xa5\xb9\xa5\xc8\n");
    box.write("u.txt", std::string("\xff\xfe\xe5\x65\x2c\x67\x9e\x8a\n\x00", 10));
    {
        Term t = zib(box, {"s.txt"});
        t.expectRow(1, startsWith("^日本語テキスト!"));
        t.expectRow(0, contains(" 1S+  "));
        terminate(t);
    }
    {
        Term t = zib(box, {"e.txt"});
        t.expectRow(1, startsWith("^日本語テキスト!"));
        t.expectRow(0, contains(" 1EL  "));
        terminate(t);
    }
    {
        Term t = zib(box, {"u.txt"});
        t.expectRow(1, startsWith("^日本語!"));
        t.expectRow(0, contains(" 1LL  "));
        terminate(t);
    }
}

TEST(Cursor, MovesAndScrolls) {
    Sandbox box;
    box.write("a.txt", numberedLines(100));
    Term t = zib(box, {"a.txt"});
    t.expectRow(1, startsWith("^line 1!"));
    t.send(ctrlKey('E'));  // up on line 1 stays
    t.expectRow(1, startsWith("^line 1!"));
    t.send(ctrlKey('C'));  // page down: 22 lines, the row is kept
    t.expectRow(1, startsWith("^line 23!"));
    t.send(ctrlKey('R'));
    t.expectRow(1, startsWith("^line 1!"));
    t.send(ctrlKey('Q'));
    t.send("X");           // bottom row of the pane
    t.expectRow(22, startsWith("^line 22!"));
    t.send(ctrlKey('X'));  // down on the last row scrolls
    t.expectRow(22, startsWith("^line 23!"));
    t.expectRow(1, startsWith("line 2!"));
    t.send(ctrlKey('Q'));
    t.send("C");           // last line, shown on the bottom row
    t.expectRow(22, startsWith("^[EOF]"));
    t.send(ctrlKey('Q'));
    t.send("R");           // first line
    t.expectRow(1, startsWith("^line 1!"));
    t.send(ctrlKey('D'));
    t.send(ctrlKey('D'));
    t.send(ctrlKey('Q'));
    t.send("D");           // end of the line
    t.expectRow(1, startsWith("line 1^!"));
    t.send(ctrlKey('D'));  // right at the end goes to the next line
    t.expectRow(2, startsWith("^line 2!"));
    t.send(ctrlKey('S'));  // left at the start goes to the end of the previous line
    t.expectRow(1, startsWith("line 1^!"));
    terminate(t);
}

TEST(Cursor, ColumnMemoryAcrossShortLines) {
    Sandbox box;
    box.write("a.txt", "0123456789abcdefghijklmnop\n\n日本語日本語日本語日本語\n");
    Term t = zib(box, {"a.txt"});
    t.expectRow(1, startsWith("^0123"));
    for (int i = 0; i < 21; i++) t.send(ctrlKey('D'));
    t.expectRow(1, startsWith("0123456789abcdefghijk^lmnop"));
    t.send(ctrlKey('X'));
    t.expectRow(2, startsWith("^!"));
    t.send(ctrlKey('X'));  // column 21 falls on the second half of a wide character
    t.expectRow(3, startsWith("日本語日本語日本語日^本語"));
    t.send(ctrlKey('E'));
    t.send(ctrlKey('E'));
    t.expectRow(1, startsWith("0123456789abcdefghijk^lmnop"));
    terminate(t);
}

TEST(Cursor, WordsAndScreenEdges) {
    Sandbox box;
    box.write("a.txt", "foo bar  baz\nx\ny\nz\n");
    Term t = zib(box, {"a.txt"});
    t.expectRow(1, startsWith("^foo"));
    t.send(ctrlKey('F'));
    t.expectRow(1, startsWith("foo ^bar  baz"));
    t.send(ctrlKey('F'));
    t.expectRow(1, startsWith("foo bar  ^baz"));
    t.send(ctrlKey('A'));
    t.expectRow(1, startsWith("foo ^bar  baz"));
    t.send(ctrlKey('Q'));
    t.send("X");  // the last line is shown higher than the bottom row
    t.expectRow(5, startsWith("^[EOF]"));
    t.send(ctrlKey('Q'));
    t.send("E");  // the top row, at the remembered column
    t.expectRow(1, startsWith("foo ^bar"));
    terminate(t);
}

TEST(Cursor, HorizontalScrollInStepsOfEight) {
    Sandbox box;
    box.write("a.txt", std::string(100, 'a') + "Z\n");
    Term t = zib(box, {"a.txt"});
    t.expectRow(1, startsWith("^aaa"));
    t.send(ctrlKey('Q'));
    t.send("D");
    // Column 101 in a 79-column area: the view scrolls to column 24, a multiple of 8.
    t.expectRow(1, exactly(std::string(76, 'a') + "Z^!"));
    terminate(t);
}

// A line number on the command line wins over the line the history remembers, whatever row
// the history put the cursor on.
TEST(CommandLine, LineNumberOverridesTheRememberedLine) {
    Sandbox box;
    box.write("a.txt", numberedLines(1000));
    {
        Term t = zib(box, {"+50", "a.txt"}, 80, 25);
        t.expectRow(13, startsWith("^line 50!"));
        quit(t);
    }
    {
        Term t = zib(box, {"+5", "a.txt"}, 80, 25);
        t.expectRow(5, startsWith("^line 5!"));
        t.expectRow(1, startsWith("line 1!"));
        quit(t);
    }
    Term t = zib(box, {"+500", "a.txt"}, 80, 25);
    t.expectRow(13, startsWith("^line 500!"));
    terminate(t);
}
