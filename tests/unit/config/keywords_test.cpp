// Keyword sets: built from the numbered options without gaps, and attached to a file by its
// name's extension patterns.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/keywords.h"
#include "console/vscreen.h"
#include "config/options.h"
#include "config/settings.h"
#include "text/lines.h"

namespace {
class KeywordsTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings.MaskReg = 0;
        createOptionStore();
        editor.reset();
        editor.curSlot = 0;
    }
    void TearDown() override {
        freeKeywordRefs(cur().file.keywordSets);
        options.keywordSets.clear();
    }
    // Words of the sets attached to a path, one string per set.
    static std::vector<std::string> attached(const char* path) {
        attachKeywordSets(path);
        std::vector<std::string> out;
        for (KeywordRef* r = cur().file.keywordSets; r; r = r->next) {
            std::string words;
            for (const std::string& w : r->set->keywords) words += (words.empty() ? "" : " ") + w;
            out.push_back(words);
        }
        return out;
    }
};
}  // namespace

// Set 3 without a set 2 is never read: numbering stops at the first gap.
TEST_F(KeywordsTest, NumberingStopsAtTheFirstGap) {
    storeOption("keyext1", ".c");
    storeOption("keyword1", "if  else");
    storeOption("col_key1", "1");
    storeOption("keyext3", ".c");
    storeOption("keyword3", "while");
    storeOption("col_key3", "2");
    buildKeywordSets(parseColour);
    ASSERT_EQ(options.keywordSets.size(), 1u);
    EXPECT_EQ(attached("/src/a.c"), (std::vector<std::string>{"if else"}));
}

// "*" matches every name; a path without "/" has no name part and gets nothing.
TEST_F(KeywordsTest, StarAppliesToEveryFile) {
    storeOption("keyext1", "*");
    storeOption("keyword1", "TODO");
    storeOption("col_key1", "1");
    storeOption("keyext2", ".c .h");
    storeOption("keyword2", "int");
    storeOption("col_key2", "2");
    storeOption("keyreg2", "on");
    buildKeywordSets(parseColour);
    EXPECT_EQ(attached("/a/readme"), (std::vector<std::string>{"TODO"}));
    EXPECT_EQ(attached("/a/x.H"), (std::vector<std::string>{"TODO", "int"}));
    EXPECT_EQ(attached("x.c"), (std::vector<std::string>{}));
}
