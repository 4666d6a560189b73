// Reading keys in the running editor: a key is a whole character wherever the editor waits for
// one, a window-size change during any wait is drawn at once for the new size, macros replay
// Japanese typed into prompts, and the input-method sequences go only to terminals that take
// them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "zib.h"

using namespace e2e;

namespace {

// The status row of the file at `path` on line 1, column `col`, unmodified, in slot `slot`
// (counted from 1) alone in a window
// `cols` wide: the name keeps its last cols - 35 bytes, and the row ends one column short of
// the window's edge.
std::string statusRow(const std::string& path, int col, int cols, int slot = 1) {
    char head[64];
    snprintf(head, sizeof head, "Pi []%6d:%-3d |%20s|%2dUL  ", 1, col, "", slot);
    size_t keep = size_t(cols - 35);
    std::string row = head + (path.size() > keep ? path.substr(path.size() - keep) : path);
    return row.substr(0, size_t(cols - 1));
}

// Saves the current file under its own name, without waiting for the outcome.
void askToSave(Term& t) {
    t.send("\x1bS");
    t.expectText("Output");
    t.send("\r");
}

} // namespace

// ---- Whole keys ------------------------------------------------------------------------------

// A prefix or a message that waits for a key takes a whole character: the fixture cases
// prefix_never_splits_a_character and message_wait_takes_a_whole_character.

// The wait after a failed save (the process may not write files over 1 KiB) takes a whole
// character too.
TEST(Keys, TheWaitAfterAFailedSaveTakesAWholeCharacter) {
    Sandbox box;
    std::string original;
    for (int i = 1; i <= 300; i++)
        original += "line " + std::to_string(i) + "\n";
    box.write("a.txt", original);
    Term t = Term::spawn("prlimit", {"--fsize=1024", ZIB_BINARY, "-e", "a.txt"}, box, 40, 6);
    t.expectRow(1, startsWith("^line 1!"));
    t.type("X");
    askToSave(t);
    t.expectRow(5, startsWith("Impossible to Write File"));
    t.type("あ");
    t.type("y");
    t.expectScreen({statusRow(box.path("a.txt"), 3, 40), "Xy^line 1!", "line 2!", "line 3!",
                    "line 4!", "line 5!"});
    EXPECT_EQ(box.read("a.txt"), original);
    t.kill(SIGTERM);
    t.waitExit();
}

// The refusal of a join past the line limit waits for a key: a whole character.
TEST(Keys, TheLineLimitRefusalTakesAWholeCharacter) {
    Sandbox box;
    const std::string a(1500, 'a'), b(1500, 'b');
    box.write("a.txt", a + "\n" + b + "\n");
    Term t = zib(box, {"-e", "a.txt"}, 40, 5);
    t.expectRow(1, startsWith("^aaaa"));
    t.send("\x11"
           "d");
    t.send(ctrlKey('G')); // join the next line: refused
    t.expectRow(4, startsWith("Line Buffer Over Flow"));
    t.type("あ");
    t.expectScreen({"Pi []     1:1501 |                    |", std::string(36, 'a') + "^!",
                    std::string(36, 'b') + "!", "", "Line Buffer Over Flow"});
    t.send("\x1bQ");
    t.expectRow(4, startsWith("Quit from editor")); // nothing was typed: no save question
    t.send("y");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_EQ(box.read("a.txt"), a + "\n" + b + "\n");
}

// ---- Resizes during a wait -------------------------------------------------------------------

// The window shrinks and grows while the editor waits for the second key of a prefix: each
// time the whole screen is drawn for the new size, with the prefix still shown, and the
// second key still completes the command.
TEST(Keys, AResizeWhileAPrefixWaitsIsDrawnAtOnce) {
    Sandbox box;
    box.write("a.txt", "one\ntwo\nthree\nfour\nfive\nsix\nseven\n");
    Term t = zib(box, {"-e", "a.txt"}, 60, 10);
    t.expectRow(1, startsWith("^one"));
    t.send("\x11");
    t.expectRow(9, startsWith("\\^Q"));
    t.resize(50, 6);
    t.expectScreen(
        {statusRow(box.path("a.txt"), 1, 50), "^one!", "two!", "three!", "four!", "\\^Q"});
    t.resize(56, 8);
    t.expectScreen({statusRow(box.path("a.txt"), 1, 56), "^one!", "two!", "three!", "four!",
                    "five!", "six!", "\\^Q"});
    t.send("d"); // ^QD: the end of the line
    t.expectScreen({statusRow(box.path("a.txt"), 4, 56), "one^!", "two!", "three!", "four!",
                    "five!", "six!", "seven!"});
    quit(t);
}

// A yes/no question keeps waiting through a size change and shows on the new last row.
TEST(Keys, AResizeDuringAQuestionIsDrawnAtOnce) {
    Sandbox box;
    box.write("a.txt", "one\ntwo\nthree\nfour\nfive\n");
    Term t = zib(box, {"-e", "a.txt"}, 60, 10);
    t.expectRow(1, startsWith("^one"));
    t.send("\x1bQ");
    t.expectRow(9, startsWith("Quit from editor ? (Y/N)"));
    t.resize(50, 5);
    const std::string status = statusRow(box.path("a.txt"), 1, 50);
    t.expectScreen({status, "one!", "two!", "three!",
                    "Quit from editor ? (Y/N)" + std::string(25, ' ') + "^"});
    t.send("n");
    t.expectScreen({status, "^one!", "two!", "three!", ""});
    terminate(t);
}

// The loader's wait after a file cannot be read goes on through a size change, with the
// message on the new last row.
TEST(Keys, AResizeDuringTheLoadersWaitIsDrawnAtOnce) {
    Sandbox box;
    box.write("a.txt", "one\n");
    box.write("secret.txt", "x\n");
    chmod(box.path("secret.txt").c_str(), 0);
    chmod(box.path("a.txt").c_str(), 0444);
    chmod(box.root().c_str(), 0777);
    // As root every file can be read, so the editor runs as an ordinary user here.
    std::vector<std::string> args = {"-e", "a.txt"};
    std::string binary = ZIB_BINARY;
    if (geteuid() == 0) {
        args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", binary});
        binary = "setpriv";
    }
    Term t = Term::spawn(binary, args, box, 60, 10);
    t.expectRow(1, startsWith("^one"));
    t.send("\x1bO");
    t.expectText("Open");
    t.type("secret.txt\n");
    t.expectRow(9, startsWith("Permission denied"));
    t.resize(56, 9);
    std::vector<std::string> rows = {statusRow(box.path("secret.txt"), 1, 56, 2)};
    for (int r = 1; r < 8; r++)
        rows.push_back("~");
    rows.push_back("Permission denied" + std::string(55 - 17, ' ') + "^");
    t.expectScreen(rows);
    t.send("x"); // ends the wait: the file stays unopened
    std::string status = statusRow(box.path("a.txt"), 1, 56);
    status.replace(status.find(" 1UL  "), 6, " 1ULR ");
    t.expectScreen({status, "^one!", "[EOF]", "~", "~", "~", "~", "~", "Permission denied"});
    terminate(t);
}

// A menu and a line-input box stay up through a size change, drawn over the text of the new
// size, and go on taking keys.
TEST(Keys, AResizeDuringAMenuOrALineInputIsDrawnAtOnce) {
    Sandbox box;
    box.write("a.txt", "one\ntwo\nthree\nfour\nfive\n");
    box.write("b.txt", "six\n");
    Term t = zib(box, {"-e", "a.txt", "b.txt"}, 60, 12);
    t.expectRow(1, startsWith("^six"));
    t.send("\x1bOR"); // F3: the list of open files
    t.expectText("a.txt");
    t.resize(50, 9);
    // The menu is drawn over the new text; the cursor stays parked at the top right.
    std::string status = statusRow(box.path("b.txt"), 1, 50, 2);
    std::string itemA = "1  " + box.path("a.txt"), itemB = "2  " + box.path("b.txt");
    std::string line;
    for (size_t i = 0; i < itemA.size() + 2; i++)
        line += "═";
    t.expectScreen({status + "^", "╔" + line + "╗", "║ " + itemA + " ║", "║ " + itemB + " ║",
                    "╚" + line + "╝", "~", "~", "~", "~"});
    t.send("\x1b");
    t.expectScreen(
        {statusRow(box.path("b.txt"), 1, 50, 2), "^six!", "[EOF]", "~", "~", "~", "~", "~", "~"});

    t.send("\x1bO");
    t.expectText("Open");
    t.resize(58, 8);
    std::string top = "╔═ Open File " + box.root() + " ";
    for (size_t col = 14 + box.root().size(); col < 40; col++)
        top += "═";
    std::string bottom;
    for (int i = 0; i < 39; i++)
        bottom += "═";
    t.expectScreen({statusRow(box.path("b.txt"), 1, 58, 2), "six!", top + "╗",
                    "║^" + std::string(39, ' ') + "║", "╚" + bottom + "╝", "~", "~", "~"});
    t.type("a.txt\n");
    t.expectScreen({statusRow(box.path("a.txt"), 1, 58, 1), "^one!", "two!", "three!", "four!",
                    "five!", "[EOF]", "~"});
    terminate(t);
}

// ---- Macros ----------------------------------------------------------------------------------

// A macro that searches for a Japanese word keeps every byte of what was typed into the search
// prompt and finds the word again when replayed.
TEST(Keys, AMacroReplaysJapaneseTypedIntoTheSearchPrompt) {
    Sandbox box;
    box.write("a.txt", "start\nx 日本 y\nmore 日本\n");
    Term t = zib(box, {"-e", "a.txt"}, 40, 6);
    t.expectRow(1, startsWith("^start"));
    t.send(ctrlKey('_'));
    t.expectRow(5, startsWith("Setting KeyMacro"));
    t.send("\x11"
           "f");
    t.expectText("Search");
    t.type("日本\n");
    t.send(ctrlKey('C')); // the next match
    t.expectRow(1, startsWith("x ^日本 y"));
    t.send(ctrlKey('K'));
    t.send("/"); // ^K / is unbound: the recording is bound to it
    t.expectRow(5, startsWith("KeyMacro set to \\^K/"));
    // Another search string, and back to the top.
    t.send("\x11"
           "f");
    t.expectText("Search");
    t.type("start\n");
    t.send("\x11"
           "r");
    t.expectRow(1, startsWith("st^art"));
    t.send(ctrlKey('K'));
    t.send("/");
    t.expectScreen(
        {"Si []     2:3   |                    |", "x ^日本 y!", "more 日本!", "[EOF]", "~", "~"});
    terminate(t);
}

// ---- Input-method sequences ------------------------------------------------------------------

struct ImeCase {
    const char* what;
    std::vector<std::string> env; // on top of TERM=xterm-256color
    const char* rc;               // the rc file, or nullptr
    const char* termFile;         // "term.myterm", or nullptr
    bool sent;
};

// The input-method sequences around the prefix wait and a question go only to a terminal
// known to take them: one named teraterm or rlogin, or one for which the rc file or the
// terminal's own file says so. A plain xterm gets none, nor does any terminal with IMEControl
// off.
TEST(Keys, InputMethodSequencesOnlyWhereUnderstood) {
    const ImeCase cases[] = {
        {"xterm", {}, nullptr, nullptr, false},
        {"ZIB_TERM teraterm", {"ZIB_TERM=teraterm"}, nullptr, nullptr, true},
        {"TERM rlogin", {"TERM=rlogin"}, nullptr, nullptr, true},
        {"terminal file", {"TERM=myterm"}, nullptr, "IMESequences = on\n", true},
        {"rc file on", {}, "IMESequences = on\n", nullptr, true},
        {"rc file off", {"ZIB_TERM=teraterm-256color"}, "IMESequences = off\n", nullptr, false},
        {"IMEControl off", {"ZIB_TERM=teraterm"}, "IMEControl = off\n", nullptr, false},
    };
    for (const ImeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Sandbox box;
        box.makeDir(".zib");
        if (c.rc) box.write(".zib/zibrc", c.rc);
        if (c.termFile) box.write(".zib/term.myterm", c.termFile);
        box.write("a.txt", "abc\n");
        Term t = zib(box, {"a.txt"}, 40, 6, c.env);
        t.expectRow(1, startsWith("^abc"));
        t.send(ctrlKey('Q'));
        t.expectRow(5, startsWith("\\^Q"));
        t.send("d");
        t.expectRow(1, startsWith("abc^"));
        t.send("\x1bQ");
        t.expectRow(5, contains("? (Y/N)"));
        t.send("n");
        t.expectRow(5, exactly(""));
        const std::string& out = t.output();
        if (c.sent) {
            // Saved and closed before each wait, restored after it: twice each.
            size_t first = out.find("\x1b[<s\x1b[<0t");
            ASSERT_NE(first, std::string::npos);
            EXPECT_NE(out.find("\x1b[<s\x1b[<0t", first + 1), std::string::npos);
            size_t restore = out.find("\x1b[<r");
            ASSERT_NE(restore, std::string::npos);
            EXPECT_NE(out.find("\x1b[<r", restore + 1), std::string::npos);
        } else {
            EXPECT_EQ(out.find("\x1b[<"), std::string::npos);
        }
        terminate(t);
    }
}
