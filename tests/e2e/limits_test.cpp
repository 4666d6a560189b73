// Numbers and names at and past their limits: a huge tab stop or line number from the command
// line, and file names longer than the editor carries, given on the command line or typed into
// a prompt.
#include <gtest/gtest.h>

#include <filesystem>

#include "zib.h"

using namespace e2e;

namespace {

// Lines "line 1".."line n", each with a line feed.
std::string numberedLines(int n, const char* prefix = "line ") {
    std::string text;
    for (int i = 1; i <= n; i++)
        text += prefix + std::to_string(i) + "\n";
    return text;
}

// A relative directory path of `levels` components of 200 bytes each.
std::string deepDirectory(int levels) {
    std::string dir;
    for (int i = 0; i < levels; i++) {
        if (i) dir += "/";
        dir += std::string(199, 'd') + char('a' + i);
    }
    return dir;
}

} // namespace

// The tab width is held to 64 columns however large a number -D gives; the row is drawn and the
// editor answers at once.
TEST(Limits, HugeTabStopIsHeldTo64) {
    Sandbox box;
    box.write("a.txt", "\tx\n");
    Term t = zib(box, {"-D", "TabStop=100000", "a.txt"}, 100, 6);
    t.expectScreen({"Pi []     1:1   |                    | 1UL  " + box.path("a.txt"),
                    "^" + std::string(64, ' ') + "x!", "[EOF]", "~", "~", "~"});
    t.send("\x04"); // right: over the tab
    std::string status = "Pi []     1:65  |                    | 1UL  " + box.path("a.txt");
    t.expectScreen({status, std::string(64, ' ') + "^x!", "[EOF]", "~", "~", "~"});
    quit(t);
}

// A line number past the int range goes to the last line, as any number past the end does.
TEST(Limits, HugeLineNumberGoesToTheLastLine) {
    Sandbox box;
    box.write("a.txt", numberedLines(30));
    Term t = zib(box, {"-e", "+99999999999999999999999", "a.txt"});
    // The last line (the empty one after the final line end) on row 24 / 2 of the text.
    std::vector<std::string> rows = {"Pi []    31:1   |                    | 1UL  " +
                                     box.path("a.txt")};
    for (int i = 20; i <= 30; i++)
        rows.push_back("line " + std::to_string(i) + "!");
    rows.push_back("^[EOF]");
    while (rows.size() < 24)
        rows.push_back("~");
    t.expectScreen(rows);
    quit(t);
}

// A divider moved down that stays inside a window made smaller is the fixture case
// split_survives_a_shrinking_window.

// A name longer than the editor carries is refused when given on the command line: the editor
// says so and asks for a file instead of opening anything under a shortened name.
TEST(Limits, OverlongNameOnTheCommandLineIsRefused) {
    Sandbox box;
    std::string rel = deepDirectory(11) + "/f.txt";
    box.write(rel, "deep text\n");
    ASSERT_GT(box.path(rel).size(), 2048u);
    Term t = zib(box, {"-e", box.path(rel)});
    t.expectText("File name too long");
    EXPECT_EQ(t.bells(), 1);
    t.send(" ");
    t.expectText("═ " + box.root() + "/ ═");  // nothing opened: the filer, then the prompt
    t.send("\x1b");
    t.expectText("Open File");
    t.send("\x1b");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_EQ(box.read(rel), "deep text\n");
}

// A name typed into the open prompt or the save prompt that fills the field is refused: it may
// have been cut where the field ended, and nothing is written under the cut name.
TEST(Limits, OverlongNameTypedIntoAPromptIsRefused) {
    Sandbox box;
    std::string dir = deepDirectory(11);
    box.makeDir(dir);
    box.write("a.txt", "text\n");
    Term t = zib(box, {"-e", "a.txt"});
    // Two thousand keys through the line input take seconds in a sanitizer build.
    t.setTimeout(Millis(20000));
    t.expectRow(1, startsWith("^text"));

    t.send("\x1bO");
    t.expectText("Open File");
    t.send(dir + "/new.txt");
    t.send("\r");
    t.expectText("File name too long");
    t.send(" ");
    t.expectRow(1, startsWith("^text"));

    t.send("X\x1bS");
    t.expectText("Output");
    std::string shown = box.path("a.txt");
    for (size_t i = 0; i < shown.size(); i++)
        t.send("\x08");
    t.send(dir + "/saved.txt");
    t.send("\r");
    t.expectText("File name too long");
    t.send(" ");
    t.expectRow(1, startsWith("X^text"));
    EXPECT_EQ(box.read("a.txt"), "text\n");
    // The field ends inside the last directory name: nothing exists beside it.
    std::string parent = dir.substr(0, dir.rfind('/'));
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(box.path(parent)))
        entries += e.exists();
    EXPECT_EQ(entries, 1);
    terminate(t);
}
