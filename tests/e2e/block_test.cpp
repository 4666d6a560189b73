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

void keys(Term& t, char ctrlLetter, int times) {
    for (int i = 0; i < times; i++)
        t.send(ctrlKey(ctrlLetter));
}

// The status row of slot `slot` with the cursor on line:col of `lines` lines, as an 80-column
// terminal shows it for a UTF-8 LF file ("Pi" = insert mode, no search marks).
std::string statusRow(int line, int col, int lines, char state, const std::string& path,
                      int slot = 1) {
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
    while (rows.size() < 23)
        rows.push_back("~");
    rows.push_back(message.empty() ? "~" : message);
    return rows;
}

std::string encodingSample(const std::string& name) {
    std::ifstream in(std::string(ZIB_TEST_DATA) + "/encodings/" + name, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// What the terminal was sent for the clipboard so far: every OSC 52 string's base64 payload.
std::vector<std::string> clipboardWrites(const Term& t) {
    std::vector<std::string> out;
    const std::string& o = t.output();
    for (size_t at = o.find("\x1b]52;c;"); at != std::string::npos;
         at = o.find("\x1b]52;c;", at + 1)) {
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
    Cell plain = t.cell(22, 5); // blank cell past the end of the text
    std::string out;
    for (int c = 0; c < cols; c++) {
        Cell cell = t.cell(row, c);
        bool marked = cell.bg != plain.bg || cell.reverse != plain.reverse;
        out += marked ? '#' : '.';
    }
    return out;
}

} // namespace

// ---- Cut, copy and paste ---------------------------------------------------------------------

TEST(Block, CutLineAndPasteItElsewhere) {
    Sandbox box;
    box.write("a.txt", "one\ntwo\nthree\nfour\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^one"));
    t.send(ctrlKey('X'));
    t.send(ctrlKey('Y')); // cuts "two" with its line feed
    t.expectScreen(
        screen(statusRow(2, 1, 4, '*', box.path("a.txt")), {"one!", "^three!", "four!", "[EOF]"}));
    t.send(ctrlKey('X'));
    t.send(ctrlKey('J')); // pasted above "four", the cursor on it
    t.expectScreen(screen(statusRow(3, 1, 5, '*', box.path("a.txt")),
                          {"one!", "three!", "^two!", "four!", "[EOF]"}));
    t.send(ctrlKey('J')); // the entry was taken: nothing more to paste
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
    t.send(ctrlKey('B')); // anchor after "a"
    keys(t, 'X', 2);
    t.send(ctrlKey('D')); // down two and right: characters up to "ij|kl"
    t.expectRow(3, startsWith("ij^kl"));
    // The highlight runs from the anchor to the cursor; line ends inside it show in its colour.
    EXPECT_EQ(highlighted(t, 1, 7), ".####..");
    EXPECT_EQ(highlighted(t, 2, 7), "#####..");
    EXPECT_EQ(highlighted(t, 3, 7), "##..#..");
    EXPECT_EQ(highlighted(t, 4, 7), ".......");
    ctrlK(t, 'K'); // copy: the text stays, the marking ends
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
    ctrlK(t, 'W'); // to a.txt
    t.expectRow(1, startsWith("^alpha"));
    t.send(ctrlKey('D'));
    t.send(ctrlKey('B'));
    keys(t, 'D', 3);
    t.send(ctrlKey('Y')); // cuts "lph"
    t.expectRow(1, startsWith("a^a!"));
    ctrlK(t, 'W');
    t.expectRow(1, startsWith("^one"));
    t.send(ctrlKey('X'));
    t.send(ctrlKey('D'));
    t.send(ctrlKey('J'));
    t.expectScreen(
        screen(statusRow(2, 2, 3, '*', box.path("b.txt"), 2), {"one!", "t^lphwo!", "[EOF]"}));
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
    t.expectScreen(
        screen(statusRow(1, 1, 5, '*', box.path("a.txt")), {"^1!", "2!", "3!", "4!", "[EOF]"}));
    save(t);
    EXPECT_EQ(box.read("a.txt"), "1\n2\n3\n4\n");
    quit(t);
}

TEST(Block, LineLongerThanTheLimitIsYankedAndPastedWhole) {
    // 5000 bytes: 1666 three-byte characters and two letters, so the pieces the line is kept in
    // end between characters, not at byte 2048.
    std::string line;
    for (int i = 0; i < 1666; i++)
        line += "\xE3\x81\x82"; // あ
    line += "xy";
    ASSERT_EQ(line.size(), 5000u);
    Sandbox box;
    box.write("a.txt", "top\n" + line + "\nend\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^top"));
    t.send(ctrlKey('X'));
    t.send(ctrlKey('X')); // the second piece of the long line: the yank takes the whole line
    ctrlK(t, 'K');
    ctrlK(t, 'C'); // pasted above the long line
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
    const char* files[] = {"japanese.euc",       "japanese.jis",     "japanese.sjis",
                           "japanese-crlf.sjis", "japanese.utf8",    "japanese.utf8bom",
                           "japanese.utf16le",   "japanese.utf16be", "japanese-crlf.utf16le"};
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

// ---- The shape of the block and where pastes land ----------------------------------------------

TEST(Block, AVerticalMoveTakesLinesAHorizontalOneCharacters) {
    Sandbox box;
    std::string text;
    for (int i = 1; i <= 12; i++)
        text += "line" + std::to_string(i) + "\n";
    box.write("a.txt", text);
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^line1"));
    keys(t, 'X', 4);
    keys(t, 'D', 3);
    t.send(ctrlKey('B')); // anchor at (5, 3)
    keys(t, 'X', 2);
    ctrlK(t, 'K'); // lines 5 and 6
    t.send(ctrlKey('B'));
    keys(t, 'X', 2);
    t.send(ctrlKey('D'));
    ctrlK(t, 'K'); // from line 7 byte 3 to line 9 byte 4: characters
    ctrlQ(t, 'R'); // to the start of the text; paste both, newest first
    ctrlQ(t, 'S');
    t.send(ctrlKey('J'));
    t.expectRows(1, {"^e7!", "line8!", "lineline1!", "line2!"});
    t.send(ctrlKey('J'));
    t.expectScreen(screen(statusRow(1, 1, 17, '*', box.path("a.txt")),
                          {"^line5!", "line6!", "e7!", "line8!", "lineline1!", "line2!", "line3!",
                           "line4!", "line5!", "line6!", "line7!", "line8!", "line9!", "line10!",
                           "line11!", "line12!", "[EOF]"}));
    quitDiscarding(t);
}

TEST(Block, WithoutABlockTheCommandsTakeTheCursorsLine) {
    Sandbox box;
    box.write("a.txt", "one\ntwo\nlast");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^one"));
    // Duplicating puts a copy above and leaves the yank buffer as it was (empty: ^J does nothing).
    ctrlK(t, 'D');
    t.expectRows(1, {"^one!", "one!", "two!", "last[EOF]"});
    t.send(ctrlKey('J'));
    t.settle();
    t.expectRows(1, {"^one!", "one!", "two!", "last[EOF]"});
    // On the last line a cut takes its text only, without a line feed, and the line stays.
    ctrlQ(t, 'C');
    t.send(ctrlKey('Y'));
    t.expectScreen(
        screen(statusRow(4, 1, 4, '*', box.path("a.txt")), {"one!", "one!", "two!", "^[EOF]"}));
    // Pasted on line 1 it goes in at the cursor as characters.
    ctrlQ(t, 'R');
    t.send(ctrlKey('J'));
    t.expectRows(1, {"^lastone!", "one!", "two!", "[EOF]"});
    std::vector<std::string> clip = clipboardWrites(t);
    ASSERT_EQ(clip.size(), 2u);
    EXPECT_EQ(clip[0], base64("one\n"));
    EXPECT_EQ(clip[1], base64("last"));
    quitDiscarding(t);
}

TEST(Block, PasteMoveLeavesTheCursorBehindThePastedText) {
    Sandbox box;
    box.write("a.txt", "ab\ncd\nXY\n");
    Term t = zib(box, {"-e", "-D", "PasteMove=on", "a.txt"});
    t.expectRow(1, startsWith("^ab"));
    t.send(ctrlKey('B'));
    t.send(ctrlKey('X'));
    keys(t, 'D', 2);
    t.send(ctrlKey('Y')); // "ab\ncd"
    t.expectRows(1, {"^!", "XY!"});
    t.send(ctrlKey('X'));
    t.send(ctrlKey('D'));
    t.send(ctrlKey('J'));
    t.expectScreen(
        screen(statusRow(3, 3, 4, '*', box.path("a.txt")), {"!", "Xab!", "cd^Y!", "[EOF]"}));
    // A line entry: the cursor ends on the line below the pasted lines.
    ctrlQ(t, 'R');
    t.send(ctrlKey('Y'));
    t.expectRows(1, {"Xa^b!", "cdY!"});
    t.send(ctrlKey('J'));
    t.expectRows(1, {"!", "Xa^b!", "cdY!"}); // on the column it had
    quitDiscarding(t);
}

TEST(Block, ExchangingTheEndsMovesTheCursorToTheAnchor) {
    Sandbox box;
    box.write("a.txt", "abcdef\nghijkl\nmnopqr\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^abcdef"));
    keys(t, 'D', 2);
    t.send(ctrlKey('B'));
    t.send(ctrlKey('X'));
    t.send(ctrlKey('D'));
    t.expectRow(2, startsWith("ghi^jkl"));
    ctrlQ(t, 'B');
    t.expectRow(1, startsWith("ab^cdef"));
    // Still marking, now from the other end: moving the cursor changes the start.
    t.send(ctrlKey('S'));
    t.send(ctrlKey('Y'));
    t.expectScreen(
        screen(statusRow(1, 2, 3, '*', box.path("a.txt")), {"a^jkl!", "mnopqr!", "[EOF]"}));
    quitDiscarding(t);
}

// ---- Faults at the edges ---------------------------------------------------------------------

TEST(Block, AReadOnlyFileRefusesChangesButLetsTheBlockBeCopied) {
    Sandbox box;
    box.write("a.txt", "one\ntwo\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^one"));
    ctrlK(t, 'R'); // read-only
    t.expectRow(0, contains("R "));
    t.send(ctrlKey('Y'));
    t.expectScreen(screen(statusRow(1, 1, 3, 'R', box.path("a.txt")), {"^one!", "two!", "[EOF]"},
                          "Cannot change"));
    ctrlK(t, 'K'); // copying is allowed
    for (const char* cmd : {"\x0a",
                            "\x0b"
                            "C",
                            "\x0b"
                            "D"}) {
        t.send(cmd);
        t.expectRow(23, startsWith("Cannot change"));
        t.send(ctrlKey('X'));
        t.send(ctrlKey('E'));
    }
    t.expectRows(1, {"^one!", "two!", "[EOF]"});
    // The copy pastes into the file once it may be changed again.
    ctrlK(t, 'R');
    t.send(ctrlKey('J'));
    t.expectRows(1, {"^one!", "one!", "two!", "[EOF]"});
    quitDiscarding(t);
}

TEST(Block, StaleBlockEndsAreClampedAndTheLastLineIsNeverTaken) {
    Sandbox box;
    box.write("a.txt", "l1\nl2\nl3\nlast"); // four lines, the last without a line end
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^l1"));
    ctrlQ(t, 'C');
    ctrlQ(t, 'D');
    t.send(ctrlKey('B')); // anchor at (4, 4)
    // Join the last line onto line 3: the anchor now lies past the end of the text.
    t.send(ctrlKey('E'));
    ctrlQ(t, 'D');
    t.send(ctrlKey('G'));
    t.expectRows(1, {"l1!", "l2!", "l3^last[EOF]"});
    ctrlQ(t, 'R');
    t.send(ctrlKey('Y')); // lines 1 up to the clamped anchor line 3: "l3last" stays
    t.expectScreen(screen(statusRow(1, 3, 1, '*', box.path("a.txt")), {"l3^last[EOF]"}));
    t.send(ctrlKey('J'));
    save(t);
    EXPECT_EQ(box.read("a.txt"), "l1\nl2\nl3last");
    quit(t);
}

TEST(Block, ACutJoiningTwoLongLinesKeepsEveryByte) {
    std::string a(1500, 'a'), b(1500, 'b');
    Sandbox box;
    box.write("a.txt", a + "\n" + b + "\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^aaaa"));
    ctrlQ(t, 'D');
    t.send(ctrlKey('B'));
    t.send(ctrlKey('D')); // just the line break
    t.send(ctrlKey('Y'));
    t.expectRow(0, contains("*"));
    save(t);
    EXPECT_EQ(box.read("a.txt"), a + b + "\n");
    t.send(ctrlKey('J')); // and back
    save(t);
    EXPECT_EQ(box.read("a.txt"), a + "\n" + b + "\n");
    quit(t);
}

TEST(Block, MixedLineEndsComeBackAsTheyWereOnlyInTheirOwnFile) {
    Sandbox box;
    box.write("a.txt", "crlf\r\nlf\nend\n");
    box.write("b.txt", "x\n");
    Term t = zib(box, {"-e", "a.txt", "b.txt"});
    t.expectRow(1, startsWith("^x"));
    ctrlK(t, 'W');
    t.expectRow(1, startsWith("^crlf"));
    t.send(ctrlKey('B'));
    keys(t, 'X', 2);
    t.send(ctrlKey('Y')); // "crlf\r\n" and "lf\n"
    ctrlK(t, 'C');
    t.send(ctrlKey('J')); // the same lines again
    save(t);
    EXPECT_EQ(box.read("a.txt"), "crlf\r\nlf\ncrlf\r\nlf\nend\n");
    t.send(ctrlKey('B'));
    keys(t, 'X', 2);
    ctrlK(t, 'K');
    ctrlK(t, 'W');
    t.send(ctrlKey('J')); // in b.txt the lines take its own line end
    save(t);
    EXPECT_EQ(box.read("b.txt"), "crlf\nlf\nx\n");
    quit(t);
}

TEST(Block, ABlockAboveTheClipboardLimitGoesToTheYankBufferOnly) {
    std::string text;
    for (int i = 0; i < 1100; i++)
        text += std::string(999, char('a' + i % 26)) + "\n";
    Sandbox box;
    box.write("big.txt", text + "tail\n");
    Term t = zib(box, {"-e", "big.txt"});
    t.expectRow(1, startsWith("^aaaa"));
    t.send(ctrlKey('B'));
    ctrlQ(t, 'C');
    t.send(ctrlKey('E')); // the 1100 lines: 1.1 MB
    ctrlK(t, 'K');
    ctrlQ(t, 'R');
    t.send(ctrlKey('Y')); // one line more; this one reaches the clipboard
    t.expectRow(1, startsWith("^bbbb"));
    std::vector<std::string> clip = clipboardWrites(t);
    ASSERT_EQ(clip.size(), 1u);
    EXPECT_EQ(clip[0], base64(std::string(999, 'a') + "\n"));
    t.send(ctrlKey('J'));
    t.send(ctrlKey('J')); // the big block
    save(t);
    EXPECT_EQ(box.read("big.txt"), text + text + "tail\n");
    quit(t);
}

// ---- The yank buffer's questions -------------------------------------------------------------

TEST(Block, AFullYankBufferAsksBeforeItIsEmptiedAndKillAsksToo) {
    Sandbox box;
    box.write("a.txt", "keep\nsecond\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^keep"));
    std::string many;
    for (int i = 0; i < 1024; i++)
        many += "\x0bK";
    t.send(many);
    t.send(ctrlKey('X'));
    t.send(ctrlKey('Y'));
    t.expectRow(23, startsWith("Block buffer is full. Do you want to delete it ? (Y/N)"));
    t.send("n"); // declined: the cut deletes nothing
    t.expectRows(1, {"keep!", "^second!", "[EOF]"});
    t.send(ctrlKey('Y'));
    t.expectText("Block buffer is full");
    t.send("y"); // emptied, then this cut is the only entry
    t.expectRows(1, {"keep!", "^[EOF]"});
    keys(t, 'J', 2);
    t.expectRows(1, {"keep!", "^second!", "[EOF]"});
    ctrlK(t, 'K');
    ctrlK(t, 'Y');
    t.expectRow(23, startsWith("Delete the yank buffer ? (Y/N)"));
    t.send("y");
    t.send(ctrlKey('J'));
    t.settle();
    t.expectScreen(
        screen(statusRow(2, 1, 3, '*', box.path("a.txt")), {"keep!", "^second!", "[EOF]"}));
    quitDiscarding(t);
}

// ---- Replacing inside a block ----------------------------------------------------------------

TEST(Block, ReplaceInsideBlockKeepsToTheMarkedLinesOrCharacters) {
    Sandbox box;
    box.write("a.txt", "ax\nax\nax\nax\n");
    box.write("b.txt", "aaaa\naaaa\naaaa\n");
    Term t = zib(box, {"-e", "b.txt", "a.txt"});
    t.expectRow(1, startsWith("^ax"));
    t.send(ctrlKey('X'));
    t.send(ctrlKey('B'));
    keys(t, 'X', 2); // lines 2 and 3
    auto replace = [&](const char* from, const char* to) {
        ctrlQ(t, 'A');
        t.expectText("Search");
        t.type(from);
        t.send("\r");
        t.expectText("Replace");
        t.type(to);
        t.send("\r");
        t.expectText("Inside Block");
        t.send("I");
        t.expectText("Replace all ? (Y/N)");
        t.send("y");
    };
    replace("a", "b");
    t.expectScreen(screen(statusRow(4, 1, 5, '*', box.path("a.txt"), 2),
                          {"ax!", "bx!", "bx!", "^ax!", "[EOF]"}, "[ a -> b ] 2 Replaced"));
    // Characters: from line 1 byte 1 up to line 2 byte 2, matches ending inside only.
    ctrlK(t, 'W');
    t.expectRow(1, startsWith("^aaaa"));
    t.send(ctrlKey('D'));
    t.send(ctrlKey('B'));
    t.send(ctrlKey('X'));
    t.send(ctrlKey('D'));
    replace("a", "b");
    t.expectText("5 Replaced");
    t.expectRows(1, {"abbb!", "bb^aa!", "aaaa!"});
    quitDiscarding(t);
}
