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

bool shows(const Term& t, const std::string& text) {
    return t.snapshot().find(text) != std::string::npos;
}

// A second editor asked for the file is refused, and leaves without touching the lock file.
void expectRefused(const Sandbox& box, const char* name) {
    Term two = zib(box, {"-e", name});
    two.expectRow(23, startsWith("It is already open"));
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
    one.expectRow(1, startsWith("^first"));
    const std::string entry = box.path("a.txt") + "\n";

    // The copy is closed from its own slot: the source keeps the entry.
    one.send("\x1b"
             "D");
    one.waitFor([&] { return shows(one, "2ULR"); }, "the duplicate's status line");
    EXPECT_EQ(lockText(box), entry); // registered once, by the source
    one.send(ctrlKey('k') + "w");
    one.expectRow(0, contains("2ULR"));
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
    two.expectRow(1, startsWith("^second"));
    Term one = zib(box, {"-e", "a.txt"});
    one.expectRow(1, startsWith("^first"));

    // b.txt exists (yes, go on) and the other editor has it: refused, a.txt stays registered.
    one.send("\x1b"
             "P");
    one.expectText("Rename");
    one.send(std::string(5, '\x7f') + "b.txt\r");
    one.expectText("Already exist ? (Y/N)");
    int bells = one.bells();
    one.send("y");
    one.expectRow(23, startsWith("It is already open"));
    EXPECT_GT(one.bells(), bells);
    one.send(" ");
    one.expectRow(0, contains(box.path("a.txt")));
    EXPECT_EQ(lockText(box), box.path("b.txt") + "\n" + box.path("a.txt") + "\n");

    // A free name takes the old one's place in the lock file; a.txt can be opened elsewhere.
    one.send("\x1b"
             "P");
    one.expectText("Rename");
    one.send(std::string(5, '\x7f') + "c.txt\r");
    one.expectRow(0, contains(box.path("c.txt")));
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
