// The matching engine: plain and caseless single-line matching (Japanese text compared
// exactly), whole words, forward and backward searches across lines, the compiled-expression
// cache and invalid expressions. Searches that mean the same with and without the library run
// in both modes; tests that need the library skip when it is not loaded.
#include "search/match.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../text/text_lines.h"
#include "config/settings.h"
#include "display/render.h"
#include "frame/editor_state.h"
#include "text/lines.h"

namespace {

enum class Library { On, Off };

// Switches the library on (skipping the test when it cannot be loaded) or off.
bool useLibrary(Library lib) {
    if (lib == Library::Off) {
        regexAvailable = 0;
        return true;
    }
    loadRegexLibrary();
    return regexAvailable == 1;
}

std::string libraryName(const testing::TestParamInfo<Library>& info) {
    return info.param == Library::On ? "WithLibrary" : "WithoutLibrary";
}

void setSearch(const char* text) {
    snprintf(search.text, sizeof search.text, "%s", text);
}

// A slot holding the given lines, searched with the given options.
class SearchTest : public testing::TestWithParam<Library> {
protected:
    void SetUp() override {
        if (!useLibrary(GetParam())) GTEST_SKIP() << "regular-expression library not loaded";
        resetEditorState();
        settings.NoCase = 0;
        editor.curSlot = 0;
        loaded = true;
    }
    void TearDown() override {
        if (loaded) freeLines();
        resetEditorState();
    }
    void load(const std::vector<std::string>& lines) {
        appendTextLines(lines);
        ASSERT_EQ(cur().lineCount, int(lines.size()));
    }
    bool loaded = false;
};

INSTANTIATE_TEST_SUITE_P(Modes, SearchTest, testing::Values(Library::On, Library::Off),
                         libraryName);

// ---- Single lines ------------------------------------------------------------------------------

struct PlainCase {
    const char* text;
    const char* pattern;
    int offset;
    int icase;
    int start;  // -1: not found
    int end;
};

TEST(FindInLine, PlainSubstring) {
    const PlainCase cases[] = {
        {"abcabc", "abc", 0, 0, 0, 3},
        {"abcabc", "abc", 1, 0, 3, 6},      // first occurrence at or after the offset
        {"abcabc", "abc", 4, 0, -1, 0},
        {"xABCy", "abc", 0, 1, 1, 4},       // ASCII letters without case
        {"xABCy", "abc", 0, 0, -1, 0},
        {"a_[Z", "A_[z", 0, 1, 0, 4},       // only letters fold: '[' and '_' stay themselves
        {"abc", "", 0, 0, -1, 0},           // empty pattern finds nothing
        {"abc", "", 0, 1, -1, 0},
        {"abc", "abcd", 0, 0, -1, 0},       // longer than the text
        {"abc", "c", 3, 0, -1, 0},          // offset at the end
        {"abc", "c", 9, 0, -1, 0},          // offset beyond the end
        {"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3", "\xEF\xBD\x81\xEF\xBD\x82\xEF\xBD\x83", 0, 1, -1,
         0},                                 // full-width ＡＢＣ is not folded to ａｂｃ
        {"xabc\xE3\x81\x82", "ABC\xE3\x81\x82", 0, 1, 1, 7},  // 'abcあ' found by 'ABCあ'
        {"\xE3\x81\x82\xE3\x81\x84", "\xE3\x81\x84", 0, 1, 3, 6},  // 'い' in 'あい'
        // The folding must not turn one Japanese character into another: 'ぁ' (E3 81 81)
        // and 'あ' (E3 81 82) differ only in their last byte.
        {"\xE3\x81\x81", "\xE3\x81\x82", 0, 1, -1, 0},
    };
    regexAvailable = 0;
    for (const PlainCase& c : cases) {
        MatchRange r{-7, -7};
        int found = findInLine(c.text, c.pattern, c.offset, r, 0, c.icase);
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        ASSERT_EQ(found, c.start >= 0 ? 1 : 0);
        if (found) {
            EXPECT_EQ(r.start, c.start);
            EXPECT_EQ(r.end, c.end);
        }
    }
}

TEST(FindInLine, RegexRequestWithoutLibraryIsPlainText) {
    regexAvailable = 0;
    MatchRange r{-1, -1};
    EXPECT_EQ(findInLine("abc", "a.c", 0, r, 1, 0), 0);
    ASSERT_EQ(findInLine("xa.c", "a.c", 0, r, 1, 0), 1);
    EXPECT_EQ(r.start, 1);
    EXPECT_EQ(r.end, 4);
    EXPECT_EQ(regexFind("abc", 0, "a.c", r, 0), 0);  // the expression matcher itself is off
}

TEST(RegexFind, JapaneseTextAndOffsets) {
    if (!useLibrary(Library::On)) GTEST_SKIP() << "regular-expression library not loaded";
    struct Case {
        const char* text;
        const char* pattern;
        int offset;
        int icase;
        int start;
        int end;
    } cases[] = {
        // 'xあいう' with 'あ.う': "." is one character of three bytes.
        {"x\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86", "\xE3\x81\x82.\xE3\x81\x86", 0, 0, 1, 10},
        // A hiragana run '[ぁ-ん]+' in 'ab漢かなz'.
        {"ab\xE6\xBC\xA2\xE3\x81\x8B\xE3\x81\xAAz", "[\xE3\x81\x81-\xE3\x82\x93]+", 0, 0, 5, 11},
        // Caseless expressions fold full-width letters: 'ａｂｃ' matches 'ＡＢＣ'.
        {"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3", "\xEF\xBD\x81\xEF\xBD\x82\xEF\xBD\x83", 0, 1, 0,
         9},
        {"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3", "\xEF\xBD\x81\xEF\xBD\x82\xEF\xBD\x83", 0, 0, -1,
         0},
        {"ABC", "abc", 0, 1, 0, 3},
        {"ab", "^b", 1, 0, -1, 0},  // '^' does not match inside the line
        {"ab", "^a", 0, 0, 0, 1},
        {"ab", "b$", 1, 0, 1, 2},
        {"a1b22c", "[0-9]+", 3, 0, 3, 5},  // offsets count from the whole text
        {"abc", "x*", 1, 0, 1, 1},          // an empty match is a match
        {"abc", "c", 4, 0, -1, 0},          // start beyond the end
    };
    for (const Case& c : cases) {
        MatchRange r{-7, -7};
        int found = regexFind(c.text, c.offset, c.pattern, r, c.icase);
        SCOPED_TRACE(std::string(c.text) + " / " + c.pattern);
        ASSERT_EQ(found, c.start >= 0 ? 1 : 0);
        if (found) {
            EXPECT_EQ(r.start, c.start);
            EXPECT_EQ(r.end, c.end);
        }
    }
}

TEST(RegexFind, InvalidPatternFindsNothingAndIsNotCached) {
    if (!useLibrary(Library::On)) GTEST_SKIP() << "regular-expression library not loaded";
    clearRegexCache();
    MatchRange r{-1, -1};
    int64_t before = regexCompileCount;
    EXPECT_EQ(regexFind("a(b", 0, "a(", r, 0), 0);
    EXPECT_EQ(regexFind("a(b", 0, "a(", r, 0), 0);
    EXPECT_EQ(regexCompileCount - before, 2);  // tried again each time
    EXPECT_EQ(findInLine("a(b", "a(", 0, r, 1, 0), 0);  // no fallback to plain text
    ASSERT_EQ(regexFind("a(b", 0, "a\\(", r, 0), 1);  // the engine still works afterwards
    EXPECT_EQ(r.start, 0);
}

TEST(RegexFind, CacheKeepsSeveralPatterns) {
    if (!useLibrary(Library::On)) GTEST_SKIP() << "regular-expression library not loaded";
    clearRegexCache();
    MatchRange r{-1, -1};
    int64_t before = regexCompileCount;
    // Search highlighting and a keyword expression alternating, row after row.
    for (int i = 0; i < 10; i++) {
        ASSERT_EQ(regexFind("xfoo", 0, "fo+", r, 1), 1);
        EXPECT_EQ(r.start, 1);
        ASSERT_EQ(regexFind("int x", 0, "\\bint\\b", r, 0), 1);
        EXPECT_EQ(r.start, 0);
    }
    EXPECT_EQ(regexCompileCount - before, 2);

    // The case flag is part of the key.
    EXPECT_EQ(regexFind("FOO", 0, "fo+", r, 0), 0);
    EXPECT_EQ(regexCompileCount - before, 3);

    // With the cache full, the least recently used pattern makes room.
    clearRegexCache();
    before = regexCompileCount;
    std::vector<std::string> pats;
    for (int i = 0; i <= RegexCacheSize; i++) pats.push_back("p" + std::to_string(i) + "q?");
    for (int i = 0; i < RegexCacheSize; i++) regexFind("p0", 0, pats[i].c_str(), r, 0);
    EXPECT_EQ(regexCompileCount - before, RegexCacheSize);
    regexFind("p0", 0, pats[0].c_str(), r, 0);                     // refreshes p0
    regexFind("p0", 0, pats[RegexCacheSize].c_str(), r, 0);        // replaces p1
    EXPECT_EQ(regexCompileCount - before, RegexCacheSize + 1);
    ASSERT_EQ(regexFind("p0", 0, pats[0].c_str(), r, 0), 1);       // still cached
    EXPECT_EQ(regexCompileCount - before, RegexCacheSize + 1);
    EXPECT_EQ(regexFind("p0", 0, pats[1].c_str(), r, 0), 0);       // compiled again
    EXPECT_EQ(regexCompileCount - before, RegexCacheSize + 2);
}

// ---- Searching lines -----------------------------------------------------------------------

TEST_P(SearchTest, ForwardFromLineEndContinuesOnNextLine) {
    load({"abc foo", "foo x", "y"});
    setSearch("foo");
    EXPECT_EQ(searchForward(4, 1), 1);
    EXPECT_EQ(search.match.start, 4);
    EXPECT_EQ(search.match.end, 7);
    EXPECT_EQ(searchForward(5, 1), 2);
    EXPECT_EQ(search.match.start, 0);
    EXPECT_EQ(searchForward(7, 1), 2);  // at the end of line 1
    EXPECT_EQ(search.match.start, 0);
    EXPECT_EQ(searchForward(1, 2), -1);  // nothing after it
    EXPECT_EQ(searchForward(0, 3), -1);
}

TEST_P(SearchTest, BackwardFromLineStartFindsLastMatchOfPreviousLine) {
    load({"foo", "x", "y", "a foo b foo c", "foo"});
    setSearch("foo");
    EXPECT_EQ(searchBackward(-1, 5), 4);  // cursor at offset 0 of line 5
    EXPECT_EQ(search.match.start, 8);
    EXPECT_EQ(search.match.end, 11);
    EXPECT_EQ(searchBackward(8, 4), 4);  // a match starting right at the offset
    EXPECT_EQ(search.match.start, 8);
    EXPECT_EQ(searchBackward(7, 4), 4);
    EXPECT_EQ(search.match.start, 2);
    EXPECT_EQ(searchBackward(1, 4), 1);
    EXPECT_EQ(search.match.start, 0);
    EXPECT_EQ(searchBackward(-1, 1), -1);  // before line 1
    EXPECT_EQ(searchBackward(2, 5), 5);
    EXPECT_EQ(search.match.start, 0);
}

TEST_P(SearchTest, WholeWords) {
    struct Case {
        const char* line;
        int forwardStart;   // -1: not found
        int backwardStart;  // searching back from the line end
    } cases[] = {
        {"foo bar", 0, 0},
        {"bar foo", 4, 4},
        {"x foo;", 2, 2},
        {"foobar", -1, -1},
        {"_foo", -1, -1},
        {"foo2", -1, -1},
        {"foobar foo", 7, 7},  // a later match of the line is a whole word
        {"foo foobar", 0, 0},  // going back, an earlier one is
        {"xfoo foo yfoo", 5, 5},
        {"\xE3\x81\x82" "foo\xE3\x81\x84", 3, 3},  // Japanese characters are not word bytes
    };
    setSearch("foo");
    settings.SearchWord = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        load({c.line});
        EXPECT_EQ(searchForward(0, 1), c.forwardStart >= 0 ? 1 : -1);
        if (c.forwardStart >= 0) {
            EXPECT_EQ(search.match.start, c.forwardStart);
        }
        EXPECT_EQ(searchBackward(-1, 2), c.backwardStart >= 0 ? 1 : -1);
        if (c.backwardStart >= 0) {
            EXPECT_EQ(search.match.start, c.backwardStart);
        }
        freeLines();
    }
}

TEST_P(SearchTest, WholeWordsAcrossLinesAndOffsets) {
    load({"foobar foo", "foox", "foo foobar"});
    setSearch("foo");
    settings.SearchWord = 1;
    EXPECT_EQ(searchForward(1, 1), 1);  // 'oobar foo': the word at 7
    EXPECT_EQ(search.match.start, 7);
    EXPECT_EQ(searchForward(8, 1), 3);  // line 2 has no whole word
    EXPECT_EQ(search.match.start, 0);
    EXPECT_EQ(searchBackward(6, 1), -1);  // only 'foobar' starts at or before 6
    EXPECT_EQ(searchBackward(-1, 3), 1);
    EXPECT_EQ(search.match.start, 7);
    settings.SearchWord = 0;
    EXPECT_EQ(searchForward(0, 1), 1);
    EXPECT_EQ(search.match.start, 0);
}

TEST_P(SearchTest, EmptySearchStringFindsNothing) {
    load({"abc", "", "abc"});
    search.text[0] = 0;
    settings.SearchReg = 1;
    EXPECT_EQ(searchForward(0, 1), -1);
    EXPECT_EQ(searchBackward(-1, 3), -1);
    EXPECT_EQ(searchBackward(3, 3), -1);
}

TEST_P(SearchTest, CaseOptionWithAndWithoutRegex) {
    load({"xyz", "abc"});
    setSearch("ABC");
    for (int reg = 0; reg <= 1; reg++) {
        settings.SearchReg = reg;
        settings.NoCase = 1;
        EXPECT_EQ(searchForward(0, 1), 2) << "SearchReg " << reg;
        EXPECT_EQ(search.match.start, 0);
        EXPECT_EQ(searchBackward(-1, 3), 2);
        settings.NoCase = 0;
        EXPECT_EQ(searchForward(0, 1), -1) << "SearchReg " << reg;
        EXPECT_EQ(searchBackward(-1, 3), -1);
    }
}

TEST_P(SearchTest, AnchorDoesNotMatchInsideLine) {
    load({"ab", "b"});
    setSearch("^b");
    settings.SearchReg = 1;
    // With the library '^b' only matches line 2; without it, it is plain text found nowhere.
    EXPECT_EQ(searchForward(1, 1), GetParam() == Library::On ? 2 : -1);
    EXPECT_EQ(searchBackward(1, 1), -1);
}

TEST_P(SearchTest, SearchRegWithoutLibraryIsPlainText) {
    load({"abc", "a.c"});
    setSearch("a.c");
    settings.SearchReg = 1;
    EXPECT_EQ(searchForward(0, 1), GetParam() == Library::On ? 1 : 2);
    settings.SearchReg = 0;
    EXPECT_EQ(searchForward(0, 1), 2);
}

TEST_P(SearchTest, EmptyRegexMatchesMakeProgress) {
    // Every scan must end even when the expression matches the empty string everywhere; with
    // whole words only the empty match between the two blanks counts.
    load({"ab", "a  b"});
    setSearch("X*");
    settings.SearchReg = 1;
    settings.SearchWord = 1;
    bool lib = GetParam() == Library::On;
    EXPECT_EQ(searchForward(0, 1), lib ? 2 : -1);
    if (lib) {
        EXPECT_EQ(search.match.start, 2);
    }
    EXPECT_EQ(searchBackward(-1, 3), lib ? 2 : -1);
    if (lib) {
        EXPECT_EQ(search.match.start, 2);
    }
}

TEST_P(SearchTest, RegexOnJapaneseLines) {
    if (GetParam() == Library::Off) GTEST_SKIP() << "needs the library";
    // 'いろは', '漢字かな', 'カタカナ'
    load({"\xE3\x81\x84\xE3\x82\x8D\xE3\x81\xAF", "\xE6\xBC\xA2\xE5\xAD\x97\xE3\x81\x8B\xE3\x81\xAA",
          "\xE3\x82\xAB\xE3\x82\xBF\xE3\x82\xAB\xE3\x83\x8A"});
    setSearch("\xE5\xAD\x97[\xE3\x81\x81-\xE3\x82\x93]+");  // '字[ぁ-ん]+'
    settings.SearchReg = 1;
    EXPECT_EQ(searchForward(0, 1), 2);
    EXPECT_EQ(search.match.start, 3);
    EXPECT_EQ(search.match.end, 12);
    setSearch("\xE3\x82\xAB");  // 'カ': the last one of line 3 going back
    EXPECT_EQ(searchBackward(-1, 4), 3);
    EXPECT_EQ(search.match.start, 6);
}

TEST(RendererSearches, HighlightFollowsTextAndOptions) {
    regexAvailable = 0;
    resetEditorState();
    MatchRange r{-1, -1};
    EXPECT_FALSE(findHighlight("abc", 0, r));
    setSearch("B");
    settings.NoCase = 1;
    ASSERT_TRUE(findHighlight("abcb", 2, r));
    EXPECT_EQ(r.start, 3);
    EXPECT_EQ(r.end, 4);
    settings.NoCase = 0;
    EXPECT_FALSE(findHighlight("abcb", 0, r));
    // Keyword expressions keep their case and fall back to plain text without the library.
    EXPECT_FALSE(findKeywordExpression("INT x", 0, "int", r));
    ASSERT_TRUE(findKeywordExpression("a+b", 0, "a+b", r));
    EXPECT_EQ(r.start, 0);
    resetEditorState();
}

}  // namespace
