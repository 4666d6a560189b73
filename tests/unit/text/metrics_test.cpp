// Character metrics: clusters, widths under every width mode, column/byte conversions, word
// boundaries, and the generated width tables checked against the data they came from.
#include "text/metrics.h"

#include "text/lines.h"
#include "unicode/utf8.h"
#include "unicode/width_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

namespace {

// The width rules the metrics are given, back at their defaults (with NFD) for every test.
WidthRules rules;

// Sets the Ambiguous mode (low byte) and the narrow box drawing (0x100) as the settings pack them.
void setWidthMode(int mode) {
    rules.ambiguous = mode & 0xFF;
    rules.narrowBoxDrawing = (mode & 0x100) != 0;
}

class Metrics : public ::testing::Test {
  protected:
    void SetUp() override {
        rules = WidthRules{};
        rules.nfd = true;
    }
};

// The packed form of a code point's UTF-8 bytes, first byte most significant.
uint32_t pack(char32_t c) {
    if (c < 0x80) return c;
    if (c < 0x800) return (0xC0 | c >> 6) << 8 | (0x80 | (c & 0x3F));
    if (c < 0x10000)
        return (0xE0 | c >> 12) << 16 | (0x80 | (c >> 6 & 0x3F)) << 8 | (0x80 | (c & 0x3F));
    return (0xF0 | c >> 18) << 24 | (0x80 | (c >> 12 & 0x3F)) << 16 |
           (0x80 | (c >> 6 & 0x3F)) << 8 | (0x80 | (c & 0x3F));
}

int widthOf(char32_t c) {
    return isNarrow(pack(c), rules) ? 1 : 2;
}

// ---- Clusters ----------------------------------------------------------------------------------

TEST_F(Metrics, ClusterLengths) {
    struct Row {
        const char* text;
        int nfd;
        int length;
    } rows[] = {
        {"", 1, 0},
        {"a\xEF\xB8\x8F", 1, 1},                // ASCII never absorbs a selector
        {"\xEF\xB8\x8F", 1, 3},                 // selector at the start stands alone
        {"\xC3\xA9\xEF\xB8\x8F", 1, 5},         // Latin-1 letter + U+FE0F
        {"\xC3\xA9\xEF\xB8\x90", 1, 2},         // U+FE10 is no selector
        {"\xE3\x81\x8B\xE3\x82\x99", 1, 6},     // か + combining voiced mark
        {"\xE3\x81\x8B\xE3\x82\x99", 0, 3},     // ... two clusters without NFD
        {"\xE3\x81\x8B\xE3\x82\x9A", 1, 6},     // semi-voiced mark
        {"\xE3\x82\x99", 1, 3},                 // a lone mark
        {"\xE3\x82\x99\xE3\x82\x99", 1, 3},     // a mark never absorbs a mark
        {"\xE2\x98\xBA\xEF\xB8\x8F", 1, 6},     // ☺ + U+FE0F
        {"\xE2\x98\xBA\xEF\xBC\xA1", 1, 3},     // ☺ + Ａ
        {"\xE8\x91\x9B\xF3\xA0\x84\x80", 1, 7}, // 葛 + U+E0100
        {"\xE8\x91\x9B\xF3\xA0\x87\xAF", 1, 7}, // 葛 + U+E01EF
        {"\xE8\x91\x9B\xF3\xA0\x88\x80", 1, 3}, // U+E0200 is no selector
        {"\xF3\xA0\x84\x80", 1, 4},             // supplementary selector alone
        {"\xF0\x9F\x98\x80\xEF\xB8\x8F", 1, 4}, // four-byte never absorbs
        {"\x80", 1, 1},                         // stray continuation byte
    };
    for (const Row& r : rows) {
        rules.nfd = r.nfd;
        EXPECT_EQ(clusterLength(r.text, rules).n, r.length) << r.text << " nfd " << r.nfd;
    }
}

// A character cut by the end of the text never reaches past the terminator.
TEST_F(Metrics, TruncatedCharactersStopAtTheEnd) {
    EXPECT_EQ(clusterLength("\xC3", rules).n, 1);
    EXPECT_EQ(clusterLength("\xE3\x81", rules).n, 2);
    EXPECT_EQ(clusterLength("\xF0\x9F\x98", rules).n, 3);
    EXPECT_EQ(clusterLength("\xC3\xA9\xEF\xB8", rules).n, 2);
    EXPECT_EQ(byteAtColumn(Columns(100), "a\xE3\x81", rules).n, 3);
    EXPECT_EQ(packChar("\xE3\x81"), 0xE381u);
}

TEST_F(Metrics, NfdClustersAndWidths) {
    const char* ka = "\xE3\x81\x8B\xE3\x82\x99"; // か + ゙
    rules.nfd = 1;
    EXPECT_EQ(clusterLength(ka, rules).n, 6);
    EXPECT_EQ(clusterWidth(ka, Columns(0), rules).n, 2);
    // A lone mark shows as its spacing form U+309B, two columns.
    EXPECT_EQ(clusterWidth("\xE3\x82\x99", Columns(0), rules).n, 2);
    EXPECT_STREQ(clusterStandIn("\xE3\x82\x99"), "\xE3\x82\x9B");
    EXPECT_EQ(clusterStandIn(ka), nullptr);
    EXPECT_EQ(textWidth(ka, rules).n, 2);
    rules.nfd = 0;
    EXPECT_EQ(clusterLength(ka, rules).n, 3);
    EXPECT_EQ(clusterWidth(ka + 3, Columns(2), rules).n, 2);
    EXPECT_EQ(textWidth(ka, rules).n, 4);
}

TEST_F(Metrics, VariationSelectorAfterAsciiIsItsOwnCluster) {
    const char* s = "a\xEF\xB8\x8F";
    EXPECT_EQ(clusterLength(s, rules).n, 1);
    EXPECT_EQ(clusterWidth(s, Columns(0), rules).n, 1);
    EXPECT_EQ(clusterLength(s + 1, rules).n, 3);
    EXPECT_EQ(clusterWidth(s + 1, Columns(1), rules).n, 1); // shown as a "?" stand-in
    EXPECT_STREQ(clusterStandIn(s + 1), "?");
    // An absorbed selector adds no width.
    EXPECT_EQ(clusterWidth("\xC3\xA9\xEF\xB8\x8F", Columns(0), rules).n, 1);
}

// ---- Widths
// --------------------------------------------------------------------------------------

TEST_F(Metrics, WidthsByAmbiguousMode) {
    struct Row {
        char32_t c;
        int mode0, mode1, mode2;
    } rows[] = {
        {0x263A, 1, 1, 2},                       // ☺ N, but in the emoji set
        {0x2614, 2, 2, 2},                       // ☔ W
        {0x2192, 1, 2, 2},                       // → A
        {0x00A9, 1, 1, 2},                       // © N, emoji in mode 2
        {0x00AE, 1, 2, 2},                       // ® A
        {0x2194, 1, 2, 2},                       // ↔ A, in the emoji set
        {0x00E2, 1, 1, 1},                       // â N
        {0x00E9, 1, 2, 2},                       // é A
        {0x00B0, 1, 2, 2},                       // ° A
        {0x0400, 1, 1, 1},                       // Ѐ N
        {0x0410, 1, 2, 2},                       // А A
        {0x0500, 1, 1, 1},                       // beyond the low table: narrow
        {0x1F00, 1, 1, 1},   {0x2500, 1, 2, 2},  // ─ A
        {0x3042, 2, 2, 2},                       // あ
        {0x4E00, 2, 2, 2},                       // 一
        {0xFF21, 2, 2, 2},                       // Ａ
        {0xE000, 1, 2, 2},                       // private use A
        {0xF0000, 1, 2, 2},                      // supplementary private use A
        {0x10FFFD, 1, 2, 2}, {0x1F600, 2, 2, 2}, // 😀 no class: wide
        {0x2B97, 2, 2, 2},                       // cut from the table: wide although N in the data
        {0x2B50, 2, 2, 2},                       // ⭐ W
        {0x3030, 2, 2, 2},                       // 〰 W
        {0x200B, 1, 1, 1},                       // N, not in the emoji set
        {0x200D, 1, 1, 2},                       // ZWJ in the emoji set
        {0x2122, 1, 2, 2},                       // ™ A
    };
    for (const Row& r : rows) {
        int expected[3] = {r.mode0, r.mode1, r.mode2};
        for (int mode = 0; mode < 3; mode++) {
            setWidthMode(mode);
            EXPECT_EQ(widthOf(r.c), expected[mode])
                << std::hex << "U+" << unsigned(r.c) << " mode " << mode;
        }
    }
}

TEST_F(Metrics, NarrowBoxDrawing) {
    setWidthMode(1 | 0x100);
    EXPECT_EQ(widthOf(0x2500), 1);
    EXPECT_EQ(widthOf(0x257F), 1);
    EXPECT_EQ(widthOf(0x2580), 2); // ▀ A, outside the box-drawing block
    EXPECT_EQ(widthOf(0x2192), 2);
    setWidthMode(1);
    EXPECT_EQ(widthOf(0x2500), 2);
}

TEST_F(Metrics, ClusterWidths) {
    struct Row {
        const char* text;
        int column;
        int width;
    } rows[] = {
        {"\t", 5, 3},
        {"\t", 8, 8},
        {"\t", 0, 8},
        {"\t", -1, 2},
        {"\x01", 0, 2},
        {"\x7F", 0, 2},
        {"a", 0, 1},
        {"\x80", 0, 1},
        {"\xEF\xBD\xB1", 0, 1}, // ｱ
        {"\xEF\xBD\xA1", 0, 1},
        {"\xEF\xBE\x9F", 0, 1},
        {"\xEF\xBE\xA0", 0, 1}, // U+FFA0: half-width, as terminals draw it
        {"\xEF\xBC\xA1", 0, 2},
        {"\xE3\x81\x82", 7, 2},
        {"", 0, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(clusterWidth(r.text, Columns(r.column), rules).n, r.width) << r.text << " at " << r.column;
}

// The clusters on which the measures of the editor used to disagree: every one of them must
// give the same columns, so the cursor column, the status line, the panes and the screen cells
// line up.
TEST_F(Metrics, EveryMeasureAgreesOnTheSameColumns) {
    struct Case {
        const char* what;
        const char* text;
        int nfd, widthMode;
        int columns;
    };
    const Case cases[] = {
        {"heart + U+FE0F, then x", "\xE2\x9D\xA4\xEF\xB8\x8Fx", 1, 0, 2},
        {"heart + U+FE0F in emoji mode", "\xE2\x9D\xA4\xEF\xB8\x8F", 1, 2, 2},
        {"Latin-1 letter + U+FE0F", "\xC3\xA9\xEF\xB8\x8F", 1, 0, 1},
        {"emoji + U+FE0F (not absorbed: a stand-in)", "\xF0\x9F\x98\x80\xEF\xB8\x8F", 1, 0, 3},
        {"e + combining acute", "e\xCC\x81", 1, 0, 2},
        {"ZWJ sequence", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", 1, 0, 5},
        {"lone variation selector",
         "\xEF\xB8\x8F"
         "a",
         1, 0, 2},
        {"ka + voiced mark with NFD", "\xE3\x81\x8B\xE3\x82\x99", 1, 0, 2},
        {"ka + voiced mark without NFD", "\xE3\x81\x8B\xE3\x82\x99", 0, 0, 4},
        {"lone voiced mark with NFD", "\xE3\x82\x99", 1, 0, 2},
        {"C1 control", "\xC2\x85", 1, 0, 1},
        {"control character", "\x01", 1, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rules.nfd = c.nfd;
        setWidthMode(c.widthMode);
        int len = int(strlen(c.text));
        int walked = 0;
        for (const char* p = c.text; *p; p += clusterLength(p, rules).n)
            walked += clusterWidth(p, Columns(walked), rules).n;
        EXPECT_EQ(walked, c.columns);
        EXPECT_EQ(textWidth(c.text, rules).n, c.columns);
        char dst[64];
        EXPECT_EQ(copyColumns(dst, c.text, Columns(100), rules).n, c.columns);
        EXPECT_STREQ(dst, c.text);
        EXPECT_EQ(fitText(dst, c.text, Bytes(60), Columns(100), 0, rules).n, c.columns);
        EXPECT_EQ(byteAtColumn(Columns(c.columns), c.text, rules).n, len);
        EXPECT_EQ(snapColumn(Columns(c.columns), c.text, rules).n, c.columns);
        LineBuffer b{};
        strcpy(b.text, c.text);
        b.bytePos = len;
        b.rules = rules;
        EXPECT_EQ(bufferColumn(b).n, c.columns);
    }
}

TEST_F(Metrics, TextWidth) {
    EXPECT_EQ(textWidth("", rules).n, 0);
    EXPECT_EQ(textWidth("ab\tc", rules).n, 5); // TAB counts 2 here, as its "^I"
    EXPECT_EQ(textWidth("\xE3\x81\x82"
                        "a", rules).n,
              3);
    EXPECT_EQ(textWidth("\xEF\xBD\xB1\xEF\xBD\xB2", rules).n, 2);
    EXPECT_EQ(textWidth("a\xEF\xB8\x8F", rules).n, 2); // a lone selector is a "?"
    EXPECT_EQ(textWidth("a\xE3", rules).n, 2);         // so is a broken character
    EXPECT_EQ(textWidth("\xC3\xA9", rules).n, 1);
}

// ---- Columns and bytes
// ---------------------------------------------------------------------------

TEST_F(Metrics, SnapAndByteAtColumn) {
    const char* s = "a\xE3\x81\x82\tb"; // a(0) あ(1-2) TAB(3-7) b(8)
    struct Row {
        int col, snap, byte;
    } rows[] = {
        {0, 0, 0}, {1, 1, 1}, {2, 1, 4}, {3, 3, 4},  {4, 3, 5},
        {7, 3, 5}, {8, 8, 5}, {9, 9, 6}, {20, 9, 6},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(snapColumn(Columns(r.col), s, rules).n, r.snap) << r.col;
        EXPECT_EQ(byteAtColumn(Columns(r.col), s, rules).n, r.byte) << r.col;
    }
}

TEST_F(Metrics, FitText) {
    char dst[32];
    EXPECT_EQ(fitText(dst, "a\xE3\x81\x82"
                      "b", Bytes(10), Columns(2), 0, rules).n,
              1); // あ does not fit in one column
    EXPECT_STREQ(dst, "a");
    EXPECT_EQ(fitText(dst, "a\xE3\x81\x82"
                      "b", Bytes(3), Columns(10), 1, rules).n,
              3); // nor in two bytes; pad
    EXPECT_STREQ(dst, "a  ");
    EXPECT_EQ(fitText(dst, "ab", Bytes(10), Columns(5), 1, rules).n, 5);
    EXPECT_STREQ(dst, "ab   ");
    EXPECT_EQ(fitText(dst, "\xE3\x81\x8B\xE3\x82\x99x", Bytes(6), Columns(6), 0, rules).n, 2); // whole cluster
    EXPECT_STREQ(dst, "\xE3\x81\x8B\xE3\x82\x99");
    EXPECT_EQ(fitText(dst, "\txyz", Bytes(10), Columns(3), 0, rules).n, 3); // TAB counts 2 here
    EXPECT_STREQ(dst, "\tx");
}

TEST_F(Metrics, CopyColumns) {
    char dst[32];
    EXPECT_EQ(copyColumns(dst, "ab\xE3\x81\x82"
                          "c", Columns(3), rules).n,
              4); // wide char overshoots by one
    EXPECT_STREQ(dst, "ab\xE3\x81\x82");
    EXPECT_EQ(copyColumns(dst, "\xE3\x81\x8B\xE3\x82\x99z", Columns(2), rules).n, 2); // trailing mark comes along
    EXPECT_STREQ(dst, "\xE3\x81\x8B\xE3\x82\x99");
    EXPECT_EQ(copyColumns(dst, "\xEF\xBD\xB1\xEF\xBD\xB2", Columns(1), rules).n, 1);
    EXPECT_STREQ(dst, "\xEF\xBD\xB1");
    EXPECT_EQ(copyColumns(dst, "ab", Columns(0), rules).n, 0);
    EXPECT_STREQ(dst, "");
    EXPECT_EQ(copyColumns(dst, "ab", Columns(9), rules).n, 2);
    EXPECT_STREQ(dst, "ab");
}

// ---- Word classes and boundaries
// -----------------------------------------------------------------

TEST_F(Metrics, WordClasses) {
    EXPECT_EQ(asciiClass(0), 0);
    EXPECT_EQ(asciiClass(' '), 1);
    EXPECT_EQ(asciiClass('\t'), 1);
    EXPECT_EQ(asciiClass(0x01), 1);
    EXPECT_EQ(asciiClass('a'), 8);
    EXPECT_EQ(asciiClass('7'), 8);
    EXPECT_EQ(asciiClass('_'), 8);
    EXPECT_EQ(asciiClass('.'), 2);
    EXPECT_EQ(asciiClass(0x7F), 2);
    EXPECT_EQ(asciiClass(0xE3), 2);
    struct Row {
        char32_t c;
        int cls;
    } rows[] = {
        {0x3041, 16},  {0x3096, 16},  {0x3097, 64},  {0x30A1, 32},  {0x30FC, 32},  {0x30FD, 64},
        {0xFF10, 128}, {0xFF19, 128}, {0xFF21, 128}, {0xFF3A, 128}, {0xFF41, 128}, {0xFF5A, 128},
        {0xFF20, 64},  {0x2E80, 256}, {0x2FD5, 256}, {0x3400, 256}, {0x4E00, 256}, {0x9FEA, 256},
        {0x9FEB, 64},  {0xF900, 256}, {0xFAD9, 256}, {0x3001, 64},  {0x00E9, 64},  {0x1F600, 64},
    };
    for (const Row& r : rows)
        EXPECT_EQ(multibyteClass(pack(r.c)), r.cls) << std::hex << "U+" << unsigned(r.c);
}

TEST_F(Metrics, NextWordStart) {
    struct Row {
        const char* text;
        int pos, skip, result;
    } rows[] = {
        {"abc.,def", 0, 1, 5},
        {"abc.,def", 0, 0, 3},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E abc", 0, 1, 10}, // 日本語 abc
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E abc", 0, 0, 9},
        {"\xE3\x81\x8B\xE3\x81\xAA\xE3\x82\xAB\xE3\x83\x8A", 0, 1, 6}, // かなカナ
        {"\xE3\x81\x8B\xE3\x81\xAA\xE3\x82\xAB\xE3\x83\x8A", 6, 1, 12},
        {"ab\xE3\x81\x82", 0, 1, 2}, // ASCII stops at the multibyte character
        {"  x", 0, 1, 2},            // blanks are a class of their own
        {"abc", 3, 1, 3},
        {"abc", 7, 1, 3},
        {"a  ", 0, 1, 3},
    };
    for (const Row& r : rows)
        EXPECT_EQ(nextWordStart(r.text, Bytes(r.pos), r.skip).n, r.result)
            << r.text << " from " << r.pos << " skip " << r.skip;
}

TEST_F(Metrics, PrevWordStart) {
    struct Row {
        const char* text;
        int pos, skip, result;
    } rows[] = {
        {"foo, ", 5, 1, 0},
        {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 9, 1, 0}, // 日本語
        {"a\xE3\x81\x8B\xE3\x81\xAA", 7, 1, 1},            // aかな
        {"foo bar", 7, 1, 4},
        {"foo bar", 7, 0, 3},
        {"+foo", 4, 1, 1},
        {"+foo", 4, 0, 0},
        {"\xE6\x97\xA5"
         "abc",
         6, 1, 3},                                // 日abc
        {"abc\xE6\x97\xA5\xE6\x9C\xAC", 9, 1, 3}, // abc日本
        {"\xE3\x81\x8B\xE6\x97\xA5", 6, 1, 3},    // か日: classes differ
        {"abc", 0, 1, 0},
        {"abc", 9, 1, 3},
        {"ab", 1, 1, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(prevWordStart(r.text, Bytes(r.pos), r.skip).n, r.result)
            << r.text << " from " << r.pos << " skip " << r.skip;
}

// ---- Width tables
// --------------------------------------------------------------------------------

TEST(WidthTables, SpotChecks) {
    struct Row {
        char32_t first, last;
        char cls;
    } rows[] = {
        {0x00A1, 0x00A1, 'A'}, {0x00B0, 0x00B4, 'A'}, {0x00D7, 0x00D7, 'A'},
        {0x20A9, 0x20A9, 'H'}, {0x2010, 0x2010, 'A'}, {0x2026, 0x2026, 'A'},
        {0x231A, 0x231B, 'W'}, {0x2630, 0x2637, 'W'}, {0x268A, 0x268F, 'W'},
        {0x2B50, 0x2B50, 'W'}, {0x2000, 0x200F, 'N'}, {0x2427, 0x2429, 'N'},
        {0x242A, 0x243F, '-'}, {0x2B96, 0x2BEF, '-'}, {0x0378, 0x0379, '-'},
        {0x00A2, 0x00A3, 'N'}, // Na folds into N
        {0x0500, 0x1FFF, 'N'}, {0xE000, 0xF8FF, 'A'}, {0x3042, 0x3042, '-'},
    };
    for (const Row& r : rows)
        for (char32_t c = r.first; c <= r.last; c++)
            EXPECT_EQ(widthClass(c), r.cls) << std::hex << "U+" << unsigned(c);
}

// Every entry of both tables against a plain reading of the data file the build used.
TEST(WidthTables, MatchTheDataFile) {
    std::string low(WidthLowCount, '-'), high(WidthHighCount, '-');
    std::string root = ZIB_TEST_DATA; // <repository>/tests/data
    root.resize(root.rfind("/tests/data"));
    std::ifstream in(root + "/data/EastAsianWidth-16.0.0.txt");
    ASSERT_TRUE(in) << "data file not found";
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        unsigned first = 0, last = 0;
        char value[4] = {};
        if (std::sscanf(line.c_str(), "%x..%x;%2s", &first, &last, value) != 3) {
            ASSERT_EQ(std::sscanf(line.c_str(), "%x;%2s", &first, value), 2) << line;
            last = first;
        }
        std::string v = value;
        char cls = v == "Na" ? 'N' : v == "F" ? 'W' : v[0];
        for (unsigned c = first; c <= last; c++) {
            if (c >= WidthLowFirst && c <= WidthLowLast) low[c - WidthLowFirst] = cls;
            if (c >= WidthHighFirst && c < 0x2B96) high[c - WidthHighFirst] = cls;
        }
        lines++;
    }
    EXPECT_GT(lines, 2000);
    EXPECT_EQ(std::string(widthClassLow), low);
    EXPECT_EQ(std::string(widthClassHigh), high);
}

TEST(WidthTables, EmojiSet) {
    int count = 0;
    for (char32_t c = 0; c <= 0x10FFFF; c++)
        count += inEmojiSet(c);
    EXPECT_EQ(count, 342);
    EXPECT_TRUE(inEmojiSet(0x200D));
    EXPECT_TRUE(inEmojiSet(0x3299));
    EXPECT_FALSE(inEmojiSet(0x3298));
    EXPECT_FALSE(inEmojiSet(0x2606));
    EXPECT_FALSE(inEmojiSet(0x2613));
    EXPECT_TRUE(inEmojiSet(0x2685));
    EXPECT_FALSE(inEmojiSet(0x2686));
}

} // namespace
