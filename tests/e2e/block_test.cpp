// Blocks in the running editor: marking with its highlight, cut, copy and paste of lines and
// characters between places and files, the yank buffer's stack order and its questions, lines
// longer than the line limit, the clipboard, read-only files, stale block ends, and
// cut-and-paste round trips in every encoding.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zib.h"

using namespace e2e;

namespace {

void ctrlQ(Term& t, char letter) {
    t.send(ctrlKey('Q'));
    t.send(std::string(1, letter));
}

void ctrlK(Term& t, char letter) {
    t.send(ctrlKey('K'));
    t.send(std::string(1, letter));
}

void keys(Term& t, char ctrlLetter, int times) {
    for (int i = 0; i < times; i++) t.send(ctrlKey(ctrlLetter));
}

void save(Term& t) {
    t.send("\x1bS");
    t.expectText("Output");
    t.press(Key::Enter);
    t.expectText("Save success");
}

// Ends the editor whose text was changed without saving it.
[[maybe_unused]] void quitDiscarding(Term& t) {
    t.send("\x1bQ");
    t.expectText("Save modified files");
    t.send("n");
    t.expectText("Quit from editor");
    t.send("y");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_TRUE(t.consoleRestored());
    EXPECT_TRUE(t.ptySettingsRestored());
}

// The status row of slot `slot` with the cursor on line:col of `lines` lines, as an 80-column
// terminal shows it for a UTF-8 LF file ("Pi" = insert mode, no search marks).
std::string statusRow(int line, int col, int lines, char state, const std::string& path,
                      int slot = 1, bool block = false) {
    (void)block;
    char pos[32];
    snprintf(pos, sizeof pos, " %5d:%-3d ", line, col);
    int percent = line <= 1 ? 0 : line * 100 / lines;
    int q = std::min(percent, 99) / 5;
    char tail[40];
    snprintf(tail, sizeof tail, "%2dUL%c ", slot, state);
    return std::string("Pi []") + pos + "|" + std::string(q, ' ') + " " + std::string(19 - q, ' ') +
           "|" + tail + path;
}

// The whole screen: the status row, the text rows, "~" below the text, and the message row
// (the last text row while there is no message).
std::vector<std::string> screen(const std::string& status, std::vector<std::string> text,
                                const std::string& message = "") {
    std::vector<std::string> rows{status};
    rows.insert(rows.end(), text.begin(), text.end());
    while (rows.size() < 23) rows.push_back("~");
    rows.push_back(message.empty() ? "~" : message);
    return rows;
}

[[maybe_unused]] std::string encodingSample(const std::string& name) {
    std::string here = __FILE__;  // tests/e2e/block_test.cpp; the samples are in tests/data
    std::string dir = here.substr(0, here.rfind('/'));
    std::ifstream in(dir + "/../data/encodings/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What the terminal was sent for the clipboard so far: every OSC 52 string's base64 payload.
std::vector<std::string> clipboardWrites(const Term& t) {
    std::vector<std::string> out;
    const std::string& o = t.output();
    for (size_t at = o.find("\x1b]52;c;"); at != std::string::npos; at = o.find("\x1b]52;c;", at + 1)) {
        size_t from = at + 7, end = o.find('\a', from);
        out.push_back(o.substr(from, end == std::string::npos ? std::string::npos : end - from));
    }
    return out;
}

std::string base64(const std::string& s) {
    static const char d[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < s.size(); i += 3) {
        unsigned v = (unsigned char)s[i] << 16;
        if (i + 1 < s.size()) v |= (unsigned char)s[i + 1] << 8;
        if (i + 2 < s.size()) v |= (unsigned char)s[i + 2];
        out += d[(v >> 18) & 63];
        out += d[(v >> 12) & 63];
        out += i + 1 < s.size() ? d[(v >> 6) & 63] : '=';
        out += i + 2 < s.size() ? d[v & 63] : '=';
    }
    return out;
}

// One mark per column of a screen row: '#' where the cell is drawn unlike plain text.
std::string highlighted(const Term& t, int row, int cols) {
    Cell plain = t.cell(22, 5);  // blank cell past the end of the text
    std::string out;
    for (int c = 0; c < cols; c++) {
        Cell cell = t.cell(row, c);
        bool marked = cell.bg != plain.bg || cell.reverse != plain.reverse;
        out += marked ? '#' : '.';
    }
    return out;
}

}  // namespace

// ---- Cut, copy and paste ---------------------------------------------------------------------

TEST(Block, CutLineAndPasteItElsewhere) {
    Sandbox box;
    box.write("a.txt", "one\ntwo\nthree\nfour\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^one"));
    t.send(ctrlKey('X'));
    t.send(ctrlKey('Y'));  // cuts "two" with its line feed
    t.expectScreen(screen(statusRow(2, 1, 4, '*', box.path("a.txt")),
                          {"one!", "^three!", "four!", "[EOF]"}));
    t.send(ctrlKey('X'));
    t.send(ctrlKey('J'));  // pasted above "four", the cursor on it
    t.expectScreen(screen(statusRow(3, 1, 5, '*', box.path("a.txt")),
                          {"one!", "three!", "^two!", "four!", "[EOF]"}));
    t.send(ctrlKey('J'));  // the entry was taken: nothing more to paste
    t.settle();
    t.expectRow(4, exactly("four!"));
    save(t);
    EXPECT_EQ(box.read("a.txt"), "one\nthree\ntwo\nfour\n");
    quit(t);
}

TEST(Block, CharacterBlockOverThreeLinesIsHighlightedCopiedAndPastedBetweenXAndY) {
    Sandbox box;
    box.write("a.txt", "abcd\nefgh\nijkl\nXY\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^abcd"));
    t.send(ctrlKey('D'));
    t.send(ctrlKey('B'));  // anchor after "a"
    keys(t, 'X', 2);
    t.send(ctrlKey('D'));  // down two and right: characters up to "ij|kl"
    t.expectRow(3, startsWith("ij^kl"));
    // The highlight runs from the anchor to the cursor; line ends inside it show in its colour.
    EXPECT_EQ(highlighted(t, 1, 7), ".####..");
    EXPECT_EQ(highlighted(t, 2, 7), "#####..");
    EXPECT_EQ(highlighted(t, 3, 7), "##..#..");
    EXPECT_EQ(highlighted(t, 4, 7), ".......");
    ctrlK(t, 'K');  // copy: the text stays, the marking ends
    t.send(ctrlKey('X'));
    ctrlQ(t, 'S');
    t.send(ctrlKey('D'));
    t.expectRow(4, startsWith("X^Y"));
    ctrlK(t, 'C');
    t.expectScreen(screen(statusRow(4, 2, 7, '*', box.path("a.txt")),
                          {"abcd!", "efgh!", "ijkl!", "X^bcd!", "efgh!", "ijY!", "[EOF]"}));
    save(t);
    EXPECT_EQ(box.read("a.txt"), "abcd\nefgh\nijkl\nXbcd\nefgh\nijY\n");
    // The copy went to the clipboard with line feeds only.
    std::vector<std::string> clip = clipboardWrites(t);
    ASSERT_EQ(clip.size(), 1u);
    EXPECT_EQ(clip[0], base64("bcd\nefgh\nij"));
    quit(t);
}

TEST(Block, CutInOneFileIsPastedInAnother) {
    Sandbox box;
    box.write("a.txt", "alpha\nbeta\n");
    box.write("b.txt", "one\ntwo\n");
    Term t = zib(box, {"-e", "a.txt", "b.txt"});
    t.expectRow(1, startsWith("^one"));
    ctrlK(t, 'W');  // to a.txt
    t.expectRow(1, startsWith("^alpha"));
    t.send(ctrlKey('D'));
    t.send(ctrlKey('B'));
    keys(t, 'D', 3);
    t.send(ctrlKey('Y'));  // cuts "lph"
    t.expectRow(1, startsWith("a^a!"));
    ctrlK(t, 'W');
    t.expectRow(1, startsWith("^one"));
    t.send(ctrlKey('X'));
    t.send(ctrlKey('D'));
    t.send(ctrlKey('J'));
    t.expectScreen(screen(statusRow(2, 2, 3, '*', box.path("b.txt"), 2),
                          {"one!", "t^lphwo!", "[EOF]"}));
    save(t);
    ctrlK(t, 'W');
    save(t);
    EXPECT_EQ(box.read("a.txt"), "aa\nbeta\n");
    EXPECT_EQ(box.read("b.txt"), "one\ntlphwo\n");
    quit(t);
}

TEST(Block, ThreeCutsComeBackInStackOrder) {
    Sandbox box;
    box.write("a.txt", "1\n2\n3\n4\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^1"));
    keys(t, 'Y', 3);
    t.expectRows(1, {"^4!", "[EOF]"});
    // Each paste takes the newest entry and leaves the cursor on it, so the next one goes
    // above it: the lines come back in their old order.
    t.send(ctrlKey('J'));
    t.expectRows(1, {"^3!", "4!", "[EOF]"});
    keys(t, 'J', 2);
    t.expectScreen(screen(statusRow(1, 1, 5, '*', box.path("a.txt")), {"^1!", "2!", "3!", "4!", "[EOF]"}));
    save(t);
    EXPECT_EQ(box.read("a.txt"), "1\n2\n3\n4\n");
    quit(t);
}

TEST(Block, LineLongerThanTheLimitIsYankedAndPastedWhole) {
    // 5000 bytes: 1666 three-byte characters and two letters, so the pieces the line is kept in
    // end between characters, not at byte 2048.
    std::string line;
    for (int i = 0; i < 1666; i++) line += "\xE3\x81\x82";  // あ
    line += "xy";
    ASSERT_EQ(line.size(), 5000u);
    Sandbox box;
    box.write("a.txt", "top\n" + line + "\nend\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^top"));
    t.send(ctrlKey('X'));
    t.send(ctrlKey('X'));  // the second piece of the long line: the yank takes the whole line
    ctrlK(t, 'K');
    ctrlK(t, 'C');  // pasted above the long line
    t.expectRow(0, contains("*"));
    save(t);
    EXPECT_EQ(box.read("a.txt"), "top\n" + line + "\n" + line + "\nend\n");
    // The clipboard got the line once, with its line feed and nothing cut.
    std::vector<std::string> clip = clipboardWrites(t);
    ASSERT_EQ(clip.size(), 1u);
    EXPECT_EQ(clip[0], base64(line + "\n"));
    quit(t);
}

TEST(Block, CutAndPasteAtTheSamePlaceLeaveEveryEncodingByteIdentical) {
    const char* files[] = {"japanese.euc",  "japanese.jis",     "japanese.sjis",
                           "japanese-crlf.sjis", "japanese.utf8", "japanese.utf8bom",
                           "japanese.utf16le", "japanese.utf16be", "japanese-crlf.utf16le"};
    for (const char* name : files) {
        SCOPED_TRACE(name);
        std::string original = encodingSample(name);
        ASSERT_FALSE(original.empty());
        Sandbox box;
        box.write("f.txt", original);
        Term t = zib(box, {"-e", "f.txt"});
        t.expectRow(1, startsWith("^Plain ASCII line"));
        // A character block from inside line 2 to inside line 5 (line 4 is empty), cut and pasted
        // back.
        t.send(ctrlKey('X'));
        keys(t, 'D', 3);
        t.send(ctrlKey('B'));
        keys(t, 'X', 2);
        keys(t, 'D', 2);
        t.send(ctrlKey('Y'));
        t.expectRow(2, startsWith("ひらが^引用」・長音"));
        t.send(ctrlKey('J'));
        t.expectRow(2, startsWith("ひらが^なとカタカナ"));
        // A whole line, cut and pasted back.
        t.send(ctrlKey('Y'));
        t.send(ctrlKey('J'));
        // The last line without a block: its text only, the line itself stays.
        ctrlQ(t, 'C');
        t.send(ctrlKey('E'));
        t.send(ctrlKey('Y'));
        t.send(ctrlKey('J'));
        t.expectRow(0, contains("*"));
        save(t);
        EXPECT_EQ(box.read("f.txt"), original);
        quit(t);
    }
}
