// Recovery after the terminal goes away: the unsaved text of a modified file is kept under
// ~/.zib/recovery when the pty hangs up or the editor is told to end, and offered back when
// the file is opened again (recover, delete or leave it for later).

#include <utime.h>

#include <csignal>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "zib.h"

using namespace e2e;

namespace {

// The recovery directory's file ending in `suffix`, read whole; empty when there is none.
std::string recoveryFile(const Sandbox& box, const std::string& suffix) {
    for (const std::string& n : dirNames(box, ".zib/recovery"))
        if (n.size() > suffix.size() &&
            n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
            return box.read(".zib/recovery/" + n);
    return "";
}

// "日本語" and "abc" in Shift_JIS with CR LF, and the same with "あ" typed before "abc".
const std::string Original = hex("93 FA 96 7B 8C EA 0D 0A 61 62 63 0D 0A");
const std::string Edited = hex("93 FA 96 7B 8C EA 0D 0A 82 A0 61 62 63 0D 0A");

// The whole screen of f.txt: the position as the status line writes it ("1:1   "), the slot
// with its encoding, line-end and modified marks ("1S+ ", "1S+*"), and its text rows.
std::vector<std::string> fScreen(const Sandbox& box, const std::string& pos, const std::string& slot,
                                 const std::vector<std::string>& text, const std::string& last = "~") {
    std::vector<std::string> rows = {"Pi []     " + pos + "|                    | " + slot + " " +
                                     box.path("f.txt")};
    rows.insert(rows.end(), text.begin(), text.end());
    rows.push_back("[EOF]");
    return page(rows, last);
}

// Opens f.txt, types "あ" at the start of line 2 and leaves the editor on that line (the edit
// not yet stored in the line list), then ends it the way `how` says.
void editAndLose(Sandbox& box, const std::string& how) {
    box.write("f.txt", Original);
    Term t = zib(box, {"-e", "f.txt"});
    t.expectScreen(fScreen(box, "1:1   ", "1S+ ", {"^日本語!", "abc!"}));
    t.send(ctrlKey('X'));
    t.type("あ");
    t.expectScreen(fScreen(box, "2:3   ", "1S+*", {"日本語!", "あ^abc!"}));
    if (how == "hang-up") {
        t.hangUp();
        EXPECT_EQ(t.waitExit(), -SIGHUP);
    } else {
        t.kill(SIGTERM);
        EXPECT_EQ(t.waitExit(), -SIGTERM);
        EXPECT_TRUE(t.consoleRestored());
    }
}

// Starts the editor on f.txt and waits for the recovery question.
Term reopen(Sandbox& box, int cols = 80) {
    Term t = zib(box, {"-e", "f.txt"}, cols);
    t.expectText("Recovery file of");
    return t;
}

// Waits up to `ms` for a condition on the files (the editor writes nothing to the screen
// meanwhile), feeding its output all the while.
bool eventually(Term& t, const std::function<bool()>& pred, int ms) {
    for (int waited = 0; waited < ms; waited += 50) {
        if (pred()) return true;
        t.pump(Millis(50));
    }
    return pred();
}

// The time of the info file as the question shows it.
std::string recordedTime(const std::string& info) {
    size_t at = info.find("\ntime=");
    time_t t = at == std::string::npos ? 0 : time_t(std::stoll(info.substr(at + 6)));
    char when[32];
    std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", std::localtime(&t));
    return when;
}

} // namespace

// Hang-up and SIGTERM both keep the edited text in the file's own encoding and line ends;
// recovering and saving gives exactly the bytes a save before the loss would have written.
TEST(Recovery, LostTerminalKeepsTheEditsAndRecoverGivesThemBack) {
    for (const char* how : {"hang-up", "SIGTERM"}) {
        SCOPED_TRACE(how);
        Sandbox box;
        editAndLose(box, how);
        EXPECT_EQ(box.read("f.txt"), Original);
        EXPECT_EQ(recoveryFile(box, ".txt"), Edited);
        std::string info = recoveryFile(box, ".info");
        EXPECT_NE(info.find("\npath=" + box.path("f.txt") + "\n"), std::string::npos) << info;
        EXPECT_NE(info.find("\nencoding=2 ShiftJIS\n"), std::string::npos) << info;
        EXPECT_EQ(dirNames(box, ".zib"), (std::vector<std::string>{"recovery"})); // no lock left

        Term t = reopen(box, 120);
        std::vector<std::string> question(23, "");
        std::string asked = "R:Recover D:Delete L:Later  Recovery file of " + box.path("f.txt") +
                            " (" + recordedTime(info) + ") ";
        asked.resize(119, ' '); // the message line is cleared to its end, the cursor after it
        question.push_back(asked + "^");
        t.expectScreen(question);
        t.send("r");
        t.expectScreen(fScreen(box, "1:1   ", "1S+*", {"^日本語!", "あabc!"},
                                   "Recovered. The file is unchanged until you save."));
        EXPECT_TRUE(dirNames(box, ".zib/recovery").empty());
        t.send("\x1bS");
        t.expectText("Output");
        t.press(Key::Enter);
        t.expectText("Save success");
        EXPECT_EQ(box.read("f.txt"), Edited);
        quit(t);
        EXPECT_TRUE(dirNames(box, ".zib/recovery").empty());
    }
}

// "delete" drops the recovery file and opens the file as it is; "later" (and Escape) opens
// the file as it is and asks again next time.
TEST(Recovery, DeleteAndLaterChoices) {
    Sandbox box;
    editAndLose(box, "hang-up");
    for (const char* key : {"l", "\x1b"}) {
        SCOPED_TRACE(key);
        Term t = reopen(box);
        t.send(key);
        t.expectScreen(fScreen(box, "1:1   ", "1S+ ", {"^日本語!", "abc!"}));
        quit(t);
        EXPECT_EQ(dirNames(box, ".zib/recovery").size(), 2u);
    }
    Term t = reopen(box);
    t.send("d");
    t.expectScreen(fScreen(box, "1:1   ", "1S+ ", {"^日本語!", "abc!"}));
    EXPECT_TRUE(dirNames(box, ".zib/recovery").empty());
    quit(t);
    Term again = zib(box, {"-e", "f.txt"});
    again.expectScreen(fScreen(box, "1:1   ", "1S+ ", {"^日本語!", "abc!"}));
    EXPECT_EQ(again.output().find("Recovery file"), std::string::npos);
    quit(again);
    EXPECT_EQ(box.read("f.txt"), Original);
}

// A clean quit, saving or abandoning the edits, leaves no recovery file.
TEST(Recovery, CleanQuitLeavesNone) {
    for (const char* answer : {"y", "n"}) {
        SCOPED_TRACE(answer);
        Sandbox box;
        box.write("f.txt", Original);
        Term t = zib(box, {"-e", "f.txt"});
        t.expectScreen(fScreen(box, "1:1   ", "1S+ ", {"^日本語!", "abc!"}));
        t.type("x");
        t.expectScreen(fScreen(box, "1:2   ", "1S+*", {"x^日本語!", "abc!"}));
        t.send("\x1bQ");
        t.expectText("Save modified files ? (Y/N)");
        t.send(answer);
        t.expectText("Quit from editor ? (Y/N)");
        t.send("y");
        EXPECT_EQ(t.waitExit(), 0);
        EXPECT_EQ(box.read("f.txt"), *answer == 'y' ? "x" + Original : Original);
        EXPECT_TRUE(dirNames(box, ".zib/recovery").empty());
    }
}

// When the editor does not come back to read keys (here it waits for a shell command), the
// signal path still ends it after a grace time and removes its lock entry; only the recovery
// file is missed.
TEST(Recovery, StuckEditorStillEndsWithoutItsLockEntries) {
    Sandbox box;
    box.write("a.txt", "abc\n");
    box.write(".zib/ziblock", "/other/x.txt\n");
    Term t = zib(box, {"-e", "a.txt"});
    t.expectRow(1, startsWith("^abc"));
    t.type("x");
    t.send("\x1b"
           "E");
    t.type("echo started; sleep 60\n");
    t.expectRow(1, "started");
    t.kill(SIGTERM);
    t.setTimeout(Millis(20000));
    EXPECT_EQ(t.waitExit(), -SIGTERM);
    EXPECT_EQ(box.read(".zib/ziblock"), "/other/x.txt\n");
    EXPECT_EQ(box.read("a.txt"), "abc\n");
}

// A recovery file older than the file (the file's time is later than the recovery's) says so
// in the offer.
TEST(Recovery, TheOfferSaysWhenTheFileChangedAfterTheRecoveryWasWritten) {
    Sandbox box;
    editAndLose(box, "SIGTERM");
    std::string info = recoveryFile(box, ".info");
    time_t written = time_t(std::stoll(info.substr(info.find("\ntime=") + 6)));
    struct utimbuf later = {written + 120, written + 120};
    ASSERT_EQ(utime(box.path("f.txt").c_str(), &later), 0);

    Term t = zib(box, {"-e", "f.txt"}, 160);
    std::vector<std::string> question(23, "");
    std::string asked = "R:Recover D:Delete L:Later  Recovery file of " + box.path("f.txt") + " (" +
                        recordedTime(info) + "; the file was changed after it was written) ";
    asked.resize(159, ' ');
    question.push_back(asked + "^");
    t.expectScreen(question);
    t.send("l");
    t.expectRow(2, startsWith("abc"));
    quit(t);
    EXPECT_EQ(dirNames(box, ".zib/recovery").size(), 2u);
}

// While the editor that wrote a recovery file runs, another editor opening the file neither
// offers the recovery file nor removes it, and does not write its own over it; once that
// editor has ended, the file is offered again.
TEST(Recovery, ARunningEditorsRecoveryFileIsLeftToIt) {
    Sandbox box;
    editAndLose(box, "hang-up");
    box.write("o.txt", "other\n");
    Term owner = zib(box, {"-e", "o.txt"});
    owner.expectRow(1, startsWith("^other"));
    std::vector<std::string> editors = dirNames(box, ".zib/ziblock.d");
    ASSERT_EQ(editors.size(), 1u);
    // The recovery file as the running editor would have written it.
    std::string info = recoveryFile(box, ".info");
    size_t at = info.find("owner=");
    ASSERT_NE(at, std::string::npos) << info;
    info = info.substr(0, at) + "owner=" + editors[0] + "\n";
    std::string infoName;
    for (const std::string& n : dirNames(box, ".zib/recovery"))
        if (n.size() > 5 && n.compare(n.size() - 5, 5, ".info") == 0) infoName = n;
    box.write(".zib/recovery/" + infoName, info);

    Term t = zib(box, {"-e", "f.txt"});
    std::vector<std::string> opened = {"Pi []     1:1   |                    | 1S+  " + box.path("f.txt"),
                                       "^日本語!", "abc!", "[EOF]"};
    opened.resize(24, "~");
    t.expectScreen(opened);
    t.type("z");
    t.expectRow(1, startsWith("z^日本語"));
    t.hangUp();
    EXPECT_EQ(t.waitExit(), -SIGHUP);
    EXPECT_EQ(recoveryFile(box, ".txt"), Edited);  // not overwritten
    EXPECT_EQ(recoveryFile(box, ".info"), info);

    quit(owner);
    Term again = reopen(box);
    again.send("d");
    again.expectScreen(fScreen(box, "1:1   ", "1S+ ", {"^日本語!", "abc!"}));
    EXPECT_TRUE(dirNames(box, ".zib/recovery").empty());
    quit(again);
}

// Written while editing: with RecoveryDelay=1 the typed text, still on the line being edited,
// reaches the recovery file about a second after the typing stopped; a SIGKILL afterwards
// loses nothing, and the next start offers it as after a hang-up.
TEST(Recovery, WrittenWhileEditingSurvivesAKill) {
    Sandbox box;
    box.write("f.txt", Original);
    Term t = zib(box, {"-e", "-D", "RecoveryDelay=1", "f.txt"});
    t.expectScreen(fScreen(box, "1:1   ", "1S+ ", {"^日本語!", "abc!"}));
    t.send(ctrlKey('X'));
    t.type("あ");
    t.expectScreen(fScreen(box, "2:3   ", "1S+*", {"日本語!", "あ^abc!"}));
    EXPECT_TRUE(dirNames(box, ".zib/recovery").empty()) << "written before the delay";
    ASSERT_TRUE(eventually(t, [&] { return !recoveryFile(box, ".info").empty(); }, 8000))
        << "no recovery file was written";
    EXPECT_EQ(recoveryFile(box, ".txt"), Edited);
    // The editor goes on as before: the cursor is still behind what was typed.
    t.type("い");
    t.expectScreen(fScreen(box, "2:5   ", "1S+*", {"日本語!", "あい^abc!"}));
    t.kill(SIGKILL);
    EXPECT_EQ(t.waitExit(), -SIGKILL);
    EXPECT_EQ(box.read("f.txt"), Original);

    // The killed editor's lock entry is taken over; the offer is the hang-up's.
    Term again = zib(box, {"-e", "f.txt"});
    again.expectText("Recovery file of " + box.path("f.txt"));
    again.send("r");
    // Both notices on the message line, cut at its end.
    again.expectScreen(fScreen(box, "1:1   ", "1S+*", {"^日本語!", "あabc!"},
                               "Recovered. The file is unchanged until you save.  Took over the lock of an edit"));
    save(again);
    EXPECT_EQ(box.read("f.txt"), Edited);
    quit(again);
    EXPECT_TRUE(dirNames(box, ".zib/recovery").empty());
}

// A save removes the recovery file written while editing, and so does closing the file with
// its edits thrown away; the same text unchanged is not written again.
TEST(Recovery, SaveAndCloseRemoveTheFileWrittenWhileEditing) {
    for (const char* end : {"save", "close"}) {
        SCOPED_TRACE(end);
        Sandbox box;
        box.write("f.txt", Original);
        Term t = zib(box, {"-e", "-D", "RecoveryDelay=1", "f.txt"});
        t.expectScreen(fScreen(box, "1:1   ", "1S+ ", {"^日本語!", "abc!"}));
        t.type("x");
        t.expectScreen(fScreen(box, "1:2   ", "1S+*", {"x^日本語!", "abc!"}));
        ASSERT_TRUE(eventually(t, [&] { return !recoveryFile(box, ".info").empty(); }, 8000));
        if (std::string(end) == "save") {
            save(t);
            EXPECT_EQ(box.read("f.txt"), "x" + Original);
        } else {
            t.send("\x1b"
                   "C");
            t.expectText("not saved. Save ?");
            t.send("n");
            t.expectText("Open File");
        }
        EXPECT_TRUE(dirNames(box, ".zib/recovery").empty());
        terminate(t);
    }
}

// A hang-up at the "New file ?" question of an open keeps the edits of the file the user was
// in (the typed line not yet stored when the open began).
TEST(Recovery, HangUpAtTheNewFileQuestionKeepsTheEditsOfTheFileLeft) {
    Sandbox box;
    box.write("f.txt", Original);
    Term t = zib(box, {"-e", "-D", "RecoveryDelay=0", "f.txt"});
    t.expectScreen(fScreen(box, "1:1   ", "1S+ ", {"^日本語!", "abc!"}));
    t.send(ctrlKey('X'));
    t.type("あ");
    t.expectScreen(fScreen(box, "2:3   ", "1S+*", {"日本語!", "あ^abc!"}));
    t.send("\x1bO");
    t.expectText("Open File");
    t.type("missing.txt\n");
    t.expectText("missing.txt not found. New file ? (Y/N)");
    t.hangUp();
    EXPECT_EQ(t.waitExit(), -SIGHUP);
    EXPECT_EQ(recoveryFile(box, ".txt"), Edited);
    EXPECT_EQ(dirNames(box, ".zib/recovery").size(), 2u); // nothing kept for the new file

    Term again = reopen(box);
    again.send("r");
    again.expectScreen(fScreen(box, "1:1   ", "1S+*", {"^日本語!", "あabc!"},
                               "Recovered. The file is unchanged until you save."));
    quitDiscarding(again);
}
