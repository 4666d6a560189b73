// A program under test in a pseudo-terminal, seen through a real terminal emulator (libvterm).
//
// Term::spawn starts the program on a new pty of a given size with a clean environment inside a
// Sandbox. Everything the program writes is fed to a libvterm screen of the same size, so tests
// read rows, cells with their attributes and the cursor as a terminal would show them, not our
// own reading of the output. The terminal's answers to queries (cursor position, device
// attributes) go back to the program as a real terminal's would.
//
// Nothing runs in the background: the screen advances only inside the waiting calls (waitFor,
// expectRow, expectScreen, waitCursor, waitExit, settle, pump) and while send() waits for room
// in the pty. Between two such calls the screen is frozen, so a test that matched a state can
// read cells of that very state. Every wait has a deadline (5 s, times ZIB_E2E_TIMEOUT_SCALE);
// on failure the whole screen is printed with row numbers and the cursor marked.
//
// Cursor notation: rows are shown with "^" just before the cell under the cursor, and a literal
// "^" on the screen is shown as "\^". A row expectation that contains "^" is compared in this
// notation; one without "^" is compared against the plain text. Trailing blanks are never part
// of a row; a wide character appears once.
//
// After a match, waiting goes on for a short quiet period (50 ms, setQuietPeriod) and fails if
// the match is lost again: the screen flickered or the test raced the program.
//
//     Sandbox box;
//     box.write("a.txt", "base\n");
//     Term t = Term::spawn(ZIB_BINARY, {"a.txt"}, box, 80, 24);
//     t.expectRow(1, startsWith("^base"));   // cursor at the start of "base"
//     t.type("first ");
//     t.press(Key::Escape);
//     t.type("S");                            // save
//     t.expectRow(1, startsWith("first ^base"));
//     t.press(Key::Escape);
//     t.type("Q");                            // quit
//     EXPECT_EQ(t.waitExit(), 0);
//     EXPECT_TRUE(t.consoleRestored());
//     EXPECT_TRUE(t.ptySettingsRestored());
#pragma once

#include "sandbox.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <termios.h>

namespace e2e {

using Millis = std::chrono::milliseconds;
// The test line that called a waiting function, for failure reports (std::source_location
// where the standard library lacks it).
struct Loc {
    const char* file;          // source file of the call
    int lineNo;                // its line
    static Loc current(const char* f = __builtin_FILE(), int l = __builtin_LINE()) { return {f, l}; }
    const char* file_name() const { return file; }
    int line() const { return lineNo; }
};

// A cell colour: the terminal default, a palette index (0-255) or a direct RGB value.
struct Colour {
    enum Kind : uint8_t { Default, Indexed, Rgb } kind = Default;  // which of the below is valid
    int index = -1;            // palette index when Indexed, else -1
    uint32_t rgb = 0;          // 0xRRGGBB when Rgb, else 0
    static Colour none() { return {}; }
    static Colour palette(int i) { return {Indexed, i, 0}; }
    bool operator==(const Colour&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Colour& c);

// One screen cell as the terminal shows it.
struct Cell {
    std::string text;          // UTF-8 of the character with its combining marks; " " when blank,
                               // "" for the right half of a wide character
    int widthCols = 1;         // 2 for the left half of a wide character, else 1
    bool bold = false;         // SGR 1
    bool italic = false;       // SGR 3
    bool blink = false;        // SGR 5
    bool reverse = false;      // SGR 7
    bool strike = false;       // SGR 9
    int underline = 0;         // 0 off, 1 single, 2 double, 3 curly
    Colour fg;                 // foreground
    Colour bg;                 // background
};

struct Pos {
    int row = 0;               // 0-based screen row
    int col = 0;               // 0-based screen column
    bool operator==(const Pos&) const = default;
};

// What a row expectation compares: the whole row, its start, or any part of it.
struct RowMatch {
    enum Kind : uint8_t { Exact, Prefix, Substring } kind = Exact;
    std::string text;          // in cursor notation when it contains "^"
    RowMatch(const char* t) : text(t) {}
    RowMatch(std::string t) : text(std::move(t)) {}
    RowMatch(Kind k, std::string t) : kind(k), text(std::move(t)) {}
    bool usesCursor() const { return text.find('^') != std::string::npos; }
    std::string describe() const;
};
inline RowMatch exactly(std::string t) { return {RowMatch::Exact, std::move(t)}; }
inline RowMatch startsWith(std::string t) { return {RowMatch::Prefix, std::move(t)}; }
inline RowMatch contains(std::string t) { return {RowMatch::Substring, std::move(t)}; }

// Keys that send escape sequences, encoded as xterm does (by libvterm's keyboard), honouring
// the cursor-key and keypad modes the program has set.
enum class Key : uint8_t {
    Up, Down, Left, Right, Home, End, Insert, Delete, PageUp, PageDown,
    Enter, Tab, Backspace, Escape,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
enum Mod : unsigned { NoMod = 0, Shift = 1, Alt = 2, Ctrl = 4 };

// Terminal modes the program has set, as the emulator tracks them.
struct TermModes {
    bool altScreen = false;      // alternate screen in use (?1049/?1047/?47)
    bool cursorVisible = true;   // ?25
    bool reverseScreen = false;  // DECSCNM ?5
    int mouse = 0;               // 0 off, 1 click, 2 drag, 3 move reporting
    bool appCursorKeys = false;  // DECCKM ?1: arrows send ESC O A
    bool appKeypad = false;      // DECKPAM ESC =
    bool bracketedPaste = false; // ?2004
    bool penDefault = true;      // no SGR attribute or colour left set
};

class Term {
public:
    // Starts `binary` (a path, or a name looked up in PATH) with `args` on a new pty of the
    // given size. The environment is HOME and USERPROFILE = the sandbox, LANG=C.UTF-8,
    // LC_MESSAGES=ja_JP.UTF-8 (Japanese messages unless "-e"), TERM=xterm-256color, PATH, the sanitizer option variables if set, then `extraEnv`
    // ("NAME=value" sets, "NAME" alone removes). The working directory is the sandbox.
    // Throws std::runtime_error when the pty cannot be made or the program cannot be run.
    static Term spawn(const std::string& binary, const std::vector<std::string>& args,
                      const Sandbox& box, int cols = 80, int rows = 24,
                      const std::vector<std::string>& extraEnv = {});
    Term(Term&&) noexcept;
    Term& operator=(Term&&) noexcept;
    ~Term();                     // kills a still running program, reaps it, closes the pty

    // ---- sending --------------------------------------------------------------------------
    void send(std::string_view bytes);    // raw bytes, exactly
    void type(std::string_view utf8);     // text as typed: "\n" becomes Enter ("\r")
    void press(Key key, unsigned mods = NoMod);
    void ctrl(char letter);               // Ctrl+letter: 'a'..'z', '@', '[', '\\', ']', '^', '_'
    void alt(char c);                     // Alt+c as xterm sends it: ESC then c

    // ---- the screen (as of the last wait) ---------------------------------------------------
    int cols() const;
    int rows() const;
    std::string rowText(int row) const;   // plain text, trailing blanks dropped
    std::string markedRow(int row) const; // in cursor notation
    Cell cell(int row, int col) const;
    Pos cursor() const;
    TermModes modes() const;
    std::string snapshot() const;         // every row in cursor notation, '\n' after each
    std::string snapshotLiteral() const;  // the same as C++ literals, to paste into expectScreen
    std::string dump() const;             // numbered rows and state, as failures print it
    int bells() const;                    // bells rung so far
    std::string title() const;            // window title last set
    const std::string& output() const;    // every byte the program wrote so far

    // ---- waiting (all fail through gtest with the screen and return false) -------------------
    // Feeds whatever output arrives within `wait` (0: only what is already there).
    void pump(Millis wait = Millis(0));
    bool waitFor(const std::function<bool()>& pred, std::string_view description,
                 Loc loc = Loc::current());
    // As waitFor, but reports nothing and skips the quiet period.
    bool tryWaitFor(const std::function<bool()>& pred, Millis timeout);
    bool expectRow(int row, const RowMatch& m, Loc loc = Loc::current());
    // All rows exactly, in cursor notation (the form snapshot() and failures print).
    bool expectScreen(const std::vector<std::string>& rows, Loc loc = Loc::current());
    // Rows firstRow.. exactly, each compared as expectRow would.
    bool expectRows(int firstRow, const std::vector<std::string>& rows, Loc loc = Loc::current());
    bool expectText(std::string_view text, Loc loc = Loc::current());  // on any row
    bool waitCursor(int row, int col, Loc loc = Loc::current());
    // Waits until the program has been silent for `quiet`; false (reported) at the deadline.
    bool settle(Millis quiet = Millis(100), Loc loc = Loc::current());

    Millis timeout() const;               // the deadline of each wait, scale applied
    void setTimeout(Millis base);         // the unscaled deadline (default 5 s)
    void setQuietPeriod(Millis quiet);    // 0 turns the flicker check off
    // The emulator's answer to the cursor-position request (ESC [ 6 n): off sends none, as a
    // terminal that ignores it; `wide` lists characters that the answer counts as two columns
    // each when they stand left of the cursor on its row, as a terminal that draws them wide
    // would answer (the screen itself still shows them in one column).
    void setPositionReports(bool on, std::u32string wide = {});

    // ---- window and process ------------------------------------------------------------------
    // Resizes the emulator and the pty; the program gets SIGWINCH.
    void resize(int cols, int rows);
    void kill(int sig);                   // to the program
    // Closes the pty's master side, as a terminal window that is closed or a dropped
    // connection does: the program's terminal hangs up (SIGHUP, then reads fail). Nothing can
    // be sent or read afterwards.
    void hangUp();
    bool running();                       // notices an exit without waiting
    // Waits for the program to end: its exit code, or minus the signal that ended it. At the
    // deadline it reports the failure, kills the program and returns what that gives.
    int waitExit(Loc loc = Loc::current());
    int pid() const;

    // ---- what the program left behind --------------------------------------------------------
    // Primary screen, cursor visible, default pen, no mouse reporting, normal cursor keys and
    // keypad, no bracketed paste, screen not reversed. Meaningful after waitExit().
    testing::AssertionResult consoleRestored() const;
    termios ptySettings() const;          // current termios of the pty (the slave side)
    termios initialPtySettings() const;   // termios before the program started
    // Compares the two above: flags and control characters.
    testing::AssertionResult ptySettingsRestored() const;

    struct Impl;

private:
    explicit Term(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> d;
};

} // namespace e2e
