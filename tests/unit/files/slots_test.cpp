// Open-file slots with real files in a temporary directory and a lock file beside them:
// taking the lowest free slot, the refusals (no free slot, registered elsewhere), opening an
// open file, load failures that give the slot back, switching, toggling, selecting, closing
// (split screen, AfterClose) and quitting past a modified read-only file.
#include "files/slots.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "files_fixture.h"
#include "config/options.h"
#include "files/loader.h"
#include "files/lockfile.h"
#include "frame/commands.h"

namespace fs = std::filesystem;

namespace {

class Slots : public FilesInput {
  protected:
    Slots() : FilesInput("slots") {}
    int bellsBefore = 0;
    std::string file(const std::string& name, const std::string& text = "text\n") {
        std::ofstream(dir / name, std::ios::binary) << text;
        return (dir / name).generic_string();
    }
    std::string lockContents() {
        std::ifstream f(dir / "ziblock", std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    int usedSlots() {
        int n = 0;
        for (auto& s : editor.slots)
            n += s.file.name[0] != 0;
        return n;
    }
    // Opens files in slots 0.. and leaves the last one current.
    void openAll(std::initializer_list<const char*> names) {
        for (const char* n : names) ASSERT_EQ(openFile(file(n).c_str()), OpenOk) << n;
    }
};

}  // namespace

TEST_F(Slots, NextOpenSlotSkipsTheCurrentAndWraps) {
    const struct {
        std::vector<int> used;
        int current, start, want;
    } cases[] = {
        {{0, 2, 5}, 2, 2, 5},
        {{0, 2, 5}, 5, 5, 0},   // wraps past 7
        {{0, 2, 5}, 0, 3, 5},
        {{0, 2, 5}, 2, 6, 0},
        {{3}, 3, 0, -1},        // only the current file
        {{}, -1, 0, -1},
    };
    for (const auto& c : cases) {
        editor.reset();
        for (int s : c.used)
            snprintf(editor.slots[s].file.name, FileNameSize, "/f%d", s);
        editor.curSlot = c.current;
        EXPECT_EQ(nextOpenSlot(c.start), c.want) << c.current << " from " << c.start;
    }
    editor.reset();
}

TEST_F(Slots, TakeSlotUsesTheLowestFreeSlotAndRegistersTheName) {
    strcpy(editor.slots[0].file.name, "/x/zero");
    editor.curSlot = 0;
    ASSERT_EQ(takeSlot("/x/one", LockCheck::Register), SlotTake::Taken);
    EXPECT_EQ(editor.curSlot, 1);
    EXPECT_EQ(editor.prevSlot, 0);
    EXPECT_STREQ(editor.slots[1].file.name, "/x/one");
    EXPECT_EQ(lockContents(), "/x/one\n");
    ASSERT_EQ(takeSlot("/x/two", LockCheck::Skip), SlotTake::Taken);  // without the lock file
    EXPECT_EQ(lockContents(), "/x/one\n");
    editor.slots[0].file.name[0] = 0;
}

TEST_F(Slots, TakeSlotRefusals) {
    std::ofstream(dir / "ziblock", std::ios::binary) << "/x/theirs\n";
    editor.curSlot = 8;
    key(' ');
    EXPECT_EQ(takeSlotTelling("/x/theirs", LockCheck::Register), SlotTake::LockRefusedUnlisted);
    // No editor's file lists the entry: the refusal says how to clear it.
    EXPECT_EQ(currentMessage(),
              "It is already open (with no other zib running, zib -c clears the lock file)");
    EXPECT_EQ(usedSlots(), 0);
    EXPECT_EQ(editor.curSlot, 8);

    for (int i = 0; i < SlotCount; i++)
        snprintf(editor.slots[i].file.name, FileNameSize, "/x/%d", i);
    key(' ');
    EXPECT_EQ(takeSlotTelling("/x/ninth", LockCheck::Register), SlotTake::NoFreeSlot);
    EXPECT_EQ(currentMessage(), "No more Files Opened");
    EXPECT_EQ(lockContents(), "/x/theirs\n");  // the refused name was not registered
    editor.reset();
}

TEST_F(Slots, OpeningAnOpenFileSwitchesToIt) {
    openAll({"a.txt", "b.txt"});
    EXPECT_EQ(editor.curSlot, 1);
    ASSERT_EQ(openFile(file("a.txt").c_str()), OpenOk);
    EXPECT_EQ(editor.curSlot, 0);
    EXPECT_EQ(editor.prevSlot, 1);
    EXPECT_EQ(usedSlots(), 2);
    EXPECT_EQ(lockContents(),
              (dir / "a.txt").generic_string() + "\n" + (dir / "b.txt").generic_string() + "\n");
}

TEST_F(Slots, NinthFileIsRefusedAndChangesNothing) {
    openAll({"1", "2", "3", "4", "5", "6", "7", "8"});
    std::string before = lockContents();
    key(' ');
    EXPECT_EQ(openFile(file("9").c_str()), OpenFailed);
    EXPECT_EQ(currentMessage(), "No more Files Opened");
    EXPECT_EQ(editor.curSlot, 7);
    EXPECT_EQ(lockContents(), before);
}

TEST_F(Slots, FailedLoadGivesTheSlotBack) {
    openAll({"a.txt"});
    fs::create_directory(dir / "sub");
    EXPECT_EQ(openFile((dir / "sub").generic_string().c_str()), OpenFailed);
    EXPECT_EQ(editor.curSlot, 0);
    EXPECT_EQ(usedSlots(), 1);
    EXPECT_EQ(lockContents(), (dir / "a.txt").generic_string() + "\n");
}

// The loader asks nothing about a name with no file behind it: it reports the question with
// nothing done yet, and makes the new file when told to skip it. What cannot be read is
// reported by its kind, and the caller says it.
TEST_F(Slots, LoadReportsWhatMustBeAskedAndWhatWentWrong) {
    settings.Newfile = 1;
    std::string missing = (dir / "new.txt").generic_string();
    ASSERT_EQ(takeSlot(missing.c_str(), LockCheck::Skip), SlotTake::Taken);
    resetSlot();
    LoadResult r = loadFile(missing.c_str(), DetectEncoding, 1, NewFileQuestion::Ask);
    EXPECT_EQ(r.status, LoadStatus::AskNewFile);
    EXPECT_EQ(cur().lineCount, 0);
    r = loadFile(missing.c_str(), DetectEncoding, 1, NewFileQuestion::Skip);
    EXPECT_EQ(r.status, LoadStatus::NewFile);
    EXPECT_EQ(cur().lineCount, 1);
    EXPECT_FALSE(fs::exists(dir / "new.txt"));

    fs::create_directory(dir / "sub");
    resetSlot();
    r = loadFile((dir / "sub").generic_string().c_str(), DetectEncoding, 1, NewFileQuestion::Ask);
    EXPECT_EQ(r.status, LoadStatus::Failed);
    EXPECT_EQ(r.trouble, LoadTrouble::None);  // a directory is refused without a word
    if (plat::hostIsPosix) {
        ASSERT_EQ(mkfifo((dir / "pipe").generic_string().c_str(), 0600), 0);
        r = loadFile((dir / "pipe").generic_string().c_str(), DetectEncoding, 1,
                     NewFileQuestion::Ask);
        EXPECT_EQ(r.status, LoadStatus::Failed);
        EXPECT_EQ(r.trouble, LoadTrouble::NotRegularFile);
    }
    EXPECT_EQ(currentMessage(), "");
    freeLines();
}

TEST_F(Slots, ToggleGoesBackAndForthAndDoesNothingWithOneFile) {
    openAll({"a.txt"});
    op_file_toggle();
    EXPECT_EQ(editor.curSlot, 0);
    openAll({"b.txt", "c.txt"});
    EXPECT_EQ(editor.curSlot, 2);
    op_file_toggle();
    EXPECT_EQ(editor.curSlot, 1);
    op_file_toggle();
    EXPECT_EQ(editor.curSlot, 2);
}

TEST_F(Slots, SelectNumbersTheUsedSlotsFromOne) {
    openAll({"a.txt", "b.txt", "c.txt"});
    closeSlot(1);  // slots 0 and 2 remain
    editor.curSlot = 2;
    key('1');  // the first entry: slot 0
    op_file_select();
    EXPECT_EQ(editor.curSlot, 0);
    key('2');
    op_file_select();
    EXPECT_EQ(editor.curSlot, 2);
    enter();  // the current file is preselected
    op_file_select();
    EXPECT_EQ(editor.curSlot, 2);
}

TEST_F(Slots, ClosingEndsASplitAndGoesToThePreviousFile) {
    openAll({"a.txt", "b.txt"});
    layout.splitMode = SplitMode::UpperLower;
    computeSplitLayout();
    op_file_close();
    EXPECT_EQ(layout.splitMode, SplitMode::None);
    EXPECT_EQ(layout.paneSlot[0], -1);
    EXPECT_EQ(layout.paneSlot[1], -1);
    EXPECT_EQ(editor.curSlot, 0);
    EXPECT_EQ(editor.prevSlot, -1);
    EXPECT_EQ(lockContents(), (dir / "a.txt").generic_string() + "\n");
}

TEST_F(Slots, ClosingTheLastFileWithAfterCloseQuitEndsTheEditor) {
    settings.AfterClose = 3;
    openAll({"a.txt"});
    EXPECT_EQ(editor.afterCloseAction, AfterCloseAction::Quit);
    op_file_close();
    EXPECT_EQ(editor.curSlot, -1);
    EXPECT_EQ(editor.prevSlot, -1);
    EXPECT_FALSE(fs::exists(dir / "ziblock"));
    ASSERT_FALSE(historyList(HistFiles).empty());
    EXPECT_EQ(historyList(HistFiles).back().text, (dir / "a.txt").generic_string());
}

TEST_F(Slots, ClosingTheLastFileAsksForAnotherOne) {
    openAll({"a.txt"});
    EXPECT_EQ(editor.afterCloseAction, AfterCloseAction::AskForFile);
    type(file("b.txt") + "\n");  // the open prompt comes
    op_file_close();
    ASSERT_EQ(editor.curSlot, 0);
    EXPECT_STREQ(cur().file.name, (dir / "b.txt").generic_string().c_str());
    EXPECT_EQ(editor.prevSlot, -1);
    escape();
    op_file_close();
    EXPECT_EQ(editor.curSlot, -1);
    EXPECT_EQ(editor.prevSlot, -1);
}

TEST_F(Slots, QuitAsksNothingForAModifiedReadOnlyFile) {
    openAll({"a.txt", "b.txt"});
    editor.slots[0].file.modified = true;
    editor.slots[0].file.readOnly = true;
    key('y');  // only the quit question
    op_file_quit();
    EXPECT_EQ(editor.curSlot, -1);
    EXPECT_EQ(editor.prevSlot, -1);
    EXPECT_EQ(usedSlots(), 0);
    EXPECT_FALSE(fs::exists(dir / "ziblock"));
}

TEST_F(Slots, QuitCancelledKeepsEverything) {
    openAll({"a.txt", "b.txt"});
    editor.slots[0].file.modified = true;
    escape();  // cancel at the save question
    op_file_quit();
    EXPECT_EQ(editor.curSlot, 1);
    EXPECT_EQ(usedSlots(), 2);
    key('n');  // do not save
    key('n');  // do not quit
    op_file_quit();
    EXPECT_EQ(editor.curSlot, 1);
    EXPECT_EQ(usedSlots(), 2);
}

// Working on another slot gives the current one back on every way out: closing a file that is
// not the current one and cancelling its save question leaves the caller's file current, and
// a failed save of a name too long to carry does the same.
TEST_F(Slots, ClosingAnotherSlotGivesTheCurrentOneBackOnEveryPath) {
    openAll({"a.txt", "b.txt", "c.txt"});
    ASSERT_EQ(editor.curSlot, 2);
    editor.slots[0].file.modified = true;
    escape();  // cancel at the save question
    EXPECT_EQ(closeSlot(0), 0);
    EXPECT_EQ(editor.curSlot, 2);
    EXPECT_EQ(usedSlots(), 3);

    editor.slots[0].file.modified = false;
    EXPECT_EQ(closeSlot(0), 1);  // unmodified: closed without a question
    EXPECT_EQ(editor.curSlot, 2);
    EXPECT_EQ(usedSlots(), 2);

    {
        SlotScope scope(1);
        EXPECT_EQ(editor.curSlot, 1);
        EXPECT_STREQ(cur().file.name, (dir / "b.txt").generic_string().c_str());
    }
    EXPECT_EQ(editor.curSlot, 2);
}

// A name longer than the editor carries is refused with a message; nothing is taken, locked
// or loaded under it, and the current file stays current.
TEST_F(Slots, OverlongNamesAreRefusedWhole) {
    openAll({"a.txt"});
    std::string longName = dir.generic_string() + "/" + std::string(200, 'x');
    while (longName.size() <= FileNameLimit) longName += "/" + std::string(200, 'y');
    std::string lockBefore = lockContents();
    key(' ');
    EXPECT_EQ(openFile(longName.c_str()), OpenFailed);
    EXPECT_EQ(currentMessage(), "File name too long");
    EXPECT_EQ(editor.curSlot, 0);
    EXPECT_EQ(usedSlots(), 1);
    EXPECT_EQ(lockContents(), lockBefore);

    // A relative name is measured as the full path it stands for.
    std::string rel(FileNameLimit - 5, 'r');
    key(' ');
    EXPECT_EQ(openFile(rel.c_str()), OpenFailed);
    EXPECT_EQ(currentMessage(), "File name too long");

    std::string fits = std::string(FileNameLimit, 'f');
    EXPECT_TRUE(fileNameFits(fits));
}

#ifndef NDEBUG
// Without a current slot cur() stops the test build instead of reading past the slots.
TEST(SlotsDeathTest, CurWithoutACurrentSlotStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (int value : {NoSlot, AskingForFileSlot}) {
        EXPECT_DEATH(
            {
                editor.curSlot = value;
                cur();
            },
            "without a current slot");
    }
    editor.curSlot = AskingForFileSlot;
}
#endif
