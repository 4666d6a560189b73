// Reading and ordering a filer listing: the comparison is a strict weak order under every sort
// order (so the standard sort can rely on it), sizes above 4 GiB and equal times sort as
// 64-bit values, entries whose status cannot be followed still get what lstat tells, and the
// masks' filter hides files but never directories (regular-expression masks compiled once per
// read), also for the line input's completion.
#include "filer/listing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>

#include "config/masks.h"
#include "config/settings.h"
#include "input/lineinput.h"
#include "platform/regex.h"

namespace fs = std::filesystem;

namespace {

FilerEntry file(const char* name, int64_t size, int64_t mtime = 1000, bool dir = false) {
    FilerEntry e;
    e.name = name;
    e.extension = extensionOffset(e.name);
    e.isDir = dir;
    e.statusKnown = true;
    e.size = size;
    e.mtime = mtime;
    return e;
}

constexpr int64_t GiB = int64_t(1) << 30;

// The names and sizes that broke the old comparison: names beginning with "..", sizes whose
// 32-bit differences wrap, equal times.
std::vector<FilerEntry> awkwardEntries() {
    return {file("..", 0, 1000, true),
            file("..x", 5 * GiB),
            file(".a", 4 * GiB + 1),
            file("B", 4 * GiB),
            file("a", 1),
            file("b2", 6 * GiB + 7),
            file("..d", 0, 1000, true),
            file("dir", 0, 1000, true),
            file("Dir", 0, 999, true),
            file("c", int64_t(1) << 62, 5000),
            file("C", 1, 1)};
}

std::vector<std::string> sortedNames(std::vector<FilerEntry>& entries, int order) {
    std::vector<const FilerEntry*> p;
    for (auto& e : entries)
        p.push_back(&e);
    sortEntries(p, order);
    std::vector<std::string> names;
    for (auto* e : p)
        names.push_back(e->name);
    return names;
}

} // namespace

TEST(FilerListing, EveryOrderIsAStrictWeakOrder) {
    auto entries = awkwardEntries();
    for (int order = 0; order <= 6; order++) {
        for (auto& a : entries) {
            EXPECT_EQ(compareEntries(a, a, order), 0) << a.name << " order " << order;
            for (auto& b : entries) {
                int ab = compareEntries(a, b, order), ba = compareEntries(b, a, order);
                EXPECT_EQ(ab<0, ba> 0) << a.name << " vs " << b.name << " order " << order;
                for (auto& c : entries) {
                    if (ab < 0 && compareEntries(b, c, order) < 0) {
                        EXPECT_LT(compareEntries(a, c, order), 0)
                            << a.name << " < " << b.name << " < " << c.name << " order " << order;
                    }
                }
            }
        }
    }
}

TEST(FilerListing, OrdersKeepUpDirectoriesAndDotNamesFirst) {
    auto entries = awkwardEntries();
    using V = std::vector<std::string>;
    // Only the exact ".." leads; "..d" is a dot-directory and "..x" a dot-file. Names equal
    // without case ("Dir", "dir") are then ordered by their bytes.
    EXPECT_EQ(sortedNames(entries, SortName),
              (V{"..", "..d", "Dir", "dir", "..x", ".a", "a", "B", "b2", "C", "c"}));
    // Directories keep the name order under the size orders.
    EXPECT_EQ(sortedNames(entries, SortLarge),
              (V{"..", "..d", "Dir", "dir", "..x", ".a", "c", "b2", "B", "a", "C"}));
    EXPECT_EQ(sortedNames(entries, SortSmall),
              (V{"..", "..d", "Dir", "dir", ".a", "..x", "a", "C", "B", "b2", "c"}));
    // Equal times fall back to the name.
    EXPECT_EQ(sortedNames(entries, SortNew),
              (V{"..", "..d", "dir", "Dir", "..x", ".a", "c", "a", "B", "b2", "C"}));
    EXPECT_EQ(sortedNames(entries, SortOld),
              (V{"..", "..d", "Dir", "dir", "..x", ".a", "C", "a", "B", "b2", "c"}));
}

TEST(FilerListing, ExtensionsAndSortOptionTexts) {
    struct Row {
        const char* name;
        const char* ext;
    };
    for (Row r : {Row{"archive.tar.gz", "gz"}, Row{".profile", ""}, Row{"dot.", ""}, Row{"..", ""},
                  Row{"plain", ""}, Row{"..x", "x"}}) {
        std::string n = r.name;
        EXPECT_EQ(n.substr(extensionOffset(n)), r.ext) << r.name;
    }
    EXPECT_EQ(sortOrderFromText("FileName"), SortName);
    EXPECT_EQ(sortOrderFromText("file"), SortName);
    EXPECT_EQ(sortOrderFromText("large"), SortLarge);
    EXPECT_EQ(sortOrderFromText("default"), SortNone);
    EXPECT_EQ(sortOrderFromText(nullptr), SortNone);
}

namespace {
class FilerDir : public ::testing::Test {
  protected:
    fs::path dir;
    MaskList savedHide;
    void SetUp() override {
        dir = fs::temp_directory_path() /
              ("zib-listing-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        savedHide = settings.HideExt;
        settings.MaskReg = 0;
    }
    void TearDown() override {
        settings.HideExt = savedHide;
        buildMaskList(settings.filerMask, nullptr);
        fs::remove_all(dir);
    }
    void touch(const std::string& name, uintmax_t size = 3) {
        std::ofstream(dir / name) << "abc";
        if (size != 3) fs::resize_file(dir / name, size);
    }
    std::string base() const { return dir.string() + "/"; }
};
} // namespace

TEST_F(FilerDir, SparseFilesAboveFourGiBAndDanglingLinksAreListedWithWhatIsKnown) {
    touch("big", uintmax_t(5) * GiB);
    touch("bigger", uintmax_t(9) * GiB + 1);
    touch("small");
    fs::create_symlink(dir / "missing-target", dir / "dangling");
    auto entries = readListing(base());
    std::map<std::string, FilerEntry> byName;
    for (auto& e : entries)
        byName[e.name] = e;
    ASSERT_EQ(byName.size(), 5u); // "..", big, bigger, small, dangling
    EXPECT_EQ(byName["big"].size, 5 * GiB);
    EXPECT_EQ(byName["bigger"].size, 9 * GiB + 1);
    EXPECT_TRUE(byName[".."].isDir);
    // The link's own status: known, not a directory, a real time.
    EXPECT_TRUE(byName["dangling"].statusKnown);
    EXPECT_FALSE(byName["dangling"].isDir);
    EXPECT_GT(byName["dangling"].mtime, 0);
    std::vector<const FilerEntry*> p;
    for (auto& e : entries)
        p.push_back(&e);
    sortEntries(p, SortLarge);
    EXPECT_EQ(p[1]->name, "bigger");
    EXPECT_EQ(p[2]->name, "big");
}

TEST_F(FilerDir, HiddenExtensionsAndTheMaskDropFilesButNeverDirectories) {
    buildMaskList(settings.HideExt, ".obj .bak .exe .dll");
    for (const char* n : {"a.obj", "B.BAK", "tool.exe", "keep.c", "notes.txt"})
        touch(n);
    fs::create_directories(dir / "x.obj");
    auto names = [&] {
        std::set<std::string> out;
        for (auto& e : readListing(base()))
            out.insert(e.name);
        return out;
    };
    EXPECT_EQ(names(), (std::set<std::string>{"..", "keep.c", "notes.txt", "x.obj"}));
    buildMaskList(settings.filerMask, "*.C");
    EXPECT_EQ(names(), (std::set<std::string>{"..", "keep.c", "x.obj"}));
    EXPECT_TRUE(filterEntry("x.obj", base().c_str()));
    EXPECT_FALSE(filterEntry("notes.txt", base().c_str()));
}

TEST_F(FilerDir, AnUnreadableDirectoryListsOnlyTheWayUp) {
    auto entries = readListing(base() + "gone/");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "..");
}

TEST_F(FilerDir, RegularExpressionMasksCompileOnceAndAFaultyOneHidesFilesOnly) {
    loadRegexLibrary();
    if (!regexAvailable) GTEST_SKIP() << "regular-expression library not loaded";
    settings.MaskReg = 1;
    for (const char* n : {"a.c", "b.c~", "notes.txt"})
        touch(n);
    fs::create_directories(dir / "sub~");
    auto names = [&] {
        std::set<std::string> out;
        for (auto& e : readListing(base()))
            out.insert(e.name);
        return out;
    };
    buildMaskList(settings.HideExt, "~$");
    int64_t before = regexCompileCount;
    EXPECT_EQ(names(), (std::set<std::string>{"..", "a.c", "notes.txt", "sub~"}));
    EXPECT_EQ(regexCompileCount - before, 1); // once for the whole read, not once per name
    buildMaskList(settings.filerMask, "\\.c$");
    EXPECT_EQ(names(), (std::set<std::string>{"..", "a.c", "sub~"}));
    // A mask that does not compile hides every file; a hidden-file pattern that does not
    // compile hides none.
    buildMaskList(settings.filerMask, "(");
    EXPECT_EQ(names(), (std::set<std::string>{"..", "sub~"}));
    buildMaskList(settings.filerMask, nullptr);
    buildMaskList(settings.HideExt, "(");
    EXPECT_EQ(names(), (std::set<std::string>{"..", "a.c", "b.c~", "notes.txt", "sub~"}));
    settings.MaskReg = 0;
}

TEST_F(FilerDir, CompletionOffersOnlyFilesTheMasksLetThrough) {
    buildMaskList(settings.HideExt, ".bak");
    for (const char* n : {"read.me", "read.bak", "Rest.c"})
        touch(n);
    fs::create_directories(dir / "real-dir");
    auto got = buildCompletions(dir.string(), "re");
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::string>{"Rest.c", "read.me"}));
    buildMaskList(settings.filerMask, "*.c");
    EXPECT_EQ(buildCompletions(dir.string(), "re"), (std::vector<std::string>{"Rest.c"}));
}
