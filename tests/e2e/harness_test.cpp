// Tests of the end-to-end harness itself, against /bin/sh and the small programs in fixtures/:
// what lands in which cell, attributes, the cursor, resize, the terminal state a program leaves
// behind, the failure reports, and that nothing (process, fd) outlives a Term.
#include "sandbox.h"
#include "term.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

using namespace e2e;
using namespace std::chrono_literals;
using testing::HasSubstr;
using testing::Not;

// Joins the ZIB_E2E_FIXTURES directory and `name` with a slash to give the path of a fixture
// program.
static std::string fixture(const char* name) { return std::string(ZIB_E2E_FIXTURES) + "/" + name; }

// Runs `script` through `/bin/sh -c` inside the sandbox, on a 40x6 screen unless other sizes are
// given.
static Term shell(const Sandbox& box, const std::string& script, int cols = 40, int rows = 6) {
    return Term::spawn("/bin/sh", {"-c", script}, box, cols, rows);
}

// Runs `fn` with gtest failures captured instead of reported; returns them.
template <class Fn>
static std::vector<testing::TestPartResult> failuresOf(Fn fn) {
    // Collects the failures that the fake reporter intercepts while `fn` runs.
    testing::TestPartResultArray results;
    {
        // The reporter lives only inside this block, so gtest's normal reporter is back before the
        // caller's own assertions run. Failures raised on other threads are still reported
        // normally.
        testing::ScopedFakeTestPartResultReporter reporter(
            testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
        fn();
    }
    std::vector<testing::TestPartResult> out;
    // Copies the results out because the array is local and index-based.
    for (int i = 0; i < results.size(); ++i) out.push_back(results.GetTestPartResult(i));
    return out;
}

static int openFdCount() {
    int n = 0;
    // The iterator holds its own descriptor on /proc/self/fd while it runs, so every call counts
    // one extra. Comparing two counts cancels it out.
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator("/proc/self/fd")) ++n;
    return n;
}

// ==== sandbox =======================================================================================

TEST(Sandbox, FilesLiveInATemporaryDirectoryRemovedAtTheEnd) {
    // Kept outside the block so the directory can be checked after the Sandbox is destroyed.
    std::string root;
    {
        Sandbox box;
        root = box.root();
        EXPECT_TRUE(std::filesystem::is_directory(root));
        // The explicit length of 6 keeps the embedded NUL. The round trip checks that bytes,
        // including \r, come back with no newline translation.
        box.write("sub/dir/a.txt", std::string("x\r\ny\0z", 6));
        EXPECT_EQ(box.read("sub/dir/a.txt"), std::string("x\r\ny\0z", 6));
        EXPECT_EQ(box.path("sub/dir/a.txt"), root + "/sub/dir/a.txt");
        EXPECT_TRUE(box.exists("sub/dir"));
        EXPECT_FALSE(box.exists("nothing"));
        // An owner-read-only directory has no write or search permission, yet it must not stop the
        // removal checked below.
        box.makeDir("locked");
        std::filesystem::permissions(box.path("locked"), std::filesystem::perms::owner_read);
    }
    EXPECT_FALSE(std::filesystem::exists(root));
}

TEST(Sandbox, ReadingAMissingFileIsAFailure) {
    Sandbox box;
    // The failing read must produce exactly one captured failure, and that failure must name the
    // missing path.
    auto failures = failuresOf([&] { EXPECT_EQ(box.read("missing"), ""); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0].message(), HasSubstr("missing"));
}

TEST(Term, ChildGetsACleanEnvironmentInTheSandbox) {
    Sandbox box;
    // Set in this test process just before the spawn, so if it were inherited it would show up in
    // the child's env.txt.
    setenv("ZIB_E2E_SHOULD_NOT_LEAK", "1", 1);
    // The last argument edits the child's environment: "EXTRA=yes" adds a variable, and the bare
    // name "LANG" removes one.
    Term t = Term::spawn("/bin/sh", {"-c", "env > env.txt; pwd > pwd.txt"}, box, 80, 24,
                         {"EXTRA=yes", "LANG"});
    // Unset at once so no later test sees it.
    unsetenv("ZIB_E2E_SHOULD_NOT_LEAK");
    EXPECT_EQ(t.waitExit(), 0);
    std::string env = box.read("env.txt");
    // The trailing newline makes each match cover the whole value, not just a prefix.
    EXPECT_THAT(env, HasSubstr("HOME=" + box.root() + "\n"));
    EXPECT_THAT(env, HasSubstr("USERPROFILE=" + box.root() + "\n"));
    EXPECT_THAT(env, HasSubstr("TERM=xterm-256color\n"));
    EXPECT_THAT(env, HasSubstr("EXTRA=yes\n"));
    EXPECT_THAT(env, HasSubstr("PATH="));
    EXPECT_THAT(env, Not(HasSubstr("LANG=")));  // removed by the bare name
    EXPECT_THAT(env, Not(HasSubstr("ZIB_E2E_SHOULD_NOT_LEAK")));
    // pwd shows that the child starts in the sandbox root.
    EXPECT_EQ(box.read("pwd.txt"), box.root() + "\n");
}

TEST(Term, LangIsUtf8ByDefault) {
    Sandbox box;
    // No trailing newline, so row 0 holds exactly the value and nothing else.
    Term t = shell(box, "printf '%s' \"$LANG\"");
    EXPECT_TRUE(t.expectRow(0, "C.UTF-8"));
    EXPECT_EQ(t.waitExit(), 0);
}

// ==== screen contents ===============================================================================

TEST(Term, TextWideCharactersAndAttributesLandInTheirCells) {
    Sandbox box;
    // The SGR codes set bold, underline, reverse and palette red, then palette colour 200, then
    // palette background 4, then a 24-bit colour 1,2,3 on Z. The octal bytes are the character
    // checked at column 4. `read x` keeps the shell alive so the screen stays as drawn.
    Term t = shell(box,
                   "printf '\\033[1;4;7;31mR\\033[0;38;5;200mP\\033[0;44mB\\033[0m "
                   "\\343\\201\\202x\\033[38;2;1;2;3mZ\\033[0m'; read x");
    ASSERT_TRUE(t.expectRow(0, "RPB あxZ"));
    // Column 8 comes from R, P, B and the space (4 columns), the wide character (2 columns), then
    // x and Z (2 columns). The cursor sits just after Z.
    EXPECT_EQ(t.cursor(), (Pos{0, 8}));
    EXPECT_EQ(t.markedRow(0), "RPB あxZ^");

    Cell r = t.cell(0, 0);
    EXPECT_EQ(r.text, "R");
    EXPECT_TRUE(r.bold);
    EXPECT_EQ(r.underline, 1);
    EXPECT_TRUE(r.reverse);
    EXPECT_EQ(r.fg, Colour::palette(1));
    EXPECT_EQ(r.bg, Colour::none());

    Cell p = t.cell(0, 1);
    EXPECT_FALSE(p.bold);
    EXPECT_FALSE(p.reverse);
    EXPECT_EQ(p.fg, Colour::palette(200));

    Cell b = t.cell(0, 2);
    EXPECT_EQ(b.fg, Colour::none());
    EXPECT_EQ(b.bg, Colour::palette(4));
    EXPECT_EQ(t.cell(0, 3).bg, Colour::none());

    Cell wide = t.cell(0, 4);
    EXPECT_EQ(wide.text, "あ");
    EXPECT_EQ(wide.widthCols, 2);
    // A wide character fills two cells; the right-hand cell has empty text.
    EXPECT_EQ(t.cell(0, 5).text, "");  // right half of あ
    EXPECT_EQ(t.cell(0, 6).text, "x");
    // An RGB colour carries -1 as its palette index and the packed 0xRRGGBB value.
    EXPECT_EQ(t.cell(0, 7).fg, (Colour{Colour::Rgb, -1, 0x010203}));
    // A blank cell past the text reads as a space, unlike the empty right half of a wide
    // character.
    EXPECT_EQ(t.cell(0, 9).text, " ");
}

TEST(Term, CursorNotationMarksTheCursorAndEscapesCarets) {
    Sandbox box;
    // CSI 1;6H is one-based, so it puts the cursor at zero-based row 0, column 5, past the end of
    // "a^b".
    Term t = shell(box, "printf 'a^b\\ncd\\033[1;6H'; read x");
    ASSERT_TRUE(t.waitCursor(0, 5));
    EXPECT_EQ(t.rowText(0), "a^b");
    // A literal caret is escaped as \^. The row is padded with blanks up to the cursor's column,
    // here columns 3 and 4, and then gets the unescaped caret. Row 1 has no cursor, so its
    // trailing blanks are trimmed.
    EXPECT_EQ(t.markedRow(0), "a\\^b  ^");
    EXPECT_EQ(t.markedRow(1), "cd");
    // All six rows appear, each ended by a newline, including the empty ones.
    EXPECT_EQ(t.snapshot(), "a\\^b  ^\ncd\n\n\n\n\n");
    // The literal form doubles the backslashes and lists the rows as a brace initializer, ready to
    // paste into expectScreen.
    EXPECT_EQ(t.snapshotLiteral(), "{\n    \"a\\\\^b  ^\",\n    \"cd\",\n    \"\",\n    \"\",\n    \"\",\n    \"\",\n}\n");
    // A pattern that contains a caret is matched against the marked row, not the plain text.
    EXPECT_TRUE(t.expectRow(0, startsWith("a\\^b")));   // any caret: cursor notation
    // The short timeout keeps the expected failure quick; the longer timeout is set again two
    // lines down.
    t.setTimeout(100ms);  // an unescaped caret is the cursor, which is not after "a"
    // EXPECT_NONFATAL_FAILURE checks that expectRow reports a failure whose message quotes the
    // actual marked row.
    EXPECT_NONFATAL_FAILURE(t.expectRow(0, startsWith("a^")), "row 0 is \"a\\^b  ^\"");
    t.setTimeout(5000ms);
    EXPECT_TRUE(t.expectRow(0, "a\\^b  ^"));
    // Without a caret, the pattern is matched against rowText.
    EXPECT_TRUE(t.expectRow(0, contains("b")));           // no caret: plain text
    EXPECT_TRUE(t.expectRow(1, contains("d")));
    EXPECT_TRUE(t.expectRows(0, {"a\\^b  ^", "cd"}));
    EXPECT_TRUE(t.expectScreen({"a\\^b  ^", "cd", "", "", "", ""}));
    EXPECT_TRUE(t.expectText("cd"));
}

TEST(Term, TerminalAnswersQueriesAndCountsBellsAndTitle) {
    Sandbox box;
    Term t = Term::spawn(fixture("query"), {}, box, 40, 6);
    // The report \e[1;2R is one-based: row 1, column 2, just after the single character printed
    // before the query.
    EXPECT_TRUE(t.expectRow(0, "Y \\e[1;2R"));  // X then the report: row 1, column 2
    // The fixture waits for a key before exiting.
    t.send("k");
    EXPECT_EQ(t.waitExit(), 0);

    // OSC 0 sets the title and ends with a BEL. That BEL is not counted, which is why only the
    // bell after "ding" makes bells() equal 1.
    Term u = shell(box, "printf '\\033]0;my title\\007ding\\007'; read x");
    ASSERT_TRUE(u.expectRow(0, "ding"));
    EXPECT_EQ(u.title(), "my title");
    EXPECT_EQ(u.bells(), 1);
}

// ==== keys ==========================================================================================

struct KeyCase {
    const char* what;                  // for failure messages
    std::function<void(Term&)> press;  // what the test does
    // Written the way the fixture prints what it reads: \e for ESC and \xNN for other control
    // bytes.
    const char* plain;                 // what the program receives in normal mode
    const char* app;                   // in application cursor-key/keypad mode
};

TEST(Term, KeysArriveAsXtermSendsThem) {
    // Only Up, Left and Home change between modes, from CSI to SS3. Modified keys keep the CSI
    // 1;mod form in both. The "typed text" case shows that type() turns "\n" into Enter's \r,
    // while the "raw bytes" case shows that send() passes 0x0a through unchanged.
    const KeyCase cases[] = {
        {"up", [](Term& t) { t.press(Key::Up); }, "\\e[A", "\\eOA"},
        {"left", [](Term& t) { t.press(Key::Left); }, "\\e[D", "\\eOD"},
        {"home", [](Term& t) { t.press(Key::Home); }, "\\e[H", "\\eOH"},
        {"shift+up", [](Term& t) { t.press(Key::Up, Shift); }, "\\e[1;2A", "\\e[1;2A"},
        {"ctrl+right", [](Term& t) { t.press(Key::Right, Ctrl); }, "\\e[1;5C", "\\e[1;5C"},
        {"page down", [](Term& t) { t.press(Key::PageDown); }, "\\e[6~", "\\e[6~"},
        {"delete", [](Term& t) { t.press(Key::Delete); }, "\\e[3~", "\\e[3~"},
        {"F1", [](Term& t) { t.press(Key::F1); }, "\\eOP", "\\eOP"},
        {"F5", [](Term& t) { t.press(Key::F5); }, "\\e[15~", "\\e[15~"},
        {"F12", [](Term& t) { t.press(Key::F12); }, "\\e[24~", "\\e[24~"},
        {"enter", [](Term& t) { t.press(Key::Enter); }, "\\r", "\\r"},
        {"escape", [](Term& t) { t.press(Key::Escape); }, "\\e", "\\e"},
        {"backspace", [](Term& t) { t.press(Key::Backspace); }, "\\x7f", "\\x7f"},
        {"tab", [](Term& t) { t.press(Key::Tab); }, "\\x09", "\\x09"},
        {"shift+tab", [](Term& t) { t.press(Key::Tab, Shift); }, "\\e[Z", "\\e[Z"},
        {"ctrl+s", [](Term& t) { t.ctrl('s'); }, "\\x13", "\\x13"},
        {"ctrl+K", [](Term& t) { t.ctrl('K'); }, "\\x0b", "\\x0b"},
        {"ctrl+@", [](Term& t) { t.ctrl('@'); }, "\\x00", "\\x00"},
        {"ctrl+]", [](Term& t) { t.ctrl(']'); }, "\\x1d", "\\x1d"},
        {"alt+x", [](Term& t) { t.alt('x'); }, "\\ex", "\\ex"},
        {"typed text", [](Term& t) { t.type("aあ\n"); }, "aあ\\r", "aあ\\r"},
        {"raw bytes", [](Term& t) { t.send("\x1b[<s\n"); }, "\\e[<s\\x0a", "\\e[<s\\x0a"},
    };
    // Each mode gets its own sandbox and fixture process. The "app" argument makes the fixture
    // switch on both application modes, which the two modes() checks confirm.
    for (bool app : {false, true}) {
        SCOPED_TRACE(app ? "application mode" : "normal mode");
        Sandbox box;
        Term t = Term::spawn(fixture("keys"), app ? std::vector<std::string>{"app"}
                                                  : std::vector<std::string>{},
                             box, 40, 4);
        ASSERT_TRUE(t.expectRow(0, "ready"));
        EXPECT_EQ(t.modes().appCursorKeys, app);
        EXPECT_EQ(t.modes().appKeypad, app);
        // The sequence number in each expected row means a stale report for an earlier key cannot
        // satisfy the next expectation.
        int n = 0;
        for (const KeyCase& k : cases) {
            SCOPED_TRACE(k.what);
            k.press(t);
            EXPECT_TRUE(t.expectRow(0, "key " + std::to_string(++n) + ": " + (app ? k.app : k.plain)));
        }
        // After `q` the fixture exits, and it must leave both the screen modes and the pty
        // settings as it found them.
        t.type("q");
        EXPECT_EQ(t.waitExit(), 0);
        EXPECT_TRUE(t.consoleRestored());
        EXPECT_TRUE(t.ptySettingsRestored());
    }
}

// ==== resize ========================================================================================

TEST(Term, ResizeDeliversSigwinchAndResizesTheScreen) {
    Sandbox box;
    Term t = Term::spawn(fixture("winsize"), {}, box, 80, 24);
    ASSERT_TRUE(t.expectRow(0, "size 80x24 after 0 signals"));
    // cols() and rows() reflect the new size as soon as resize returns.
    t.resize(100, 30);
    EXPECT_EQ(t.cols(), 100);
    EXPECT_EQ(t.rows(), 30);
    EXPECT_TRUE(t.expectRow(0, "size 100x30 after 1 signals"));
    // "size 12x3 after 2 signals" is 25 characters. At 12 columns it wraps into 12 + 12 + 1, and
    // the cursor ends up after the final "s".
    t.resize(12, 3);  // the line no longer fits and wraps
    EXPECT_TRUE(t.expectScreen({"size 12x3 af", "ter 2 signal", "s^"}));
    t.kill(SIGTERM);
    // A child killed by a signal reports the negated signal number.
    EXPECT_EQ(t.waitExit(), -SIGTERM);
}

// ==== what a program leaves behind ==================================================================

TEST(Term, AlternateScreenAndModesAreTrackedUntilTheProgramRestoresThem) {
    Sandbox box;
    // Prints "main", switches to the alternate screen with the cursor hidden and bold red on, and
    // waits. After Enter it resets the attributes, shows the cursor and leaves the alternate
    // screen.
    Term t = shell(box,
                   "printf 'main\\n\\033[?1049h\\033[?25l\\033[1;31mALT'; read x; "
                   "printf '\\033[0m\\033[?25h\\033[?1049l'");
    // The tty turned "\n" into CR LF, so the cursor was at row 1, column 0 when the alternate
    // screen opened.
    ASSERT_TRUE(t.expectRow(1, "ALT^"));  // the alternate screen keeps the cursor where it was
    TermModes m = t.modes();
    EXPECT_TRUE(m.altScreen);
    EXPECT_FALSE(m.cursorVisible);
    EXPECT_FALSE(m.penDefault);
    // A single AssertionResult lists every mode still on, one phrase per problem.
    testing::AssertionResult r = t.consoleRestored();
    EXPECT_FALSE(r);
    EXPECT_THAT(r.message(), HasSubstr("alternate screen still in use"));
    EXPECT_THAT(r.message(), HasSubstr("cursor hidden"));
    EXPECT_THAT(r.message(), HasSubstr("attributes or colours still set"));

    // Enter ends the `read`, so the shell runs the restoring printf before exiting.
    t.press(Key::Enter);
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_TRUE(t.consoleRestored());
    EXPECT_EQ(t.rowText(0), "main");  // the primary screen is back as it was
    // Leaving mode 1049 restores the cursor saved on entry, at row 1, column 0.
    EXPECT_EQ(t.cursor(), (Pos{1, 0}));
}

TEST(Term, ModesLeftOnAtExitAreReported) {
    Sandbox box;
    Term t = shell(box,
                   "printf '\\033[?1049h\\033[?1h\\033=\\033[?1000h\\033[?2004h\\033[7m\\033[?5h'; "
                   "exit 3");
    EXPECT_EQ(t.waitExit(), 3);
    testing::AssertionResult r = t.consoleRestored();
    EXPECT_FALSE(r);
    for (const char* problem : {"alternate screen", "application cursor keys", "application keypad",
                                "mouse reporting", "bracketed paste", "attributes or colours",
                                "screen reversed"})
        EXPECT_THAT(r.message(), HasSubstr(problem));
    EXPECT_THAT(r.message(), Not(HasSubstr("cursor hidden")));
}

TEST(Term, RawModeLeftBehindShowsInThePtySettings) {
    for (bool restore : {false, true}) {
        SCOPED_TRACE(restore ? "restores" : "leaves raw mode");
        Sandbox box;
        Term t = Term::spawn(fixture("rawmode"), restore ? std::vector<std::string>{"restore"}
                                                         : std::vector<std::string>{},
                             box, 40, 4);
        EXPECT_TRUE(t.expectRow(0, "raw mode set"));
        EXPECT_EQ(t.waitExit(), 0);
        testing::AssertionResult r = t.ptySettingsRestored();
        // Streaming the message explains the mismatch whichever way it goes.
        EXPECT_EQ(static_cast<bool>(r), restore) << r.message();
        if (!restore) {
            // Cleared termios flags are named stty-style, with a leading minus.
            EXPECT_THAT(r.message(), HasSubstr("-icanon"));
            EXPECT_THAT(r.message(), HasSubstr("-echo"));
            EXPECT_THAT(r.message(), HasSubstr("-opost"));
            // ptySettings() is the current termios of the pty; initialPtySettings() is what it
            // held at spawn.
            EXPECT_EQ(t.ptySettings().c_lflag & ICANON, 0u);
            EXPECT_NE(t.initialPtySettings().c_lflag & ICANON, 0u);
        }
    }
}

// ==== failure reports ===============================================================================

TEST(Term, ATimeoutReportsTheScreenAtTheTestsLine) {
    Sandbox box;
    Term t = shell(box, "printf 'hello ^ world\\nsecond'; read x");
    // Keeps the deliberate timeouts below short.
    t.setTimeout(200ms);
    ASSERT_TRUE(t.expectRow(1, "second^"));
    auto failures = failuresOf([&] { EXPECT_FALSE(t.expectRow(0, "never")); });
    ASSERT_EQ(failures.size(), 1u);
    std::string msg = failures[0].message();
    EXPECT_THAT(msg, HasSubstr("timed out after"));
    EXPECT_THAT(msg, HasSubstr("row 0 is \"never\""));
    EXPECT_THAT(msg, HasSubstr("screen 40x6, cursor row 1 col 6"));
    // Each row is listed with its index and a bar. A literal caret is escaped, and only the
    // cursor's caret is bare.
    EXPECT_THAT(msg, HasSubstr("  0 |hello \\^ world\n  1 |second^\n  2 |\n"));
    // The last output shows the raw bytes, including the tty's CR LF for printf's newline.
    EXPECT_THAT(msg, HasSubstr("last output: \"hello ^ world\\r\\nsecond\""));
    // The failure is attributed to the test's own source file, where the call was made.
    EXPECT_THAT(failures[0].file_name(), HasSubstr("harness_test.cpp"));

    failures = failuresOf([&] { t.waitFor([] { return false; }, "the impossible"); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0].message(), HasSubstr("waiting for: the impossible"));

    // Row 1 is expected as "second" but shows "second^", because the cursor is there. Only that
    // row gets the star, and the actual screen follows as a pasteable literal.
    failures = failuresOf([&] { t.expectScreen({"hello \\^ world", "second", "", "", "", ""}); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0].message(), HasSubstr("*  1 |second\n"));  // the differing row
    EXPECT_THAT(failures[0].message(), HasSubstr("    \"second^\",\n"));  // ready to paste

    // tryWaitFor only returns false; it records no failure, so the test needs no capture here.
    EXPECT_FALSE(t.tryWaitFor([] { return false; }, 50ms));  // reports nothing
    EXPECT_NONFATAL_FAILURE(t.waitCursor(5, 5), "cursor at row 5 col 5");
}

TEST(Term, AWaitEndsEarlyWhenTheProgramEnds) {
    Sandbox box;
    Term t = shell(box, "printf done; exit 4");
    // The long timeout shows that the wait ends because the program exited, not because time ran
    // out.
    t.setTimeout(60s);
    auto start = std::chrono::steady_clock::now();
    auto failures = failuresOf([&] { t.expectRow(0, "never"); });
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    ASSERT_EQ(failures.size(), 1u);
    // The report includes the program's exit status.
    EXPECT_THAT(failures[0].message(), HasSubstr("the program ended (4)"));
    EXPECT_THAT(failures[0].message(), HasSubstr("  0 |done^"));
}

TEST(Term, AScreenThatChangesRightAfterMatchingFails) {
    Sandbox box;
    Term t = Term::spawn(fixture("query"), {}, box, 40, 4);
    // After a match, the screen must stay unchanged for this quiet period. The query fixture
    // redraws row 0 once its query is answered, so the match on "X" is reported as unstable.
    t.setQuietPeriod(2000ms);
    auto failures = failuresOf([&] { EXPECT_FALSE(t.expectRow(0, "X")); });
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_THAT(failures[0].message(), HasSubstr("the screen changed again after matching"));
    EXPECT_THAT(failures[0].message(), HasSubstr("matched screen:\nX^\n"));
    t.send("k");
    EXPECT_EQ(t.waitExit(), 0);
}

TEST(Term, SettleWaitsForSilence) {
    Sandbox box;
    Term t = shell(box, "printf a; sleep 0.3; printf b; read x");
    // startsWith can match while only "a" has arrived.
    ASSERT_TRUE(t.expectRow(0, startsWith("a")));
    // settle returns true once the output has gone quiet for the period, by which time "b" has
    // been drawn.
    EXPECT_TRUE(t.settle(1000ms));
    EXPECT_EQ(t.rowText(0), "ab");
}

// ==== cleanup =======================================================================================

TEST(Term, NothingOutlivesATerm) {
    int fdsBefore = openFdCount();
    pid_t child, grandchild = 0;
    {
        Sandbox box;
        // The background sleep's pid is printed between "bg " and a dot. The foreground sleep
        // keeps the shell running until the Term is destroyed.
        Term t = shell(box, "sleep 60 & printf 'bg %s.' $!; sleep 60");
        // The dot shows that the pid has been printed in full.
        ASSERT_TRUE(t.expectRow(0, contains(".")));
        child = t.pid();
        // Skips "bg "; atoi stops at the dot.
        grandchild = std::atoi(t.rowText(0).c_str() + 3);
        ASSERT_GT(grandchild, 0);
        EXPECT_TRUE(t.running());
    }
    // Destroying the Term must close every descriptor it opened.
    EXPECT_EQ(openFdCount(), fdsBefore);
    // Cleared so that the check below reads only waitpid's errno.
    errno = 0;
    // ECHILD means the Term's destructor has already reaped the child, leaving no zombie behind.
    EXPECT_EQ(waitpid(child, nullptr, WNOHANG), -1);  // already reaped
    EXPECT_EQ(errno, ECHILD);
    // The background job was in the child's process group and got the same SIGKILL; whoever
    // inherited it reaps it in their own time, so only its state is checked.
    std::string state;
    // Polls for up to 500 × 10 ms, that is, 5 seconds.
    for (int i = 0; i < 500; ++i) {
        std::ifstream stat("/proc/" + std::to_string(grandchild) + "/stat");
        std::string line;
        // With no stat file the process is gone entirely, and `state` stays empty.
        if (!std::getline(stat, line)) break;
        // The state field follows the last ") ". rfind is used because the command name inside the
        // parentheses may itself contain ')' or spaces.
        state = line.substr(line.rfind(')') + 2, 1);
        if (state == "Z" || state == "X") break;
        usleep(10000);  // the kernel delivers the signal asynchronously; nothing to poll on
    }
    EXPECT_TRUE(state.empty() || state == "Z" || state == "X") << "state " << state;
}

TEST(Term, AProgramThatCannotStartThrowsAndLeaksNothing) {
    int fdsBefore = openFdCount();
    Sandbox box;
    // The first call is a missing absolute path; the next is a bare name that is looked up in PATH
    // and not found. Both must throw and close whatever the spawn had opened, as the fd count
    // shows.
    EXPECT_THROW(Term::spawn(box.path("no-such-program"), {}, box), std::runtime_error);
    EXPECT_THROW(Term::spawn("zib-e2e-no-such-program-in-path", {}, box), std::runtime_error);
    EXPECT_EQ(openFdCount(), fdsBefore);
}

TEST(Term, MovedTermsKeepWorking) {
    Sandbox box;
    // `read` blocks until a line arrives, so the Term is still live when it is moved.
    Term a = shell(box, "read x; printf 'got %s' \"$x\"");
    // After the move, `b` owns the process and the pty, and `a` is left moved-from.
    Term b = std::move(a);
    b.type("hi\n");
    // The tty echoes the typed "hi" on row 0, so the program's own output lands on row 1.
    EXPECT_TRUE(b.expectRow(1, "got hi"));  // the tty echoed "hi" on row 0
    EXPECT_EQ(b.waitExit(), 0);
}
