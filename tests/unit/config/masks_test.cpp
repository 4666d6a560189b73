// File masks: building pattern lists from option texts, wildcard matching byte by byte, and
// matching the file-name part of a path against a list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/masks.h"
#include "config/settings.h"

using Patterns = std::vector<std::string>;

namespace {
// Regular-expression mode is switched off before and after each test, so a test that turns it on
// cannot change the others.
class MasksTest : public ::testing::Test {
protected:
    void SetUp() override { settings.MaskReg = 0; }
    void TearDown() override { settings.MaskReg = 0; }
};
}  // namespace

TEST_F(MasksTest, BuildsWildcardLists) {
    struct Row { const char* text; Patterns want; };
    // A word that starts with '.' gets a leading '*', and other words such as "a" are kept as they
    // are. Runs of spaces give no empty patterns.
    const Row rows[] = {
        {".obj .bak .exe .dll", {"*.obj", "*.bak", "*.exe", "*.dll"}},
        {".h .c .cpp", {"*.h", "*.c", "*.cpp"}},
        {"   a   .c  ", {"a", "*.c"}},
        {"*.txt\tx", {"*.txt\tx"}},  // only the space separates
        {"", {}},
    };
    for (const Row& r : rows) {
        MaskList list;
        // The list starts with a stale entry to show that building replaces the patterns rather
        // than adding to them.
        list.patterns = {"old"};
        buildMaskList(list, r.text);
        EXPECT_EQ(list.patterns, r.want) << r.text;
    }
    MaskList list;
    list.patterns = {"old"};
    // A null text empties the list, just as an empty text does.
    buildMaskList(list, nullptr);
    EXPECT_TRUE(list.patterns.empty());
}

TEST_F(MasksTest, RegexModeKeepsTheWholeText) {
    settings.MaskReg = 1;
    MaskList list;
    buildMaskList(list, ".obj .bak");
    // In regular-expression mode the text is not split, and the whole text becomes the single
    // pattern.
    EXPECT_EQ(list.patterns, (Patterns{".obj .bak"}));
    // Without the regular-expression library a regular-expression mask matches nothing.
    EXPECT_FALSE(nameMatchesList("/d/a.obj", list));
}

TEST_F(MasksTest, WildcardMatch) {
    struct Row { const char* name; const char* pattern; bool want; };
    // '?' stands for one byte, not one character, and letters compare without case, as "ABC"
    // against "a?c" and "x.obj" against "*.OBJ" show.
    const Row rows[] = {
        {"a.c", "?.c", true},
        {"\xC3\xA9.c", "?.c", false},   // a two-byte character needs two '?'
        {"\xC3\xA9.c", "??.c", true},
        {"", "", true},
        {"a", "", false},
        {"", "*", true},
        {"", "?", false},
        {"abc", "a*c", true},
        {"abc", "a*b", false},
        {"ABC", "a?c", true},
        {"readme.C", "*.c", true},
        {"readme.cc", "*.c", false},
        {"a.b.c", "*.*.c", true},
        {"abcbd", "*b?", true},
        {"abcbdx", "*b?", false},
        {"x.obj", "*.OBJ", true},
        {"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*a*a*a*a*a*a*a*a*c", false},
    };
    // The last row has many stars but no 'c' in the name, so every way of spreading the stars must
    // fail and the result is false.
    for (const Row& r : rows)
        EXPECT_EQ(wildcardMatch(r.name, r.pattern), r.want) << r.name << " ~ " << r.pattern;
}

TEST_F(MasksTest, NameMatchesList) {
    MaskList hide, cext;
    buildMaskList(hide, ".obj .bak .exe .dll");
    buildMaskList(cext, ".h .c .cpp");
    struct Row { const char* path; const MaskList* list; bool want; };
    const Row rows[] = {
        {"/home/u/a.obj", &hide, true},
        {"/home/u/B.BAK", &hide, true},
        {"/home/u/tool.exe", &hide, true},
        {"/home/u/notes.txt", &hide, false},
        {"/x.obj/readme", &hide, false},  // only the name after the last '/' counts
        {"/src/readme.c", &cext, true},
        {"/src/readme.cc", &cext, false},
        {"/src/x.cpp", &cext, true},
        {"readme.c", &cext, false},       // no '/' at all
    };
    for (const Row& r : rows) EXPECT_EQ(nameMatchesList(r.path, *r.list), r.want) << r.path;
    // A list with no patterns matches no path.
    MaskList empty;
    EXPECT_FALSE(nameMatchesList("/a/b.c", empty));
}
