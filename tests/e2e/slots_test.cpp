// Several files in one editor and several editors for one user: the lock file shared by two
// editors in two terminals, opening, switching, selecting, closing and quitting, the line
// input of the open prompt and the pop-up menu of open files. (More of them, as screens and
// files, are fixture cases in tests/e2e/cases.)
#include <gtest/gtest.h>

#include "zib.h"

using namespace e2e;

namespace {

// The screen of a file of one line, `text`, in slot `slot` ("1UL", "2UL*", ...) with the cursor
// at its start, and `last` on the message line.
std::vector<std::string> fileScreen(const Sandbox& box, const std::string& slot, const std::string& name,
                                    const std::string& text, const std::string& last = "~") {
    return page({"Pi []     1:1   |                    | " + slot + (slot.back() == '*' ? " " : "  ") +
                     box.path(name),
                 "^" + text + "!", "[EOF]"},
                last);
}

// Starts the editor on files and waits for its first screen: the last file, of one line, in
// slot `slot`.
Term started(const Sandbox& box, const std::vector<std::string>& args, const std::string& slot,
             const std::string& text) {
    Term t = zib(box, args);
    t.expectScreen(fileScreen(box, slot, args.back(), text));
    return t;
}

// The screen of a refusal before any file is open.
std::vector<std::string> refusedScreen(const std::string& message) {
    return page({}, message, 24, "");
}

std::string lockText(const Sandbox& box) { return box.exists(".zib/ziblock") ? box.read(".zib/ziblock") : ""; }

}  // namespace

// ---- Two editors, one lock file ----------------------------------------------------------------

TEST(LockFile, SecondEditorIsRefusedAFileTheFirstHasOpen) {
    Sandbox box;
    box.write("a.txt", "first\n");
    Term one = started(box, {"-e", "a.txt"}, "1UL", "first");
    EXPECT_EQ(lockText(box), box.path("a.txt") + "\n");

    Term two = zib(box, {"-e", "a.txt"});
    two.expectScreen(refusedScreen(waitingMessage("It is already open")));
    EXPECT_GT(two.bells(), 0);
    two.send(" ");
    two.expectText("═ " + box.root() + "/ ═");  // nothing was opened: the filer, then the prompt
    two.send("\x1b");
    two.expectText("Open File");
    two.send("\x1b");
    EXPECT_EQ(two.waitExit(), 0);
    EXPECT_TRUE(two.consoleRestored());
    EXPECT_TRUE(two.ptySettingsRestored());
    EXPECT_EQ(lockText(box), box.path("a.txt") + "\n");  // the first editor's entry stays

    quit(one);
    EXPECT_FALSE(box.exists(".zib/ziblock"));
}

TEST(LockFile, OtherLetterCaseIsNotRefusedAndQuittingLeavesTheOthersEntries) {
    Sandbox box;
    box.write("a.txt", "lower\n");
    box.write("A.txt", "upper\n");
    box.write("b.txt", "bee\n");
    Term one = started(box, {"-e", "a.txt"}, "1UL", "lower");
    Term two = started(box, {"-e", "A.txt", "b.txt"}, "2UL", "bee");
    EXPECT_EQ(lockText(box), box.path("a.txt") + "\n" + box.path("A.txt") + "\n" + box.path("b.txt") + "\n");

    quit(one);
    EXPECT_EQ(lockText(box), box.path("A.txt") + "\n" + box.path("b.txt") + "\n");
    quit(two);
    EXPECT_FALSE(box.exists(".zib/ziblock"));
}

TEST(LockFile, TerminationRemovesOnlyTheEditorsOwnEntries) {
    Sandbox box;
    box.write("a.txt", "aaa\n");
    box.write("b.txt", "bbb\n");
    box.write("c.txt", "ccc\n");
    Term one = started(box, {"-e", "a.txt", "c.txt"}, "2UL", "ccc");
    Term two = started(box, {"-e", "b.txt"}, "1UL", "bbb");
    terminate(one);
    EXPECT_EQ(lockText(box), box.path("b.txt") + "\n");
    // The first editor's files can now be opened by the second.
    two.send("\x1bO");
    two.expectText("Open File");
    two.type("a.txt\n");
    two.expectScreen(fileScreen(box, "2UL", "a.txt", "aaa"));
    EXPECT_EQ(lockText(box), box.path("b.txt") + "\n" + box.path("a.txt") + "\n");
    two.kill(SIGHUP);
    two.waitExit();
    EXPECT_FALSE(box.exists(".zib/ziblock"));
}

TEST(LockFile, CommandLineOptionCDeletesTheWholeFile) {
    Sandbox box;
    box.write(".zib/ziblock", box.path("a.txt") + "\n/left/behind.txt\n");
    box.write("a.txt", "aaa\n");
    Term t = started(box, {"-e", "-c", "a.txt"}, "1UL", "aaa");
    EXPECT_EQ(lockText(box), box.path("a.txt") + "\n");
    quit(t);
}

// An editor killed outright (SIGKILL: no clean-up at all) leaves its entries behind. While it
// runs they block; once it is dead, the next editor to open one of its files takes the entry
// over, says so, and sweeps the dead editor's other entries out of the lock file.
TEST(LockFile, AKilledEditorsEntryIsTakenOverAndItsOthersSweptOut) {
    Sandbox box;
    box.write("a.txt", "aaa\n");
    box.write("b.txt", "bbb\n");
    Term one = started(box, {"-e", "a.txt", "b.txt"}, "2UL", "bbb");
    const std::string both = box.path("a.txt") + "\n" + box.path("b.txt") + "\n";
    EXPECT_EQ(lockText(box), both);
    std::vector<std::string> editors = dirNames(box, ".zib/ziblock.d");
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(box.read(".zib/ziblock.d/" + editors[0]), both);  // its own file lists them

    Term two = zib(box, {"-e", "a.txt"});
    // A running editor's entry: no hint on "-c".
    two.expectScreen(refusedScreen(waitingMessage("It is already open")));
    two.send(" ");
    two.expectText("═ " + box.root() + "/ ═");
    two.send("\x1b");
    two.expectText("Open File");

    one.kill(SIGKILL);
    EXPECT_EQ(one.waitExit(), -SIGKILL);
    EXPECT_EQ(lockText(box), both);  // left behind

    two.type("a.txt\n");
    two.expectScreen(fileScreen(box, "1UL", "a.txt", "aaa", "Took over the lock of an editor that has ended"));
    EXPECT_EQ(lockText(box), box.path("a.txt") + "\n");
    std::vector<std::string> now = dirNames(box, ".zib/ziblock.d");
    ASSERT_EQ(now.size(), 1u);
    EXPECT_NE(now[0], editors[0]);  // the dead editor's file is gone, the second's is there
    EXPECT_EQ(box.read(".zib/ziblock.d/" + now[0]), box.path("a.txt") + "\n");

    // b.txt, swept out, opens in a third editor without a word.
    Term three = zib(box, {"-e", "b.txt"});
    three.expectScreen(fileScreen(box, "1UL", "b.txt", "bbb"));
    quit(three);
    quit(two);
    EXPECT_EQ(dirNames(box, ".zib"), std::vector<std::string>{"zibfile"});
}

// An entry that no editor's file lists (an older editor's, or one written by hand) blocks as
// ever, and the refusal says how to clear it.
TEST(LockFile, AnUnlistedEntryStillBlocksAndTheRefusalNamesOptionC) {
    Sandbox box;
    box.write("a.txt", "aaa\n");
    box.write(".zib/ziblock", box.path("a.txt") + "\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectScreen(refusedScreen(waitingMessage("It is already open (with no other zib running, zib -c clears the lock file)")));
    t.send(" ");
    t.expectText("═ " + box.root() + "/ ═");
    t.send("\x1b");
    t.expectText("Open File");
    t.send("\x1b");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_EQ(lockText(box), box.path("a.txt") + "\n");
}

// ---- Slots ---------------------------------------------------------------------------------

TEST(Slots, OpeningAnOpenFileSwitchesToIt) {
    Sandbox box;
    box.write("a.txt", "aaa\n");
    box.write("b.txt", "bbb\n");
    Term t = started(box, {"-e", "a.txt", "b.txt"}, "2UL", "bbb");
    t.send("\x1bO");
    t.expectText("Open File");
    t.type("a.txt\n");
    t.expectScreen(fileScreen(box, "1UL", "a.txt", "aaa"));
    EXPECT_EQ(lockText(box), box.path("a.txt") + "\n" + box.path("b.txt") + "\n");  // not twice
    quit(t);
}

TEST(Slots, NinthFileIsRefused) {
    Sandbox box;
    std::vector<std::string> args = {"-e"};
    for (int i = 1; i <= 9; i++) box.write(std::to_string(i) + ".txt", "file " + std::to_string(i) + "\n");
    for (int i = 1; i <= 8; i++) args.push_back(std::to_string(i) + ".txt");
    Term t = started(box, args, "8UL", "file 8");
    t.send("\x1bO");
    t.expectText("Open File");
    t.type("9.txt\n");
    // The refusal over the prompt, which still shows the name typed; the message stays until
    // the next key of the text.
    std::vector<std::string> opened = fileScreen(box, "8UL", "8.txt", "file 8");
    std::string frame;
    for (int i = 0; i < 39; i++) frame += "═";
    t.expectScreen(page({opened[0], "file 8!", "╔═ Open File " + box.root() + " ═══════╗",
                         "║9.txt" + std::string(34, ' ') + "║", "╚" + frame + "╝"},
                        waitingMessage("No more Files Opened")));
    t.send(" ");
    opened.back() = "No more Files Opened";
    t.expectScreen(opened);
    EXPECT_EQ(lockText(box).find("9.txt"), std::string::npos);
    quit(t);
}

TEST(Slots, SelectListsTheUsedSlotsFromOneAndPreselectsTheCurrent) {
    Sandbox box;
    box.write("a.txt", "aaa\n");
    box.write("b.txt", "bbb\n");
    box.write("c.txt", "ccc\n");
    Term t = started(box, {"-e", "a.txt", "b.txt", "c.txt"}, "3UL", "ccc");
    // Close b from c: c comes back; slots 1 and 3 stay open.
    t.send(ctrlKey('K') + "W");
    t.expectScreen(fileScreen(box, "2UL", "b.txt", "bbb"));
    t.send("\x1b" "C");
    t.expectScreen(fileScreen(box, "3UL", "c.txt", "ccc"));
    t.send("x");  // a modified file's entry carries "*"
    std::vector<std::string> modified = page(
        {"Pi []     1:2   |                    | 3UL* " + box.path("c.txt"), "x^ccc!", "[EOF]"});
    t.expectScreen(modified);
    t.send(ctrlKey('K') + "T");
    // The menu of open files over the text, with the cursor parked at the end of the status
    // line and the message line blank.
    auto menu = [&](const std::string& status) {
        std::string frame;
        for (size_t i = 0; i < box.path("a.txt").size() + 5; i++) frame += "═";
        return page({waitingMessage(status), "╔" + frame + "╗", "║ 1  " + box.path("a.txt") + " ║",
                     "║ 2* " + box.path("c.txt") + " ║", "╚" + frame + "╝"},
                    "");
    };
    t.expectScreen(menu(modified[0]));
    // The current file's entry carries the cursor colour, the other one the normal colour.
    Cell a = t.cell(2, 5), c = t.cell(3, 5);
    EXPECT_FALSE(a.bg == c.bg && a.fg == c.fg && a.reverse == c.reverse) << "no entry stands out";
    EXPECT_TRUE(a.reverse);
    EXPECT_FALSE(c.reverse);
    t.send("1");
    t.expectScreen(fileScreen(box, "1UL", "a.txt", "aaa"));
    t.send(ctrlKey('K') + "T");
    t.expectScreen(menu(fileScreen(box, "1UL", "a.txt", "aaa")[0]));
    EXPECT_FALSE(t.cell(2, 5).reverse);
    EXPECT_TRUE(t.cell(3, 5).reverse);
    t.send("\x1b");
    t.expectScreen(fileScreen(box, "1UL", "a.txt", "aaa"));
    t.send("\x1bQ");
    t.expectText("Save modified files ? (Y/N)");
    t.send("n");
    t.expectText("Quit from editor ? (Y/N)");
    t.send("y");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_TRUE(t.consoleRestored());
    EXPECT_TRUE(t.ptySettingsRestored());
    EXPECT_EQ(box.read("c.txt"), "ccc\n");
}

// ---- Line input of the open prompt ---------------------------------------------------------

// Which of the two candidates comes first depends on the order the directory lists them in, so
// the test looks for the candidate in the field rather than comparing whole screens.
TEST(OpenPrompt, TabCyclesCandidatesInEitherCaseAndTypingStartsAgain) {
    Sandbox box;
    box.write("a.txt", "aaa\n");
    box.write("Read.txt", "r1\n");
    box.write("remote.c", "r2\n");
    box.write("zeta.txt", "z\n");
    Term t = started(box, {"-e", "a.txt"}, "1UL", "aaa");
    t.send("\x1bO");
    t.expectText("Open File");
    t.type("re");
    t.expectText("re ");
    t.send("\t");
    t.waitFor([&] { return t.snapshot().find("Read.txt^") != std::string::npos ||
                           t.snapshot().find("remote.c^") != std::string::npos; }, "a candidate");
    bool readFirst = t.snapshot().find("Read.txt^") != std::string::npos;
    const char* second = readFirst ? "remote.c^" : "Read.txt^";
    const char* first = readFirst ? "Read.txt^" : "remote.c^";
    t.send("\t");
    t.waitFor([&] { return t.snapshot().find(second) != std::string::npos; }, "the second candidate");
    t.send("\t");
    t.waitFor([&] { return t.snapshot().find(first) != std::string::npos; }, "the first again");
    t.send("x");
    t.waitFor([&] { return t.snapshot().find("rex^") != std::string::npos; }, "the prefix and x");
    t.send("\x1b");
    t.expectScreen(fileScreen(box, "1UL", "a.txt", "aaa"));
    quit(t);
}

TEST(OpenPrompt, UpSkipsTheCurrentFileAndDownBeforeUpDoesNothing) {
    Sandbox box;
    box.write("a.txt", "aaa\n");
    box.write(".zib/zibfile", box.path("a.txt") + ",1\n" + box.path("older.txt") + ",1\n");
    Term t = started(box, {"-e", "a.txt"}, "1UL", "aaa");
    t.send("\x1bO");
    t.expectText("Open File");
    t.press(Key::Down);
    t.settle();
    EXPECT_EQ(t.snapshot().find("older.txt"), std::string::npos);
    t.press(Key::Up);
    t.expectText(box.path("older.txt"));
    t.send("\x1b");
    t.settle();
    quit(t);
}

TEST(OpenPrompt, FullFieldTakesNothingMore) {
    Sandbox box;
    box.write("a.txt", "aaa\n");
    Term t = started(box, {"-e", "-D", "AskSave=on", "a.txt"}, "1UL", "aaa");
    t.send("\x1bS");  // the output-file prompt starts with the file's name
    t.expectText("Output");
    // Two thousand keys through the line input take seconds in a sanitizer build.
    t.setTimeout(Millis(20000));
    std::string name = box.path("a.txt");
    t.send(std::string(2048 - name.size() - 1, 'p') + "q");
    t.waitFor([&] { return t.snapshot().find("pq^") != std::string::npos; }, "the field full");
    t.send("xyz");
    t.settle();
    EXPECT_NE(t.snapshot().find("pq^"), std::string::npos);
    EXPECT_EQ(t.snapshot().find("qx"), std::string::npos);
    t.send("\x1b");
    t.settle();
    quit(t);
}
