// File-system failures through the running editor, injected with the platform's fault switch
// (ZIB_FAULTS): a read that fails half-way, saves on a full or failing disk, a lock file that
// cannot be written, and pipes where the editor expects regular files; and a save under
// another name, which leaves the text modified.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "zib.h"

using namespace e2e;

namespace {

// Three megabytes of 16-byte lines: the editor reads it in blocks of one megabyte, once to
// detect the encoding and once for the lines, so the sixth read is the second block of lines.
std::string threeMegabytes() {
    std::string text;
    while (text.size() < (size_t(3) << 20))
        text += "a line of text.\n";
    return text;
}

// The status line of a modified file at line 1, column 2.
std::string modifiedStatus(const Sandbox& box, const char* name) {
    return "Pi []     1:2   |                    | 1UL* " + box.path(name);
}

// The first screen of a.txt ("abc") on a 6-row terminal, `last` on the message row.
std::vector<std::string> opened(const Sandbox& box, const std::string& last = "~") {
    return page({"Pi []     1:1   |                    | 1UL  " + box.path("a.txt"), "^abc!", "[EOF]"}, last, 6);
}

} // namespace

// The read of the lines fails after the first megabyte: the file is refused with a message
// instead of being loaded short, so no save can put the part read in the file's place.
TEST(Faults, AReadFailingHalfWayNeverBecomesTheFile) {
    Sandbox box;
    const std::string text = threeMegabytes();
    box.write("big.txt", text);
    Term t = zib(box, {"-e", "big.txt"}, 80, 6, {"ZIB_FAULTS=read@big.txt:6:EIO"});
    t.expectScreen({"", "", "", "", "", waitingMessage("Unknown Error")});
    EXPECT_GE(t.bells(), 1);
    t.send("x"); // the failure waits for one key; no file is open, so the filer comes, then
                 // the open prompt
    t.expectText("<DIR>");
    t.press(Key::Escape);
    t.expectText("Open File");
    t.press(Key::Escape);
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_TRUE(t.consoleRestored());
    EXPECT_EQ(box.read("big.txt"), text);
    EXPECT_EQ(dirNames(box), (std::vector<std::string>{".zib", "big.txt"}));
}

// A full disk, a disk whose flush fails and a refused rename: each save fails with the
// message, the text stays modified, and the file keeps its bytes with nothing left beside it.
TEST(Faults, SavesThatFailKeepTheFileAndTheChanges) {
    for (const char* plan : {"write@a.txt:1:ENOSPC", "fsync@a.txt:1:EIO", "rename@a.txt:1:EXDEV"}) {
        SCOPED_TRACE(plan);
        Sandbox box;
        box.write("a.txt", "abc\n");
        Term t = zib(box, {"-e", "-D", "AskSave=off", "a.txt"}, 80, 6,
                     {std::string("ZIB_FAULTS=") + plan});
        t.expectScreen(opened(box));
        t.type("x");
        t.send("\x1bS");
        t.expectScreen({modifiedStatus(box, "a.txt"), "xabc!", "[EOF]", "~", "~",
                        waitingMessage("Impossible to Write File")});
        EXPECT_GE(t.bells(), 1);
        t.send("z"); // acknowledges the failure; not typed
        t.expectScreen(page({modifiedStatus(box, "a.txt"), "x^abc!", "[EOF]"}, "Impossible to Write File", 6));
        EXPECT_EQ(box.read("a.txt"), "abc\n");
        EXPECT_EQ(dirNames(box), (std::vector<std::string>{".zib", "a.txt"}));
        // The next save goes through.
        t.send("\x1bS");
        t.expectText("Save success");
        EXPECT_EQ(box.read("a.txt"), "xabc\n");
        quit(t);
    }
}

// Pipes in place of the rc file, the history file, the lock file and a file to edit or save:
// nothing waits on them. The lock file cannot be used (said at each use), a pipe named as a
// file is refused, and a save over a pipe fails with the message.
TEST(Faults, PipesNeverHangTheEditor) {
    Sandbox box;
    box.write("a.txt", "abc\n");
    box.makeDir(".zib");
    ASSERT_EQ(mkfifo(box.path(".zib/zibfile").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(box.path(".zib/ziblock").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(box.path(".zib/zibrc").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(box.path("pipe").c_str(), 0600), 0);
    {
        Term t = zib(box, {"-e", "-D", "AskSave=off", "a.txt"}, 80, 6);
        t.expectScreen({"", "", "", "", "", waitingMessage("Unable to open lock file")});
        t.send("z");
        t.expectScreen(opened(box));
        // The open file is replaced by a pipe: the save refuses it instead of waiting for a
        // reader.
        ASSERT_EQ(unlink(box.path("a.txt").c_str()), 0);
        ASSERT_EQ(mkfifo(box.path("a.txt").c_str(), 0600), 0);
        t.type("x");
        t.send("\x1bS");
        // Replaced within the same second, the change may go unnoticed; noticed, the
        // question comes first.
        auto onScreen = [&](const char* text) {
            for (int row = 0; row < t.rows(); row++)
                if (t.rowText(row).find(text) != std::string::npos) return true;
            return false;
        };
        t.waitFor([&] { return onScreen("rewritten by other process") || onScreen("Impossible"); },
                  "the question or the failure");
        if (onScreen("rewritten by other process")) t.send("y");
        t.expectScreen({modifiedStatus(box, "a.txt"), "xabc!", "[EOF]", "~", "~",
                        waitingMessage("Impossible to Write File")});
        t.send("z");
        t.send("\x1bQ");
        t.expectText("Save modified files");
        t.send("n");
        t.expectText("Quit from editor");
        t.send("y");
        EXPECT_EQ(t.waitExit(), 0);
    }
    Term t = zib(box, {"-e", "pipe"}, 80, 6);
    t.expectScreen({"", "", "", "", "", waitingMessage("Unable to open lock file")});
    t.send("z");
    t.expectScreen({"", "", "", "", "", waitingMessage("Unknown Error")});
    t.send("z");
    t.expectText("<DIR>");
    t.press(Key::Escape);
    t.expectText("Open File");
    t.press(Key::Escape);
    EXPECT_EQ(t.waitExit(), 0);
    struct stat st;
    for (const char* name : {".zib/zibfile", ".zib/ziblock", ".zib/zibrc", "a.txt", "pipe"}) {
        ASSERT_EQ(stat(box.path(name).c_str(), &st), 0) << name;
        EXPECT_TRUE(S_ISFIFO(st.st_mode)) << name;
    }
}

// The lock file on a full disk: registering fails with the message, and removing this
// editor's entry at exit cannot replace the file; another editor's entry survives both.
TEST(Faults, ALockFileThatCannotBeWrittenKeepsOtherEditorsEntries) {
    Sandbox box;
    box.write("a.txt", "abc\n");
    box.write(".zib/ziblock", "/other/x.txt\n");
    {
        Term t = zib(box, {"-e", "a.txt"}, 80, 6, {"ZIB_FAULTS=write@ziblock:1+:ENOSPC"});
        t.expectScreen({"", "", "", "", "", waitingMessage("Unable to open lock file")});
        t.send("z");
        t.expectScreen(opened(box));
        quit(t);
    }
    EXPECT_EQ(box.read(".zib/ziblock"), "/other/x.txt\n");
    Term t = zib(box, {"-e", "a.txt"}, 80, 6, {"ZIB_FAULTS=rename@ziblock:1+:ENOSPC"});
    t.expectScreen(opened(box));
    EXPECT_EQ(box.read(".zib/ziblock"), "/other/x.txt\n" + box.path("a.txt") + "\n");
    t.send("\x1bQ");
    t.expectText("(Y/N)");
    t.send("y");
    // Closing the file and the clean-up at exit each say that the entry could not be removed.
    for (int bell = 1; bell <= 2; bell++) {
        t.waitFor([&] { return t.bells() >= bell; }, "the bell of the failure");
        t.expectScreen({"Pi []     1:1   |                    | 1UL  " + box.path("a.txt"), "abc!",
                        "[EOF]", "~", "~", waitingMessage("Unable to open lock file")});
        t.send("z");
    }
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_EQ(box.read(".zib/ziblock"), "/other/x.txt\n" + box.path("a.txt") + "\n");
    // The editor's own file stays, listing the entry it could not remove, so that the next
    // editor takes the entry over instead of being refused.
    EXPECT_EQ(dirNames(box, ".zib"), (std::vector<std::string>{"zibfile", "ziblock", "ziblock.d"}));
    std::vector<std::string> editors = dirNames(box, ".zib/ziblock.d");
    ASSERT_EQ(editors.size(), 1u);
    EXPECT_EQ(box.read(".zib/ziblock.d/" + editors[0]), box.path("a.txt") + "\n");
}

// A save under another name writes a copy: the file the slot stands for has not received the
// edits, so the text stays modified and quitting still asks about it.
TEST(Saving, UnderAnotherNameTheTextStaysModified) {
    Sandbox box;
    box.write("a.txt", "abc\n");
    Term t = zib(box, {"-e", "a.txt"}, 80, 6);
    t.expectScreen(opened(box));
    t.type("x");
    t.send("\x1bS");
    t.expectText("Output");
    t.type("2"); // after the file's own name: a.txt2
    t.press(Key::Enter);
    t.expectScreen({modifiedStatus(box, "a.txt"), "x^abc!", "[EOF]", "~", "~",
                    "Save success " + box.path("a.txt2")});
    EXPECT_EQ(box.read("a.txt2"), "xabc\n");
    EXPECT_EQ(box.read("a.txt"), "abc\n");
    t.send("\x1bQ");
    t.expectScreen({modifiedStatus(box, "a.txt"), "xabc!", "[EOF]", "~", "~",
                    waitingMessage("Save modified files ? (Y/N)")});
    t.send("n");
    t.expectText("Quit from editor");
    t.send("y");
    EXPECT_EQ(t.waitExit(), 0);
    EXPECT_EQ(box.read("a.txt"), "abc\n");
}

// A hang-up or termination removes this editor's lock entries and only those, and gives the
// terminal back.
TEST(Faults, EndingSignalsLeaveOnlyOtherEditorsLockEntries) {
    for (int sig : {SIGTERM, SIGHUP}) {
        SCOPED_TRACE(sig);
        Sandbox box;
        box.write("a.txt", "abc\n");
        box.write(".zib/ziblock", "/other/x.txt\n");
        Term t = zib(box, {"-e", "a.txt"}, 80, 6);
        t.expectScreen(opened(box));
        EXPECT_EQ(box.read(".zib/ziblock"), "/other/x.txt\n" + box.path("a.txt") + "\n");
        t.kill(sig);
        EXPECT_EQ(t.waitExit(), -sig);
        EXPECT_TRUE(t.consoleRestored());
        EXPECT_EQ(box.read(".zib/ziblock"), "/other/x.txt\n");
        EXPECT_EQ(dirNames(box, ".zib"), std::vector<std::string>{"ziblock"});
    }
}

// The history file is never shortened by a failure: not when it could not be read whole at
// start-up, and not when writing it at exit fails.
TEST(Faults, TheHistoryFileSurvivesFailedReadsAndWrites) {
    std::string big;
    for (int i = 0; big.size() < (size_t(3) << 19); i++)
        big += "/x/file" + std::to_string(i) + ",1\n";
    struct Case {
        std::string history;
        const char* plan;
    } cases[] = {
        {big, "ZIB_FAULTS=read@zibfile:2:EIO"},
        {"/x/a.txt,3\n", "ZIB_FAULTS=write@zibfile:1:ENOSPC"},
        {"/x/a.txt,3\n", "ZIB_FAULTS=rename@zibfile:1:EXDEV"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.plan);
        Sandbox box;
        box.write("a.txt", "abc\n");
        box.write(".zib/zibfile", c.history);
        Term t = zib(box, {"-e", "a.txt"}, 80, 6, {c.plan});
        t.expectScreen(opened(box));
        quit(t);
        EXPECT_EQ(box.read(".zib/zibfile"), c.history);
        EXPECT_EQ(dirNames(box, ".zib"), std::vector<std::string>{"zibfile"});
    }
}
