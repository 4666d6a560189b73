// Code-page conversion: the three Japanese code pages to and from UTF-8, one line at a time,
// with replacements that never stop a line and the characters iconv lacks added by hand.
#include <gtest/gtest.h>

#include <string>

#include "platform/platform.h"

using plat::CodePage;

namespace {

// One decoding check: the code-page bytes, the UTF-8 they must become, and how many characters
// must come out as replacements.
struct DecodeCase {
    const char* what;
    CodePage cp;
    std::string bytes;
    std::string utf8;
    int replaced;
};

// Out starts as "stale", which no expected result contains, so a converter that appended to it or
// left it untouched fails the comparison. The converter's return value is not checked here.
std::string decode(CodePage cp, const std::string& in, int* replaced) {
    std::string out = "stale";
    plat::codePageToUtf8(cp, in.data(), in.size(), out, replaced);
    return out;
}

// Seeded with "stale" for the same reason as decode, so the output must be written whole.
std::string encode(CodePage cp, const std::string& in, int* replaced) {
    std::string out = "stale";
    plat::utf8ToCodePage(cp, in.data(), in.size(), out, replaced);
    return out;
}

}  // namespace

TEST(CodePage, DecodesLinesAndReplacesWhatCannotBeRead) {
    // Each unreadable unit counts once. In "a\x85\x40z", 0x85 0x40 forms one unassigned pair that
    // becomes one "・" with a count of 1. In "\x82 x", the space cannot trail 0x82, so only the
    // lead is replaced and the space survives.
    const DecodeCase cases[] = {
        {"sjis kana and kanji", CodePage::ShiftJis, "\x82\xA0\x82\xA2\x8A\xBF\x8E\x9A", "あい漢字", 0},
        {"sjis half-width kana", CodePage::ShiftJis, "\xB1\xB2\xDE", "ｱｲﾞ", 0},
        {"sjis NUL passes", CodePage::ShiftJis, std::string("\x82\xA0\0a", 4), std::string("あ\0a", 5), 0},
        {"sjis unassigned pair is one bad character", CodePage::ShiftJis, "a\x85\x40z", "a・z", 1},
        {"sjis lead without trail keeps the next byte", CodePage::ShiftJis, "\x82 x", "・ x", 1},
        {"sjis lead cut off at the end", CodePage::ShiftJis, "ab\x82", "ab・", 1},
        {"sjis Microsoft singles", CodePage::ShiftJis, "\x80\xA0\xFD\xFE\xFF", "\u0080\uF8F0\uF8F1\uF8F2\uF8F3", 0},
        {"euc kana and kanji", CodePage::EucJp, "\xA4\xA2\xB4\xC1\x8E\xB1", "あ漢ｱ", 0},
        {"euc JIS X 0212", CodePage::EucJp, "\x8F\xB0\xA1", "丂", 0},
        {"euc user-defined rows", CodePage::EucJp, "\xF5\xA1\xFE\xFE", "\uE000\uE3AB", 0},
        {"euc invalid pair", CodePage::EucJp, "\xA9\xA1x", "・x", 1},
        {"jis kanji and back to ASCII", CodePage::Jis, "\x1B$B4A;z\x1B(Bab", "漢字ab", 0},
        {"jis old kanji designation", CodePage::Jis, "\x1B$@4A\x1B(J\\", "漢\\", 0},
        {"jis kana by escape", CodePage::Jis, "\x1B(I12\x1B(B", "ｱｲ", 0},
        {"jis kana by shift out", CodePage::Jis, "a\x0E\x31\x32\x0F" "b", "aｱｲb", 0},
        {"jis 8-bit kana", CodePage::Jis, "\xB1\xB2", "ｱｲ", 0},
        {"jis JIS X 0212", CodePage::Jis, "\x1B$(D0!\x1B(B", "丂", 0},
        {"jis bad byte keeps the rest of the line", CodePage::Jis, "\x1B$B4A\x80\x34\x41\x1B(B", "漢・漢", 1},
        {"jis odd byte in kanji", CodePage::Jis, "\x1B$B4", "・", 1},
        {"jis unknown escape is text", CodePage::Jis, "\x1B[1m", "\x1B[1m", 0},
        {"empty", CodePage::ShiftJis, "", "", 0},
    };
    for (const DecodeCase& c : cases) {
        // Starting at -1 makes a converter that never writes the count fail, even where 0 is
        // expected.
        int replaced = -1;
        EXPECT_EQ(decode(c.cp, c.bytes, &replaced), c.utf8) << c.what;
        EXPECT_EQ(replaced, c.replaced) << c.what;
    }
}

// One encoding check: UTF-8 in, expected code-page bytes out, and how many characters had to
// become '?'.
struct EncodeCase {
    const char* what;
    CodePage cp;
    std::string utf8;
    std::string bytes;
    int replaced;
};

TEST(CodePage, EncodesLinesAndWritesQuestionMarksForTheRest) {
    // In "漢😀漢", the '?' is ASCII, so the encoder switches back with ESC ( B before it and
    // designates kanji again after it. Every JIS line ends in ASCII.
    const EncodeCase cases[] = {
        {"sjis", CodePage::ShiftJis, "あい漢字ｱ", "\x82\xA0\x82\xA2\x8A\xBF\x8E\x9A\xB1", 0},
        {"sjis IBM kanji as Windows writes it", CodePage::ShiftJis, "纊", "\xFA\x5C", 0},
        {"sjis Microsoft singles", CodePage::ShiftJis, "\u0080\uF8F0\uF8F3", "\x80\xA0\xFF", 0},
        {"sjis emoji", CodePage::ShiftJis, "a😀b", "a?b", 1},
        {"sjis invalid UTF-8 byte", CodePage::ShiftJis, "a\xFF" "b", "a?b", 1},
        {"euc", CodePage::EucJp, "あ漢ｱ", "\xA4\xA2\xB4\xC1\x8E\xB1", 0},
        {"euc user-defined rows", CodePage::EucJp, "\uE000\uE3AB", "\xF5\xA1\xFE\xFE", 0},
        {"euc emoji", CodePage::EucJp, "😀", "?", 1},
        {"jis switches and ends in ASCII", CodePage::Jis, "aｱ漢", "a\x1B(I1\x1B$B4A\x1B(B", 0},
        {"jis kana straight to kanji", CodePage::Jis, "ｱｲ字", "\x1B(I12\x1B$B;z\x1B(B", 0},
        {"jis question mark returns to ASCII", CodePage::Jis, "漢😀漢", "\x1B$B4A\x1B(B?\x1B$B4A\x1B(B", 1},
        {"jis ASCII only", CodePage::Jis, "plain", "plain", 0},
    };
    for (const EncodeCase& c : cases) {
        int replaced = -1;
        EXPECT_EQ(encode(c.cp, c.utf8, &replaced), c.bytes) << c.what;
        EXPECT_EQ(replaced, c.replaced) << c.what;
    }
}

// A converter that kept its state from one line to the next would read the second line in
// the first one's shift state.
TEST(CodePage, EachLineStartsInTheInitialState) {
    // The same counter is reused across calls. Only the converted text is checked in this test.
    int replaced = 0;
    EXPECT_EQ(decode(CodePage::Jis, "\x1B$B4A", &replaced), "漢");
    // If the kanji state from the previous line carried over, "4A" would read as 漢. Because each
    // call starts in ASCII, it stays "4A".
    EXPECT_EQ(decode(CodePage::Jis, "4A", &replaced), "4A");
    // The trailing ESC ( B closes the line in ASCII, so the next line needs no escape.
    EXPECT_EQ(encode(CodePage::Jis, "漢", &replaced), "\x1B$B4A\x1B(B");
    EXPECT_EQ(encode(CodePage::Jis, "4A", &replaced), "4A");
}

TEST(CodePage, LongLinesConvertWhole) {
    std::string sjis, utf8;
    // 5000 pairs give 10000 input bytes, and each 漢 is 3 UTF-8 bytes. With the bad pair, the input
    // is 10002 bytes and the expected output 15003.
    for (int i = 0; i < 5000; i++) sjis += "\x8A\xBF", utf8 += "漢";
    sjis += "\x85\x40";  // one bad pair at the very end
    utf8 += "・";
    int replaced = 0;
    std::string out;
    // With one character replaced, the call returns false, yet it still delivers the whole line.
    EXPECT_FALSE(plat::codePageToUtf8(CodePage::ShiftJis, sjis.data(), sjis.size(), out, &replaced));
    EXPECT_EQ(out, utf8);
    EXPECT_EQ(replaced, 1);
}
