// The filer's entry lines: the size column with its units (64-bit sizes never run past the
// unit table), the extension column, the line's width against the window's, and names with
// control bytes drawn in their visible form.
#include "filer/entryline.h"

#include <gtest/gtest.h>

#include <climits>

#include "console/text_rules.h"
#include "config/settings.h"
#include "text/metrics.h"

TEST(FilerEntryLine, SizeColumn) {
    struct Row {
        int64_t size;
        bool narrow;
        const char* want;
    };
    const Row rows[] = {
        {0, false, "      0"},
        {9999999, false, "9999999"},
        {10000000, false, "    10M"},
        {123456789, false, "   123M"},
        {99999, true, "99999"},
        {100000, true, " 100K"},
        {int64_t(5) << 30, false, "  5368M"},
        {int64_t(1) << 42, false, "  4398G"},
        {LLONG_MAX, false, "  9223P"},
        {LLONG_MAX, true, "9223P"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(sizeColumn(r.size, r.narrow), r.want) << r.size;
}

namespace {
FilerEntry entry(const std::string& name, bool dir, int64_t size) {
    FilerEntry e;
    e.name = name;
    e.extension = extensionOffset(name);
    e.isDir = dir;
    e.statusKnown = true;
    e.size = size;
    e.mtime = 0;
    return e;
}
class EntryLine : public ::testing::Test {
  protected:
    Settings saved = settings;
    void SetUp() override {
        settings.FrameChar = 2;
        settings.Ambiguous = 0;
        settings.ExtLength = 4;
    }
    void TearDown() override { settings = saved; }
};
} // namespace

TEST_F(EntryLine, ColumnsLineUpAndTheLineIsFourColumnsNarrowerThanThePane) {
    for (int width : {39, 40, 60}) {
        for (const FilerEntry& e :
             {entry("archive.tar.gz", false, 12), entry("..", true, 0),
              entry(".profile", false, 123456789), entry("日本語のなまえ.txt", false, 5)}) {
            std::string line = entryLine(e, width);
            EXPECT_EQ(textWidth(line.c_str(), currentWidthRules()).n, width - 4) << e.name << " in " << width;
        }
    }
    // Name column 9 columns in a narrow 39-column window, then ".ext" padded to 5.
    // The '.' before the extension lies beyond the name column: the name is cut there.
    EXPECT_EQ(entryLine(entry("archive.tar.gz", false, 12), 39).substr(0, 21),
              "archive.t.gz      12 ");
    EXPECT_EQ(entryLine(entry("a.tar.gz", false, 12), 39).substr(0, 21), "a.tar    .gz      12 ");
    EXPECT_EQ(entryLine(entry("..", true, 0), 39).substr(0, 21),
              ".." + std::string(13, ' ') + "<DIR> ");
    EXPECT_EQ(entryLine(entry("..", true, 0), 40).substr(0, 21),
              ".." + std::string(12, ' ') + "<DIR>  ");
}

TEST_F(EntryLine, ControlBytesInANameAreShownVisibly) {
    std::string line = entryLine(entry("a\x1b[2Jb", false, 1), 60);
    EXPECT_EQ(line.find('\x1b'), std::string::npos);
    EXPECT_EQ(line.substr(0, 7), "a^[[2Jb");
    EXPECT_EQ(textWidth(line.c_str(), currentWidthRules()).n, 56);
}

TEST_F(EntryLine, NarrowWindowsKeepTheNameAndDropTheTime) {
    // 29 columns: six name columns would not fit beside the time, so the time goes.
    std::string line = entryLine(entry("name.txt", false, 1), 29);
    EXPECT_EQ(line, "name" + std::string(10, ' ') + ".txt      1");
    EXPECT_EQ(textWidth(line.c_str(), currentWidthRules()).n, 25);
    for (int width : {1, 2, 5, 20})
        EXPECT_FALSE(entryLine(entry("name.txt", false, 1), width).empty());
}
