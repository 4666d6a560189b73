// The UTF-8 and width module: decoding (loose and strict readings, invalid and cut sequences),
// encoding round trips, the character walk at both ends of the text, cluster boundaries and
// widths under the width rules, with the rules passed in and no editor state behind them.
#include "unicode/utf8.h"
#include "unicode/width.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// ---- Decoding --------------------------------------------------------------------------------

TEST(Utf8, DecodeTable) {
    struct Row {
        const char* text;
        int available;  // bytes the decoder may read
        char32_t code;  // loose code point
        int length;     // loose length
        int wellFormed; // strict length
        bool valid, cut;
    } rows[] = {
        {"", 0, 0, 0, 0, false, false},
        {"A", 1, 'A', 1, 1, true, false},
        {"\xC3\xA9", 2, 0xE9, 2, 2, true, false},            // é
        {"\xE3\x81\x82", 3, 0x3042, 3, 3, true, false},      // あ
        {"\xF0\x9F\x98\x80", 4, 0x1F600, 4, 4, true, false}, // 😀
        {"\x80", 1, 0x80, 1, 1, false, false},               // stray continuation byte
        {"\xC3", 1, 0x03, 1, 1, false, true},                // cut at the end
        {"\xE3\x81", 2, 0xC1, 2, 2, false, true},            // cut after two bytes
        {"\xE3\x81"
         "A",
         3, 0xC1, 2, 2, false, false},                         // broken by ASCII
        {"\xC0\xAF", 2, 0x2F, 2, 1, false, false},             // overlong '/'
        {"\xE0\x80\xAF", 3, 0x2F, 3, 1, false, false},         // overlong, three bytes
        {"\xED\xA0\x80", 3, 0xD800, 3, 1, false, false},       // surrogate
        {"\xF4\x90\x80\x80", 4, 0x110000, 4, 1, false, false}, // beyond U+10FFFF
        {"\xF5\x80\x80\x80", 4, 0x140000, 4, 1, false, false}, // lead that leads nothing
        {"\xFF", 1, 0x07, 1, 1, false, false},
        {"\xE3\x81\x82", 2, 0xC1, 2, 2, false, true}, // available stops it
    };
    for (const Row& r : rows) {
        Utf8Char ch = decodeUtf8(r.text, Bytes(r.available));
        SCOPED_TRACE(::testing::Message() << "row " << (&r - rows));
        EXPECT_EQ(ch.code, r.code);
        EXPECT_EQ(ch.length, Bytes(r.length));
        EXPECT_EQ(ch.wellFormed, Bytes(r.wellFormed));
        EXPECT_EQ(ch.valid, r.valid);
        EXPECT_EQ(ch.cut, r.cut);
    }
}

TEST(Utf8, DecodeZeroTerminatedStopsAtTheEnd) {
    // The NUL that ends the text inside a character is never read past.
    char text[] = {'\xF0', '\x9F', '\0', '\x98', '\x80'};
    Utf8Char ch = decodeUtf8(text);
    EXPECT_EQ(ch.length, Bytes(2));
    EXPECT_FALSE(ch.valid);
    EXPECT_EQ(decodeUtf8("").length, Bytes(0));
}

TEST(Utf8, EncodeRoundTrips) {
    for (char32_t c : {char32_t(0), char32_t(0x7F), char32_t(0x80), char32_t(0x7FF),
                       char32_t(0x800), char32_t(0x3042), char32_t(0xFFFD), char32_t(0xFFFF),
                       char32_t(0x10000), char32_t(0x1F600), char32_t(0x10FFFF)}) {
        char b[4];
        Bytes n = encodeUtf8(c, b);
        EXPECT_EQ(n, Bytes(c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4)) << unsigned(c);
        Utf8Char ch = decodeUtf8(b, n);
        EXPECT_TRUE(ch.valid) << unsigned(c);
        EXPECT_EQ(ch.code, c);
        EXPECT_EQ(ch.length, n);
        std::string s;
        appendUtf8(s, c);
        EXPECT_EQ(s, std::string(b, size_t(n.n)));
    }
    static_assert(packCodePoint(0x3042) == 0xE38182);
    EXPECT_EQ(packChar("\xE3\x81\x82z"), 0xE38182u);
    EXPECT_EQ(packChar("\xE3\x81"), 0xE381u); // cut at the end: the bytes that are there
    EXPECT_EQ(packChar(""), 0u);
}

// ---- Walking ---------------------------------------------------------------------------------

TEST(Utf8, CharacterWalk) {
    const char* t = "a\xE3\x81\x82"
                    "b"; // a あ b: starts at 0, 1, 4; length 5
    Bytes len(5);
    EXPECT_EQ(nextCharStart(t, len, Bytes(0)), Bytes(1));
    EXPECT_EQ(nextCharStart(t, len, Bytes(1)), Bytes(4));
    EXPECT_EQ(nextCharStart(t, len, Bytes(2)), Bytes(4)); // from inside a character
    EXPECT_EQ(nextCharStart(t, len, Bytes(4)), Bytes(5));
    // At and past the end one further, so a scan running while <= len stops.
    EXPECT_EQ(nextCharStart(t, len, Bytes(5)), Bytes(6));
    EXPECT_EQ(nextCharStart(t, len, Bytes(7)), Bytes(8));

    EXPECT_EQ(prevCharStart(t, Bytes(5)), Bytes(4));
    EXPECT_EQ(prevCharStart(t, Bytes(4)), Bytes(1));
    EXPECT_EQ(prevCharStart(t, Bytes(1)), Bytes(0));
    EXPECT_EQ(prevCharStart(t, Bytes(0)), Bytes(0));

    EXPECT_EQ(charStartAt(t, Bytes(3)), Bytes(1));
    EXPECT_EQ(charStartAt(t, Bytes(4)), Bytes(4));
    EXPECT_EQ(charStartFrom(t, len, Bytes(2)), Bytes(4));
    EXPECT_EQ(charStartFrom(t, len, Bytes(5)), Bytes(5));
    // Text that starts with continuation bytes never walks below 0.
    EXPECT_EQ(charStartAt("\x80\x80", Bytes(1)), Bytes(0));
}

TEST(Utf8, WholeCharsWithin) {
    struct Row {
        const char* text;
        int max, result;
    } rows[] = {
        {"abc", 3, 3},
        {"abc", 10, 3},
        {"a\xE3\x81\x82", 3, 1}, // あ does not fit
        {"a\xE3\x81\x82", 4, 4},
        {"\xF0\x9F\x98\x80z", 4, 4},
        {"\xF0\x9F\x98\x80z", 3, 0},
        {"", 0, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(wholeCharsWithin(r.text, Bytes(r.max)), Bytes(r.result))
            << r.text << " " << r.max;
}

// ---- Clusters and widths ---------------------------------------------------------------------

WidthRules rules(int ambiguous = 0, bool nfd = true, int tabStop = 8, bool narrowBox = false) {
    WidthRules r;
    r.ambiguous = ambiguous;
    r.nfd = nfd;
    r.tabStop = tabStop;
    r.narrowBoxDrawing = narrowBox;
    return r;
}

TEST(Width, ClusterBoundariesAndWidths) {
    struct Row {
        const char* text;
        WidthRules rules;
        int length; // bytes of the first cluster
        int width;  // its columns at an unknown column
    } rows[] = {
        {"", rules(), 0, 0},
        {"a", rules(), 1, 1},
        {"\x01", rules(), 1, 2},                             // ^A
        {"\t", rules(), 1, 2},                               // TAB, column unknown
        {"\xE3\x81\x8B\xE3\x82\x99", rules(0, true), 6, 2},  // か + voiced mark
        {"\xE3\x81\x8B\xE3\x82\x99", rules(0, false), 3, 2}, // ... apart without NFD
        {"\xE3\x82\x99", rules(), 3, 2},                     // lone mark: ゛ stand-in
        {"\xCC\x81", rules(), 2, 1},                         // lone combining acute: "?"
        {"\xE2\x80\x8D", rules(), 3, 1},                     // lone ZWJ: "?"
        {"\xE2\x98\xBA\xEF\xB8\x8F", rules(), 6, 1},         // ☺ + VS16, narrow
        {"\xE2\x98\xBA\xEF\xB8\x8F", rules(2), 6, 2},        // ... wide with emoji
        {"\xEF\xB8\x8F", rules(), 3, 1},                     // lone selector: "?"
        {"\xE8\x91\x9B\xF3\xA0\x84\x80", rules(), 7, 2},     // 葛 + U+E0100
        {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9", rules(), 4, 2}, // ZWJ sequence: 👨 alone
        {"\xCE\xB1", rules(0), 2, 1},                                    // α ambiguous, narrow
        {"\xCE\xB1", rules(1), 2, 2},                                    // ... wide
        {"\xE2\x94\x80", rules(1), 3, 2},                                // ─ ambiguous, wide
        {"\xE2\x94\x80", rules(1, true, 8, true), 3, 1},                 // ... narrow box drawing
        {"\xEF\xBD\xB1", rules(1), 3, 1},                                // ｱ half-width kana
        {"\xE3\x81\x82", rules(), 3, 2},                                 // あ
        // Above U+2BEF the classes of the data: narrow, half-width and ambiguous characters
        // are not two columns wide there, as terminals draw them.
        {"\xEF\xBF\xBD", rules(0), 3, 1},     // U+FFFD ambiguous
        {"\xEF\xBF\xBD", rules(1), 3, 2},     // ... wide
        {"\xEF\xBE\xA1", rules(1), 3, 1},     // U+FFA1 half-width
        {"\xF0\x9D\x90\x80", rules(1), 4, 1}, // U+1D400 narrow
        {"\xF0\x9F\x84\x80", rules(0), 4, 1}, // U+1F100 ambiguous
        {"\xEE\x80\x80", rules(0), 3, 1},     // U+E000 private use
        {"\xF0\x9F\x98\x80", rules(0), 4, 2}, // 😀 wide
        {"\xF0\xB0\x80\x80", rules(0), 4, 2}, // U+30000 ideograph
        {"\xF3\xB0\x80\x80", rules(1), 4, 2}, // U+F0000 private use
        {"\xC2\x85", rules(), 2, 1},          // C1 control: "?"
        {"\xE3\x81", rules(), 2, 1},          // cut at the end: "?"
        {"\x80", rules(), 1, 1},              // stray byte
        {"\xC0\x80", rules(), 2, 2},          // NUL mark: "^@"
        {"\xC0\xC0", rules(), 2, 2},          // raw-byte mark: "??"
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "row " << (&r - rows));
        EXPECT_EQ(clusterLength(r.text, r.rules), Bytes(r.length));
        EXPECT_EQ(clusterWidth(r.text, Columns(-1), r.rules), Columns(r.width));
    }
}

TEST(Width, TabStopsComeFromTheRules) {
    EXPECT_EQ(clusterWidth("\t", Columns(0), rules(0, true, 8)), Columns(8));
    EXPECT_EQ(clusterWidth("\t", Columns(5), rules(0, true, 8)), Columns(3));
    EXPECT_EQ(clusterWidth("\t", Columns(5), rules(0, true, 4)), Columns(3));
    EXPECT_EQ(clusterWidth("\t", Columns(4), rules(0, true, 4)), Columns(4));
    // A tab stop below 1 counts as 8 rather than dividing by zero.
    EXPECT_EQ(clusterWidth("\t", Columns(3), rules(0, true, 0)), Columns(5));
}

TEST(Width, StandIns) {
    struct Row {
        const char* text;
        const char* standIn; // null: drawn as it is
    } rows[] = {
        {"a", nullptr},
        {"\xE3\x81\x82", nullptr},
        {"\xE3\x82\x99", "\xE3\x82\x9B"},
        {"\xE3\x82\x9A", "\xE3\x82\x9C"},
        {"\xCC\x81", "?"},
        {"\xC2\x9F", "?"},
        {"\xE2\x80\xA8", "?"}, // the line separator U+2028
        {"\xE2\x80\xA9", "?"}, // the paragraph separator U+2029
        {"\xE2\x80\xA7", nullptr},
        {"\xE2\x80\xAA", "?"}, // a direction control (zero-width)
        {"\xF0\x9F\x98", "?"},
        {"\xC0\x80", "^@"},
        {"\xC0\xC0", "??"},
    };
    for (const Row& r : rows) {
        const char* got = clusterStandIn(r.text);
        if (!r.standIn)
            EXPECT_EQ(got, nullptr) << r.text;
        else
            EXPECT_STREQ(got, r.standIn) << r.text;
        // A stand-in is as wide as what is drawn.
        if (r.standIn && r.standIn[0] == '?') {
            EXPECT_EQ(clusterWidth(r.text, Columns(0), rules(0, true, 8)),
                      Columns(int(strlen(r.standIn))))
                << r.text;
        }
    }
}

} // namespace
