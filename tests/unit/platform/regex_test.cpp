// The regular-expression library interface: the switch that keeps the library unloaded, the
// flags for search patterns and file masks, the match positions and invalid patterns. Tests
// that need the library skip when it cannot be loaded (or is switched off by ZIB_NO_REGEX).
#include "platform/regex.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

bool libraryLoaded() {
    loadRegexLibrary();
    return regexAvailable == 1;
}

TEST(RegexLibrary, SwitchedOffByEnvironment) {
    const char* old = std::getenv("ZIB_NO_REGEX");
    std::string saved = old ? old : "";
    setenv("ZIB_NO_REGEX", "", 1);  // any value, even an empty one
    regexAvailable = 0;
    loadRegexLibrary();
    EXPECT_EQ(regexAvailable, 0);
    RegexHandle h;
    EXPECT_FALSE(regexCompile("a", RegexSearchFlags, h));
    EXPECT_EQ(h.compiled, 0);
    if (old) {
        setenv("ZIB_NO_REGEX", saved.c_str(), 1);
    } else {
        unsetenv("ZIB_NO_REGEX");
        loadRegexLibrary();  // loading again once the switch is gone works
        if (regexAvailable) {
            EXPECT_TRUE(regexCompile("a", RegexSearchFlags, h));
        }
        regexFree(h);
    }
}

TEST(RegexLibrary, SearchFlagsAndPositions) {
    if (!libraryLoaded()) GTEST_SKIP() << "regular-expression library not loaded";
    struct Case {
        const char* pattern;
        int compileFlags;
        const char* text;
        int execFlags;
        int start;  // -1: no match
        int end;
    } cases[] = {
        {"b+", RegexSearchFlags, "abbc", 0, 1, 3},
        {"(a|b)c", RegexSearchFlags, "xbc", 0, 1, 3},  // extended syntax: groups, alternation
        {"ABC", RegexSearchFlags, "xabc", 0, -1, 0},
        {"ABC", RegexSearchFlags | RegIcase, "xabc", 0, 1, 4},
        {"^b", RegexSearchFlags, "b", 0, 0, 1},
        {"^b", RegexSearchFlags, "b", RegNotBol, -1, 0},
        {"\xE3\x81\x84.", RegexSearchFlags, "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86", 0, 3, 9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        RegexHandle h;
        ASSERT_TRUE(regexCompile(c.pattern, c.compileFlags, h));
        RegexSpan span{-7, -7};
        bool hit = regexExec(h, c.text, c.execFlags, &span);
        EXPECT_EQ(hit, c.start >= 0);
        if (hit) {
            EXPECT_EQ(span.start, c.start);
            EXPECT_EQ(span.end, c.end);
        }
        regexFree(h);
        EXPECT_EQ(h.compiled, 0);
    }
}

TEST(RegexLibrary, MaskFlagsTellOnlyWhetherANameMatches) {
    if (!libraryLoaded()) GTEST_SKIP() << "regular-expression library not loaded";
    EXPECT_EQ(RegexMaskFlags, 50);
    RegexHandle h;
    ASSERT_TRUE(regexCompile("\\.(txt|md)$", RegexMaskFlags, h));
    EXPECT_TRUE(regexExec(h, "notes.txt", 0, nullptr));
    EXPECT_TRUE(regexExec(h, "\xE3\x83\xA1\xE3\x83\xA2.md", 0, nullptr));  // 'メモ.md'
    EXPECT_FALSE(regexExec(h, "notes.txt.bak", 0, nullptr));
    // Compiling into a handle that holds an expression replaces it.
    ASSERT_TRUE(regexCompile("^a", RegexMaskFlags, h));
    EXPECT_FALSE(regexExec(h, "notes.txt", 0, nullptr));
    EXPECT_TRUE(regexExec(h, "abc", 0, nullptr));
    regexFree(h);
    regexFree(h);  // a second release is harmless
}

TEST(RegexLibrary, InvalidPatternLeavesAnEmptyHandle) {
    if (!libraryLoaded()) GTEST_SKIP() << "regular-expression library not loaded";
    for (const char* bad : {"a(", "a)", "[z-a]", "*", "\\"}) {
        SCOPED_TRACE(bad);
        RegexHandle h;
        int64_t before = regexCompileCount;
        EXPECT_FALSE(regexCompile(bad, RegexSearchFlags, h));
        EXPECT_EQ(regexCompileCount - before, 1);
        EXPECT_EQ(h.compiled, 0);
        RegexSpan span{-7, -7};
        EXPECT_FALSE(regexExec(h, "a", 0, &span));
        regexFree(h);
    }
}

TEST(RegexLibrary, NothingWorksWhileOff) {
    regexAvailable = 0;
    RegexHandle h;
    EXPECT_FALSE(regexCompile("a", RegexSearchFlags, h));
    EXPECT_FALSE(regexExec(h, "a", 0, nullptr));
    regexFree(h);
}

}  // namespace
