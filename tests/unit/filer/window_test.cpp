// One filer window on a real directory tree: going up puts the cursor on the directory just
// left and going back down and up again finds it again, the cursor memory overwrites the
// directory stored longest ago, "~" is the home directory, a target that is not a directory
// changes nothing, and marks keep the order they were set in.
#include "console/state.h"
#include "filer/window.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "config/paths.h"
#include "config/settings.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {
class FilerWindowTest : public ::testing::Test {
  protected:
    fs::path root;
    void SetUp() override {
        console.screenCols = 80;
        console.screenRows = 24;
        root = fs::temp_directory_path() /
               ("zib-window-" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                std::to_string(std::random_device{}()));
        fs::remove_all(root);
        fs::create_directories(root / "work" / "src");
        fs::create_directories(root / "work" / "doc");
        std::ofstream(root / "work" / "a.txt") << "a";
        std::ofstream(root / "work" / "b.txt") << "b";
        filerState.reset();
        setupFilerWindows();
        filerState.windows[0].path = dir("work/src");
        loadWindow(filerState.windows[0]);
    }
    void TearDown() override {
        unloadWindow(filerState.windows[0]);
        fs::remove_all(root);
    }
    std::string dir(const std::string& rel) const {
        std::string p = (root / rel).string();
        normalisePath(nullptr, p);
        return p;
    }
    std::string underCursor() const {
        const FilerEntry* e = cursorEntry(filerState.windows[0]);
        return e ? e->name : "";
    }
};
} // namespace

TEST_F(FilerWindowTest, GoingUpLandsOnTheDirectoryLeftAndComesBackThere) {
    FilerWindow& w = filerState.windows[0];
    ASSERT_TRUE(changeFilerDirectory("..", false));
    loadWindow(w);
    EXPECT_EQ(w.path, dir("work"));
    EXPECT_EQ(underCursor(), "src");
    EXPECT_EQ(w.list.title, dir("work"));
    // Down into doc and back up: the cursor finds doc; into src and up: src again.
    ASSERT_TRUE(changeFilerDirectory("doc", false));
    loadWindow(w);
    ASSERT_TRUE(changeFilerDirectory("..", false));
    loadWindow(w);
    EXPECT_EQ(underCursor(), "doc");
    ASSERT_TRUE(changeFilerDirectory("src", false));
    loadWindow(w);
    ASSERT_TRUE(changeFilerDirectory("..", false));
    loadWindow(w);
    EXPECT_EQ(underCursor(), "src");
}

TEST_F(FilerWindowTest, TargetsThatAreNotDirectoriesChangeNothing) {
    FilerWindow& w = filerState.windows[0];
    std::string before = w.path;
    EXPECT_FALSE(changeFilerDirectory("", false));
    EXPECT_FALSE(changeFilerDirectory("../a.txt", false));
    EXPECT_FALSE(changeFilerDirectory("nowhere", false));
    EXPECT_EQ(w.path, before);
    ASSERT_TRUE(changeFilerDirectory("~", true));
    std::string home = plat::userProfileDirectory();
    normalisePath(nullptr, home);
    EXPECT_EQ(w.path, home);
    ASSERT_TRUE(changeFilerDirectory("/", true));
    EXPECT_EQ(w.path, "/");
}

TEST_F(FilerWindowTest, CursorMemoryOverwritesTheOldestOfSixtyFour) {
    for (int i = 0; i < 64; i++)
        rememberCursor("/d" + std::to_string(i) + "/", "n" + std::to_string(i));
    rememberCursor("/d0/", "again"); // refreshes d0: d1 is now the oldest
    rememberCursor("/d64/", "n64");
    EXPECT_EQ(recallCursor("/d0"), "again");
    EXPECT_EQ(recallCursor("/d1/"), "");
    EXPECT_EQ(recallCursor("/d2/"), "n2");
    EXPECT_EQ(recallCursor("/d64/"), "n64");
    rememberCursor("/x/", "sub/");
    EXPECT_EQ(recallCursor("/x/./"), "sub");
}

TEST_F(FilerWindowTest, MarksRecordTheirOrderAndNeverTakeTheWayUp) {
    FilerWindow& w = filerState.windows[0];
    ASSERT_TRUE(changeFilerDirectory("..", false));
    loadWindow(w);
    // "..", doc, src, a.txt, b.txt
    ASSERT_EQ(w.sorted.size(), 5u);
    toggleMark(w, 0);
    EXPECT_EQ(w.markedCount, 0);
    toggleMark(w, 4);
    toggleMark(w, 3);
    EXPECT_EQ(w.marks[4], 1);
    EXPECT_EQ(w.marks[3], 2);
    EXPECT_EQ(w.list.items[3].mark, 1);
    toggleMark(w, 4);
    toggleMark(w, 3);
    EXPECT_EQ(w.markedCount, 0);
    EXPECT_EQ(w.markSequence, 0);
}
