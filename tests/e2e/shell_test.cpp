// The shell escape: a command or an interactive shell on the terminal's own screen, and the
// editor afterwards with every terminal mode of its own back (raw input, keypad and mouse
// modes, its screen), the window measured again and everything repainted.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "zib.h"

using namespace e2e;

namespace {

// The text of a file with lines "line 1" .. "line n".
std::string numberedLines(int n) {
    std::string text;
    for (int i = 1; i <= n; i++)
        text += "line " + std::to_string(i) + "\n";
    return text;
}

// The status row of the only file with the cursor at a line and column.
std::string statusRow(const Sandbox& box, const char* name, int line, int col) {
    char pos[32];
    snprintf(pos, sizeof pos, "%6d:%-4d", line, col);
    std::string path = box.path(name);
    if (path.size() > 45) path = path.substr(path.size() - 45);
    return std::string("Pi []") + pos + "|" + std::string(20, ' ') + "| 1UL  " + path;
}

// The editor's screen over the numbered file: rows from line `top` on (the cursor at the
// start of line `cursorLine`), the status row above, `rows` rows in all.
std::vector<std::string> editorScreen(const Sandbox& box, int top, int cursorLine, int lines,
                                      int rows = 24) {
    std::vector<std::string> screen{statusRow(box, "a.txt", cursorLine, 1)};
    for (int r = 1; r < rows; r++) {
        int n = top + r - 1;
        std::string text = n < lines    ? "line " + std::to_string(n) + "!"
                           : n == lines ? "[EOF]"
                                        : "~";
        screen.push_back((n == cursorLine ? "^" : "") + text);
    }
    return screen;
}

// The terminal's own screen: the given rows at the top, the rest blank.
std::vector<std::string> shellScreen(std::vector<std::string> rows, int total = 24) {
    rows.resize(size_t(total));
    return rows;
}

// The editor owns the terminal: raw input without echo, line editing, signal keys or flow
// control; its screen, keypad mode, wheel reporting and bracketed paste are on.
void expectEditorModes(Term& t) {
    termios tio = t.ptySettings();
    EXPECT_EQ(tio.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u);
    EXPECT_EQ(tio.c_iflag & (IXON | ICRNL), 0u);
    TermModes m = t.modes();
    EXPECT_TRUE(m.altScreen);
    EXPECT_TRUE(m.appKeypad);
    EXPECT_TRUE(m.appCursorKeys);
    EXPECT_NE(m.mouse, 0);
    EXPECT_TRUE(m.bracketedPaste);
}

// The terminal is the command's: as the editor found it at start.
void expectCookedModes(Term& t) {
    termios now = t.ptySettings(), before = t.initialPtySettings();
    EXPECT_EQ(now.c_lflag, before.c_lflag);
    EXPECT_EQ(now.c_iflag, before.c_iflag);
    EXPECT_FALSE(t.modes().altScreen);
    EXPECT_EQ(t.modes().mouse, 0);
    EXPECT_FALSE(t.modes().bracketedPaste);
}

} // namespace

// "echo hi": the command line, its output and the prompt for a key on the terminal's own
// screen (in both languages); a key brings the editor back, and ^S, ^Q, ^C and ^Z then reach
// it as its keys: the editor is neither stopped nor interrupted, and nothing is echoed.
TEST(Shell, CommandOutputThenTheEditorWithItsKeys) {
    const struct {
        const char* lang;   // command-line switch
        const char* prompt; // the prompt for a key
        const char* key;    // the key pressed at the prompt: all its bytes go with it
    } languages[] = {{"-j", "リターンを押してください。", "x"},
                     {"-e", "Hit Return Key", "\x1b[15~"}}; // F5
    for (const auto& l : languages) {
        SCOPED_TRACE(l.lang);
        Sandbox box;
        box.write("a.txt", numberedLines(60));
        Term t = zib(box, {l.lang, "a.txt"});
        t.expectRow(1, startsWith("^line 1!"));
        t.send("\x1b"
               "E");
        t.type("echo hi\n");
        t.expectScreen(shellScreen({"echo hi", "hi", std::string(l.prompt) + "^"}));
        // The key is read raw, on the terminal's own screen.
        EXPECT_EQ(t.ptySettings().c_lflag & (ECHO | ICANON | ISIG), 0u);
        EXPECT_FALSE(t.modes().altScreen);
        t.send(l.key); // any key; it is not typed into the text
        t.expectScreen(editorScreen(box, 1, 1, 61));
        expectEditorModes(t);

        t.send(ctrlKey('C')); // page down
        t.expectRow(0, statusRow(box, "a.txt", 23, 1));
        t.send(ctrlKey('Z')); // scroll the view down a line
        t.send(ctrlKey('D'));
        t.send(ctrlKey('D'));
        t.send(ctrlKey('S')); // left
        t.expectRow(0, statusRow(box, "a.txt", 24, 2));
        t.send(ctrlKey('Q')); // the prefix, then "R": the top of the file
        t.send("r");
        // Typed text goes into the line at the cursor and nowhere else.
        t.type("ok ");
        std::vector<std::string> screen = editorScreen(box, 1, 0, 61);
        screen[0] = statusRow(box, "a.txt", 1, 5);
        screen[0].replace(screen[0].find(" 1UL  "), 6, " 1UL* ");  // the line now differs
        screen[1] = "lok ^ine 1!";
        t.expectScreen(screen);
        terminate(t);
    }
}

// ^C while the command runs interrupts the command only; the editor takes a key and goes on.
TEST(Shell, InterruptReachesTheCommandNotTheEditor) {
    Sandbox box;
    box.write("a.txt", numberedLines(3));
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^line 1!"));
    t.send("\x1b"
           "E");
    t.type("echo started; sleep 30; echo after\n");
    t.expectRow(1, "started");
    expectCookedModes(t);
    t.send(ctrlKey('C'));
    t.expectScreen(
        shellScreen({"echo started; sleep 30; echo after", "started", "\\^CHit Return Key^"}));
    t.type("\n");
    t.expectScreen(editorScreen(box, 1, 1, 4));
    EXPECT_TRUE(t.running());
    quit(t);
}

// ^Z while the command runs stops neither the editor nor, for good, the command: it goes on
// to its end, and the editor after it.
TEST(Shell, SuspendKeyStopsNothingForGood) {
    Sandbox box;
    box.write("a.txt", numberedLines(3));
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^line 1!"));
    t.send("\x1b"
           "E");
    t.type("echo started; sleep 1; echo done\n");
    t.expectRow(1, "started");
    t.send(ctrlKey('Z'));
    t.expectScreen(shellScreen(
        {"echo started; sleep 1; echo done", "started", "\\^Zdone", "Hit Return Key^"}));
    t.type(" ");
    t.expectScreen(editorScreen(box, 1, 1, 4));
    quit(t);
}

// An empty command starts the interactive shell ($SHELL, "/bin/sh" when unset); "exit" brings
// the editor back at once, repainted, in raw mode.
TEST(Shell, InteractiveShellExitReturnsToTheEditor) {
    Sandbox box;
    box.write("a.txt", numberedLines(3));
    Term t = zib(box, {"-e", "a.txt"}, 80, 24, {"SHELL", "PS1=$ "});
    t.expectRow(1, startsWith("^line 1!"));
    t.send("\x1b"
           "E");
    t.type("\n");
    t.expectScreen(shellScreen({"Type `exit' to return", "$ ^"}));
    expectCookedModes(t);
    t.type("echo in the shell\n");
    t.expectRow(2, "in the shell");
    t.type("exit\n");
    t.expectScreen(editorScreen(box, 1, 1, 4));
    expectEditorModes(t);
    t.send(ctrlKey('X'));
    t.expectRow(2, "^line 2!");
    quit(t);
}

// A shell that cannot be started is reported; the editor comes back after a key.
TEST(Shell, ShellThatCannotStartIsReported) {
    Sandbox box;
    box.write("a.txt", numberedLines(3));
    Term t = zib(box, {"-e", "a.txt"}, 80, 24, {"SHELL=/nonexistent/zsh"});
    t.expectRow(1, startsWith("^line 1!"));
    t.send("\x1b"
           "E");
    t.type("\n");
    t.expectScreen(shellScreen({"Type `exit' to return",
                                "Cannot run /nonexistent/zsh (No such file or directory)",
                                "Hit Return Key^"}));
    t.type(" ");
    t.expectScreen(editorScreen(box, 1, 1, 4));
    quit(t);
}

// Control characters typed into the command (with the literal-input key ^P) are echoed in
// their visible form: the escape sequence does not clear the screen, the bell does not ring.
TEST(Shell, EchoedCommandShowsControlCharacters) {
    Sandbox box;
    box.write("a.txt", numberedLines(3));
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^line 1!"));
    t.send("\x1b"
           "E");
    t.type(": ");
    t.send("\x10\x07\x10\x1b"); // ^P ^G ^P ESC
    t.type("[2J\n");
    t.expectScreen(shellScreen({": \\^G\\^[[2J", "Hit Return Key^"}));
    EXPECT_EQ(t.bells(), 0);
    t.type(" ");
    t.expectScreen(editorScreen(box, 1, 1, 4));
    quit(t);
}

// A command that leaves the terminal in other modes changes nothing for the editor, nor for
// the terminal the editor gives back at the end.
TEST(Shell, ModesTheCommandLeavesAreUndone) {
    Sandbox box;
    box.write("a.txt", numberedLines(3));
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^line 1!"));
    t.send("\x1b"
           "E");
    t.type("stty -echo -icanon min 1 time 0 -isig -ixon\n");
    t.expectText("Hit Return Key");
    t.type(" ");
    t.expectScreen(editorScreen(box, 1, 1, 4));
    expectEditorModes(t);
    quit(t); // also checks that the start-up modes are what the terminal gets back
}

// The window changes size while the command runs: the editor comes back at the new size.
TEST(Shell, WindowResizedDuringTheCommand) {
    Sandbox box;
    box.write("a.txt", numberedLines(40));
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^line 1!"));
    t.send("\x1b"
           "E");
    t.type("echo started; read x\n");
    t.expectRow(1, "started");
    t.resize(100, 30);
    t.type("\n");
    t.expectText("Hit Return Key");
    t.type(" ");
    t.expectScreen(editorScreen(box, 1, 1, 41, 30));
    EXPECT_EQ(t.cols(), 100);
    quit(t);
}

// Cancelling the prompt runs nothing and leaves the screen as it was.
TEST(Shell, CancelledPromptRunsNothing) {
    Sandbox box;
    box.write("a.txt", numberedLines(3));
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^line 1!"));
    t.send("\x1b"
           "E");
    t.expectText("Shell");
    t.type("touch ran");
    t.press(Key::Escape);
    t.expectScreen(editorScreen(box, 1, 1, 4));
    EXPECT_FALSE(box.exists("ran"));
    quit(t);
}
