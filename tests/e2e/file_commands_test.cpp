// The file commands as a second editor sees them through the lock file: the duplicate view
// keeps its file registered whichever of its two slots closes, and renaming exchanges the
// slot's entry, keeping the old name when another editor holds the new one. (The commands'
// screens and files are fixture cases in tests/e2e/cases.)
#include <gtest/gtest.h>

#include "zib.h"

using namespace e2e;

namespace {

std::string lockText(const Sandbox& box) {
    return box.exists(".zib/ziblock") ? box.read(".zib/ziblock") : "";
}

// The screen of a file of one line in slot `slot` ("1UL", "2ULR", ...), the cursor at its start.
std::vector<std::string> fileScreen(const Sandbox& box, const std::string& slot, const char* name,
                                    const std::string& text, const std::string& last = "~") {
    return page({"Pi []     1:1   |                    | " + slot + (slot.size() == 3 ? "  " : " ") +
                     box.path(name),
                 "^" + text + "!", "[EOF]"},
                last);
}

bool shows(const Term& t, const std::string& text) {
    return t.snapshot().find(text) != std::string::npos;
}

// A second editor asked for the file is refused, and leaves without touching the lock file.
void expectRefused(const Sandbox& box, const char* name) {
    Term two = zib(box, {"-e", name});
    two.expectScreen(page({}, waitingMessage("It is already open"), 24, ""));
    two.send(" ");
    two.expectText("<DIR>"); // with no file open the filer comes, then the open prompt
    two.send("\x1b");
    two.expectText("Open File");
    two.send("\x1b");
    EXPECT_EQ(two.waitExit(), 0);
}

} // namespace

TEST(DuplicateView, EitherSlotClosingLeavesTheFileRegistered) {
    Sandbox box;
    box.write("a.txt", "first\n");
    Term one = zib(box, {"-e", "a.txt"});
    one.expectScreen(fileScreen(box, "1UL", "a.txt", "first"));
    const std::string entry = box.path("a.txt") + "\n";

    // The copy is closed from its own slot: the source keeps the entry.
    one.send("\x1b"
             "D");
    one.waitFor([&] { return shows(one, "2ULR"); }, "the duplicate's status line");
    EXPECT_EQ(lockText(box), entry); // registered once, by the source
    one.send(ctrlKey('k') + "w");
    // The copy above, read-only, the source below.
    std::vector<std::string> split = fileScreen(box, "2ULR", "a.txt", "first");
    std::vector<std::string> lower = fileScreen(box, "1UL", "a.txt", "first");
    lower[1] = "first!";
    std::copy(lower.begin(), lower.begin() + 12, split.begin() + 12);
    one.expectScreen(split);
    one.send("\x1b"
             "C");
    one.waitFor([&] { return !shows(one, "2ULR"); }, "the view gone");
    EXPECT_EQ(lockText(box), entry);
    expectRefused(box, "a.txt");

    // The source is closed: the copy stays open, alone, and keeps the file registered.
    one.send("\x1b"
             "D");
    one.waitFor([&] { return shows(one, "2ULR"); }, "the duplicate again");
    one.send("\x1b"
             "C");
    one.waitFor([&] { return shows(one, "2ULR") && !shows(one, "1UL "); }, "only the copy left");
    EXPECT_EQ(lockText(box), entry);
    expectRefused(box, "a.txt");

    quit(one);
    EXPECT_FALSE(box.exists(".zib/ziblock"));
}

TEST(Rename, ExchangesTheLockEntryAndKeepsTheOldNameWhenAnotherEditorHasTheNew) {
    Sandbox box;
    box.write("a.txt", "first\n");
    box.write("b.txt", "second\n");
    Term two = zib(box, {"-e", "b.txt"});
    two.expectScreen(fileScreen(box, "1UL", "b.txt", "second"));
    Term one = zib(box, {"-e", "a.txt"});
    one.expectScreen(fileScreen(box, "1UL", "a.txt", "first"));

    // b.txt exists (yes, go on) and the other editor has it: refused, a.txt stays registered.
    one.send("\x1b"
             "P");
    one.expectText("Rename");
    one.send(std::string(5, '\x7f') + "b.txt\r");
    one.expectText("Already exist ? (Y/N)");
    int bells = one.bells();
    one.send("y");
    // The refusal over the rename prompt; the text counts as modified from the rename on.
    std::string frame;
    for (int i = 0; i < 39; i++) frame += "═";
    one.expectScreen(page({fileScreen(box, "1UL", "a.txt", "first")[0], "first!", "╔═ Rename " + frame.substr(0, 30 * 3) + "╗",
                           "║" + box.path("b.txt") + std::string(39 - box.path("b.txt").size(), ' ') + "║",
                           "╚" + frame + "╝"},
                          waitingMessage("It is already open")));
    EXPECT_GT(one.bells(), bells);
    one.send(" ");
    one.expectScreen(fileScreen(box, "1UL*", "a.txt", "first", "It is already open"));
    EXPECT_EQ(lockText(box), box.path("b.txt") + "\n" + box.path("a.txt") + "\n");

    // A free name takes the old one's place in the lock file; a.txt can be opened elsewhere.
    one.send("\x1b"
             "P");
    one.expectText("Rename");
    one.send(std::string(5, '\x7f') + "c.txt\r");
    one.expectScreen(fileScreen(box, "1UL*", "c.txt", "first"));
    EXPECT_EQ(lockText(box), box.path("b.txt") + "\n" + box.path("c.txt") + "\n");
    EXPECT_FALSE(box.exists("c.txt")); // nothing is written before a save

    one.send("\x1bQ");
    one.expectText("Save modified files");
    one.send("n");
    one.expectText("Quit from editor");
    one.send("y");
    EXPECT_EQ(one.waitExit(), 0);
    EXPECT_EQ(lockText(box), box.path("b.txt") + "\n");
    quit(two);
}
