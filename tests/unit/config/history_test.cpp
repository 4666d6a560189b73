// The recently-used lists and the history file: reading and writing back in order, lookups
// that ignore case, the limits applied when writing, the "#dir" section, and the lines a
// reader must skip or take whole.
#include "config/history.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "config/options.h"
#include "config/settings.h"
#include "platform/platform.h"

namespace fs = std::filesystem;

namespace {

class HistoryTest : public testing::Test {
protected:
    fs::path dir;
    std::string savedConfigDir;
    Settings savedSettings;

    void SetUp() override {
        dir = fs::temp_directory_path() / ("zib-history-" + std::to_string(std::random_device{}()));
        fs::create_directories(dir);
        savedConfigDir = options.ConfigDir;
        savedSettings = settings;
        options.ConfigDir = dir.string();
        settings.FileHistoryCount = 30;
        settings.DirHistoryCount = 10;
        clearHistory();
    }
    void TearDown() override {
        clearHistory();
        options.ConfigDir = savedConfigDir;
        settings = savedSettings;
        fs::remove_all(dir);
    }

    void writeFile(const std::string& bytes) {
        std::ofstream(dir / "zibfile", std::ios::binary) << bytes;
    }
    std::string readFile() {
        std::ifstream in(dir / "zibfile", std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    // The list as "text,value" items, least recent first.
    static std::vector<std::string> items(int list) {
        std::vector<std::string> out;
        for (auto& e : historyList(list)) out.push_back(e.text + "," + std::to_string(e.value));
        return out;
    }
};

using Items = std::vector<std::string>;

TEST_F(HistoryTest, FileIsReadMostRecentLastAndWrittenBackUnchanged) {
    const std::string file = "/x/a.txt,12\n/x/b.txt,3\n#dir\n/x\n/y\n";
    writeFile(file);
    readHistory();
    EXPECT_EQ(items(HistFiles), (Items{"/x/b.txt,3", "/x/a.txt,12"}));
    EXPECT_EQ(items(HistDirs), (Items{"/y,1", "/x,1"}));
    EXPECT_EQ(mostRecentFile(), "/x/a.txt");
    // Opening the most recent file asks for its line.
    EXPECT_EQ(touchHistory("/x/a.txt", HistFiles), 12);
    writeHistory();
    EXPECT_EQ(readFile(), file);
    // No temporary file stays beside it.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
}

TEST_F(HistoryTest, LookupIgnoresAsciiCaseAndKeepsTheEntrysText) {
    writeFile("/x/a.txt,12\n/x/b.txt,3\n");
    readHistory();
    EXPECT_EQ(touchHistory("/X/B.TXT", HistFiles), 3);  // found, and made the most recent
    EXPECT_EQ(items(HistFiles), (Items{"/x/a.txt,12", "/x/b.txt,3"}));
    setHistoryValue("/X/A.txt", HistFiles, 40);          // set in place, not moved
    EXPECT_EQ(items(HistFiles), (Items{"/x/a.txt,40", "/x/b.txt,3"}));
    // Only ASCII letters fold: Ä and ä are different names.
    touchHistory("/x/\xC3\x84", HistFiles);
    EXPECT_EQ(touchHistory("/x/\xC3\xA4", HistFiles), 1);
    EXPECT_EQ(historyList(HistFiles).size(), 4u);
    // An empty text changes nothing.
    EXPECT_EQ(touchHistory("", HistFiles), 1);
    EXPECT_EQ(historyList(HistFiles).size(), 4u);
}

TEST_F(HistoryTest, WritingKeepsTheMostRecentEntriesUpToTheLimits) {
    for (int i = 1; i <= 40; i++) touchHistory("/f" + std::to_string(i), HistFiles);
    for (int i = 1; i <= 12; i++) touchHistory("/d" + std::to_string(i), HistDirs);
    writeHistory();
    std::string want;
    for (int i = 40; i > 10; i--) want += "/f" + std::to_string(i) + ",1\n";
    want += "#dir\n";
    for (int i = 12; i > 2; i--) want += "/d" + std::to_string(i) + "\n";
    EXPECT_EQ(readFile(), want);

    struct Case { int files, dirs; const char* want; };
    for (Case c : {Case{0, 2, "#dir\n/d12\n/d11\n"}, Case{-1, 0, "#dir\n"}, Case{2, -5, "/f40,1\n/f39,1\n#dir\n"}}) {
        settings.FileHistoryCount = c.files;
        settings.DirHistoryCount = c.dirs;
        writeHistory();
        EXPECT_EQ(readFile(), c.want) << c.files << " " << c.dirs;
    }
}

TEST_F(HistoryTest, NoDirLineForAnEmptyDirectoryHistory) {
    touchHistory("/x/a.txt", HistFiles);
    writeHistory();
    EXPECT_EQ(readFile(), "/x/a.txt,1\n");
}

TEST_F(HistoryTest, AnyLineStartingWithDirSwitchesSections) {
    writeFile("/x/a.txt,5\n#directory listing\n/x\n/y,7\n\n");
    readHistory();
    EXPECT_EQ(items(HistFiles), (Items{"/x/a.txt,5"}));
    // In the directory section a comma is part of the name; an empty line is no entry.
    EXPECT_EQ(items(HistDirs), (Items{"/y,7,1", "/x,1"}));
}

TEST_F(HistoryTest, FileLinesWithoutANumberAreSkipped) {
    writeFile("/x/none\n/x/empty,\n/x/word,abc\n,4\n/x/neg,-3\n/x/ok,8\n/x/trail,9xyz\n");
    readHistory();
    EXPECT_EQ(items(HistFiles), (Items{"/x/trail,9", "/x/ok,8"}));
}

TEST_F(HistoryTest, APathWithACommaComesBackWhole) {
    touchHistory("/x/a,1.txt", HistFiles);
    setHistoryValue("/x/a,1.txt", HistFiles, 25);
    writeHistory();
    clearHistory();
    readHistory();
    EXPECT_EQ(items(HistFiles), (Items{"/x/a,1.txt,25"}));
}

TEST_F(HistoryTest, CrLfLinesAndLongLinesAreReadWhole) {
    std::string longPath = "/" + std::string(3000, 'p');
    writeFile("/x/a.txt,12\r\n" + longPath + ",7\r\n#dir\r\n/x\r\n");
    readHistory();
    EXPECT_EQ(items(HistFiles), (Items{longPath + ",7", "/x/a.txt,12"}));
    EXPECT_EQ(items(HistDirs), (Items{"/x,1"}));
}

TEST_F(HistoryTest, NamesWithLineEndsAreNotWritten) {
    touchHistory("/x/a\nb.txt,3", HistFiles);
    touchHistory("/x/ok", HistFiles);
    touchHistory("/d\r", HistDirs);
    writeHistory();
    EXPECT_EQ(readFile(), "/x/ok,1\n#dir\n");
}

TEST_F(HistoryTest, MissingFileLeavesTheListsEmpty) {
    readHistory();
    EXPECT_TRUE(historyList(HistFiles).empty());
    EXPECT_TRUE(historyList(HistDirs).empty());
    EXPECT_EQ(mostRecentFile(), "");
}

// A history file that could not be read whole is not written back shortened at exit, and a
// write that fails (full disk, failing disk, refused rename) keeps the previous file.
TEST_F(HistoryTest, FailedReadsAndWritesKeepThePreviousFile) {
    std::string big;
    for (int i = 0; big.size() < (size_t(3) << 19); i++)
        big += "/x/file" + std::to_string(i) + ",1\n";
    writeFile(big);
    ASSERT_TRUE(plat::setFaultPlan("read@zibfile:2:EIO"));
    readHistory();
    plat::setFaultPlan(nullptr);
    EXPECT_FALSE(historyList(HistFiles).empty());  // the part before the failure is there
    touchHistory("/x/new", HistFiles);
    writeHistory();
    EXPECT_EQ(readFile(), big);

    clearHistory();
    writeFile("/x/a,3\n");
    readHistory();
    touchHistory("/x/b", HistFiles);
    for (const char* plan :
         {"write@zibfile:1:ENOSPC", "fsync@zibfile:1:EIO", "rename@zibfile:1:EXDEV"}) {
        SCOPED_TRACE(plan);
        ASSERT_TRUE(plat::setFaultPlan(plan));
        writeHistory();
        EXPECT_EQ(plat::faultsInjected(), 1);
        plat::setFaultPlan(nullptr);
        EXPECT_EQ(readFile(), "/x/a,3\n");
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    }
    writeHistory();
    EXPECT_EQ(readFile(), "/x/b,1\n/x/a,3\n");
}

}  // namespace
