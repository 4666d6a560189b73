// Physical lines longer than one Line (2048 bytes) edited through the running editor: each
// piece is a row of its own, and whatever the rows show after line breaks, new lines, joins
// and their undo is what the save writes, byte for byte and line by line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zib.h"

using namespace e2e;

namespace {

// A line of n bytes whose letter changes every 64 bytes, so each row shows where it starts;
// each run of 64 ends in a blank, so a word move (^F) steps 64 bytes at a time.
std::string longLine(int n, char first) {
    std::string s;
    for (int i = 0; i < n; i++)
        s += i % 64 == 63 ? ' ' : char('a' + (first - 'a' + i / 64) % 26);
    return s;
}

// Moves the cursor n characters right: by words of 64 bytes, then by characters, so that a
// loaded machine does not spend seconds on a thousand single steps.
void right(Term& t, int n) {
    t.send(std::string(size_t(n / 64), ctrlKey('F')[0]));
    t.send(std::string(size_t(n % 64), ctrlKey('D')[0]));
}

// The part of a text a row shows from column 0 on a 80-column screen: 79 columns of text.
std::string shown(const std::string& text) {
    return text.substr(0, 79);
}

std::vector<std::string> splitLines(const std::string& bytes) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < bytes.size()) {
        size_t nl = bytes.find('\n', at);
        if (nl == std::string::npos) nl = bytes.size();
        out.push_back(bytes.substr(at, nl - at));
        at = nl + 1;
    }
    return out;
}

// The whole screen of l.txt: the status line with the position and the modified mark, then
// the rows given.
std::vector<std::string> lScreen(const Sandbox& box, const std::string& pos, bool modified,
                                 std::vector<std::string> rows) {
    std::string status = "Pi []     " + pos + std::string(6 - pos.size(), ' ') + "|" + std::string(20, ' ') +
                         "| 1UL" + (modified ? "* " : "  ") + box.path("l.txt");
    rows.insert(rows.begin(), status);
    return page(rows);
}

} // namespace

TEST(LongLines, EditsOnPiecesSaveWhatTheRowsShow) {
    const std::string one = longLine(3000, 'a');
    const std::string two = longLine(3000, 'k');
    Sandbox box;
    box.write("l.txt", "top\n" + one + "\n" + two + "\ntail\n");
    Term t = zib(box, {"-e", "l.txt"});
    // Each 3000-byte line is two rows: its first 2048 bytes and the rest.
    t.expectScreen(lScreen(box, "1:1", false,
                           {"^top!", shown(one), shown(one.substr(2048)), shown(two),
                            shown(two.substr(2048)), "tail!", "[EOF]"}));

    // The positions on the status line below are where the next key must find the cursor; the
    // rows, scrolled sideways on the way, are compared once the edits are done.
    // Enter in the middle of the first piece: the second half still runs on into the next
    // piece.
    t.send(ctrlKey('X'));
    right(t, 1024);
    t.expectRow(0, contains(" 2:1025 "));
    t.press(Key::Enter);
    t.expectRow(0, contains(" 3:1   "));
    // Enter in the middle of what was the second piece.
    t.send(ctrlKey('X'));
    right(t, 476);
    t.expectRow(0, contains(" 4:477 "));
    t.press(Key::Enter);
    t.expectRow(0, contains(" 5:1   "));
    // A new line above the row that the first piece's second half runs into.
    t.send(ctrlKey('E'));
    t.send(ctrlKey('N'));
    t.expectRow(0, contains(" 4:1   "));

    // The second long line: deleting the line end of its first piece and backspacing over the
    // start of its second are refused (the two pieces do not fit into one line) and change
    // nothing; deleting the real line end of its last piece joins "tail", and undo splits it
    // again with the line end it had.
    t.send(std::string(3, ctrlKey('X')[0]));
    t.expectRow(0, contains(" 7:1   "));
    ctrlQ(t, 'D');
    t.send(ctrlKey('G'));
    t.expectRow(23, startsWith("Line Buffer Over Flow")); // the refusal; the rows come at the end
    t.send("x");
    t.send(ctrlKey('X'));
    ctrlQ(t, 'S');
    t.send(ctrlKey('H'));
    t.expectRow(23, startsWith("Line Buffer Over Flow")); // as above
    t.send("x");
    t.send(ctrlKey('X'));
    ctrlQ(t, 'D');
    t.send(ctrlKey('G'));
    t.expectRow(0, contains(" 8:953 "));
    t.send(ctrlKey('U'));
    t.send(ctrlKey('X'));
    ctrlQ(t, 'S');
    t.expectRow(0, contains(" 9:1   "));
    // A new line on the second row of the second long line.
    t.send(ctrlKey('E'));
    t.send(ctrlKey('N'));
    ctrlQ(t, 'R');
    ctrlQ(t, 'S');

    // Every row, from the top: a row that ends with "!" ends its line; the two rows of the
    // second long line's first half run into each other.
    const std::vector<std::string> rowTexts = {
        "top",
        one.substr(0, 1024),
        one.substr(1024, 1024),
        "",
        one.substr(2048, 476),
        one.substr(2524),
        two.substr(0, 2048),
        "",
        two.substr(2048),
        "tail",
    };
    std::vector<std::string> screen;
    screen.push_back("Pi []     1:1   |                    | 1UL* " + box.root() + "/l.txt");
    for (size_t i = 0; i < rowTexts.size(); i++) {
        std::string row = shown(rowTexts[i]);
        if (rowTexts[i].size() < 79) row += "!";
        if (i == 0) row = "^" + row;
        screen.push_back(row);
    }
    screen.push_back("[EOF]"); // the empty last line after the final line end
    while (screen.size() < 24)
        screen.push_back("~");
    t.expectScreen(screen);

    save(t);
    // Line by line, the file holds what the rows show.
    const std::vector<std::string> fileLines = splitLines(box.read("l.txt"));
    const std::vector<std::string> want = {
        "top",
        one.substr(0, 1024),
        one.substr(1024, 1024),
        "",
        one.substr(2048, 476),
        one.substr(2524),
        two.substr(0, 2048),
        "",
        two.substr(2048),
        "tail",
    };
    EXPECT_EQ(fileLines, want);
    EXPECT_EQ(box.read("l.txt"), "top\n" + one.substr(0, 1024) + "\n" + one.substr(1024, 1024) +
                                     "\n\n" + one.substr(2048, 476) + "\n" + one.substr(2524) +
                                     "\n" + two.substr(0, 2048) + "\n\n" + two.substr(2048) +
                                     "\ntail\n");
    quit(t);
}

// A line cut (^Y) on either piece of a long line takes the whole physical line, and pasting it
// (^J) puts it back whole, in front of the line holding the cursor: the file keeps each long
// line in one piece wherever it goes.
TEST(LongLines, LineCutOnAnyPieceTakesAndPastesTheWholeLine) {
    const std::string one = longLine(3000, 'a');
    const std::string two = longLine(3000, 'k');
    const std::string original = "top\n" + one + "\n" + two + "\ntail\n";
    Sandbox box;
    box.write("l.txt", original);
    Term t = zib(box, {"-e", "l.txt"});
    t.expectScreen(lScreen(box, "1:1", false,
                           {"^top!", shown(one), shown(one.substr(2048)), shown(two),
                            shown(two.substr(2048)), "tail!", "[EOF]"}));

    // Cut on the second piece of the first long line, paste it back where it was.
    t.send(std::string(2, ctrlKey('X')[0]));
    t.expectScreen(lScreen(box, "3:1", false,
                           {"top!", shown(one), "^" + shown(one.substr(2048)), shown(two),
                            shown(two.substr(2048)), "tail!", "[EOF]"}));
    t.send(ctrlKey('Y'));
    t.expectScreen(lScreen(box, "2:1", true,
                           {"top!", "^" + shown(two), shown(two.substr(2048)), "tail!", "[EOF]"}));
    t.send(ctrlKey('J'));
    t.expectScreen(lScreen(box, "2:1", true,
                           {"top!", "^" + shown(one), shown(one.substr(2048)), shown(two),
                            shown(two.substr(2048)), "tail!", "[EOF]"}));
    save(t);
    EXPECT_EQ(box.read("l.txt"), original);

    // Cut on the first piece of the second long line, paste it below "tail".
    t.send(std::string(2, ctrlKey('X')[0]));
    t.expectScreen(lScreen(box, "4:1", false,
                           {"top!", shown(one), shown(one.substr(2048)), "^" + shown(two),
                            shown(two.substr(2048)), "tail!", "[EOF]"}));
    t.send(ctrlKey('Y'));
    ctrlQ(t, 'C');
    t.send(ctrlKey('J'));
    std::vector<std::string> screen;
    // The cursor stays on the pasted line.
    screen.push_back("Pi []     5:1   |                    | 1UL* " + box.root() + "/l.txt");
    screen.push_back("top!");
    screen.push_back(shown(one));
    screen.push_back(shown(one.substr(2048)));
    screen.push_back("tail!");
    screen.push_back("^" + shown(two));
    screen.push_back(shown(two.substr(2048)));
    screen.push_back("[EOF]");
    while (screen.size() < 24)
        screen.push_back("~");
    t.expectScreen(screen);
    save(t);
    EXPECT_EQ(box.read("l.txt"), "top\n" + one + "\ntail\n" + two + "\n");
    quit(t);
}
