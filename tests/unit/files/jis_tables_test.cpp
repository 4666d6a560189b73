// The Shift_JIS and EUC-JP tables against the iconv converters they were generated from (the
// platform's per-line conversion): every code in both directions, invalid and truncated
// sequences, the twin codes, and random lines as the reader passes them.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "files/encoding.h"
#include "files/jis_tables.h"
#include "platform/platform.h"

namespace {

struct Pair {
    JisTable table;
    plat::CodePage cp;
    const char* name;
};
const Pair Both[] = {{JisTable::ShiftJis, plat::CodePage::ShiftJis, "Shift_JIS"},
                     {JisTable::Euc, plat::CodePage::EucJp, "EUC-JP"}};

// Decodes a line both ways; a difference is reported with the bytes.
void expectSameDecode(const Pair& p, const std::string& line) {
    std::string want, got = "stale";
    int wantBad = 0;
    plat::codePageToUtf8(p.cp, line.data(), line.size(), want, &wantBad);
    int gotBad = jisTableDecode(p.table, line.data(), line.size(), got);
    // What the reader reports: a line is lossy when writing it again would change its bytes.
    std::string back, text;
    plat::utf8ToCodePage(p.cp, want.data(), want.size(), back);
    bool wantLossy = wantBad > 0 || back != line;
    bool gotLossy = decodeLine(p.table == JisTable::ShiftJis ? EncShiftJis : EncEuc, line.data(),
                               line.size(), text);
    if (got == want && gotBad == wantBad && gotLossy == wantLossy) return;
    std::string hex;
    for (unsigned char c : line)
        hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15], hex += ' ';
    ADD_FAILURE() << p.name << " decode of " << hex << ": got " << got << " (" << gotBad
                  << (gotLossy ? ", lossy" : "") << "), iconv " << want << " (" << wantBad
                  << (wantLossy ? ", lossy" : "") << ")";
}

void expectSameEncode(const Pair& p, const std::string& utf8) {
    std::string want, got = "stale";
    int wantBad = 0;
    plat::utf8ToCodePage(p.cp, utf8.data(), utf8.size(), want, &wantBad);
    int gotBad = jisTableEncode(p.table, utf8.data(), utf8.size(), got);
    if (got == want && gotBad == wantBad) return;
    std::string hex;
    for (unsigned char c : utf8)
        hex += "0123456789ABCDEF"[c >> 4], hex += "0123456789ABCDEF"[c & 15], hex += ' ';
    ADD_FAILURE() << p.name << " encode of " << hex << ": differs from iconv (" << gotBad << " / "
                  << wantBad << " replaced)";
}

std::string utf8Of(uint32_t cp) {
    std::string s;
    if (cp < 0x80)
        s += char(cp);
    else if (cp < 0x800)
        s += char(0xC0 | cp >> 6), s += char(0x80 | (cp & 0x3F));
    else if (cp < 0x10000)
        s += char(0xE0 | cp >> 12), s += char(0x80 | (cp >> 6 & 0x3F)),
            s += char(0x80 | (cp & 0x3F));
    else
        s += char(0xF0 | cp >> 18), s += char(0x80 | (cp >> 12 & 0x3F)),
            s += char(0x80 | (cp >> 6 & 0x3F)), s += char(0x80 | (cp & 0x3F));
    return s;
}

} // namespace

// Every one- and two-byte input, between ASCII and at the end of a line (where a lead is cut
// off), every EUC-JP three-byte 0x8F code, and each decoded character written back.
TEST(JisTables, EveryCodeDecodesAndEncodesAsIconvDoes) {
    for (const Pair& p : Both) {
        int decodedPairs = 0;
        for (int b = 0; b < 256; b++) {
            expectSameDecode(p, std::string(1, char(b)));
            expectSameDecode(p, "a" + std::string(1, char(b)) + "b");
            for (int c = 0; c < 256; c++) {
                std::string code{char(b), char(c)};
                expectSameDecode(p, "x" + code + "y");
                expectSameDecode(p, "x" + code);
                std::string text;
                // A pair that reads as one character (not as two singles) is a double-byte code.
                unsigned char t0 = 0;
                if (jisTableDecode(p.table, code.data(), 2, text) == 0 && !text.empty() &&
                    (t0 = static_cast<unsigned char>(text[0])) >= 0xC0 &&
                    text.size() == (t0 >= 0xE0 ? 3u : 2u)) {
                    decodedPairs++;
                    expectSameEncode(p, "a" + text + "b");
                }
            }
        }
        if (p.table == JisTable::ShiftJis) {
            EXPECT_EQ(decodedPairs, 9604);
        } else {
            for (int c = 0; c < 256; c++)
                for (int d = 0; d < 256; d++) {
                    std::string code{'\x8F', char(c), char(d)};
                    expectSameDecode(p, "x" + code + "y");
                    std::string text;
                    if (jisTableDecode(p.table, code.data(), 3, text) == 0)
                        expectSameEncode(p, text);
                }
        }
    }
}

// Every code point written between others; the ones the code page lacks become '?' exactly
// where iconv's do, and the ones iconv writes as nothing (tag characters) vanish alike.
TEST(JisTables, EveryCodePointEncodesAsIconvDoes) {
    for (const Pair& p : Both)
        for (uint32_t cp = 1; cp <= 0x10FFFF; cp++) {
            if (cp >= 0xD800 && cp <= 0xDFFF) continue;
            expectSameEncode(p, "a" + utf8Of(cp) + "\xE3\x81\x82");
        }
}

// Broken UTF-8 (cut sequences, stray continuation bytes, overlong forms, surrogates, code
// points past the BMP) is replaced as iconv's handling replaces it.
TEST(JisTables, BrokenUtf8EncodesAsIconvDoes) {
    const char* cases[] = {"\xE3\x81",
                           "a\xE3",
                           "\x80x",
                           "\xC0\x80",
                           "\xC1\xBF",
                           "\xE0\x80\xAF",
                           "\xED\xA0\x80z",
                           "\xF0\x9F\x98\x80",
                           "\xF4\x90\x80\x80",
                           "\xF8\x88\x80\x80\x80",
                           "\xFF\xFE",
                           "\xC2\x80\xEE\x80\x80"};
    for (const Pair& p : Both)
        for (const char* c : cases)
            expectSameEncode(p, c);
}

// The twin codes: NEC row 13 and the NEC-selected IBM rows read as their characters but are
// written as the other code, so the reader marks such a line as one a save would change.
TEST(JisTables, TwinCodesReadAndWriteAsWindowsDoes) {
    struct Twin {
        const char* sjis;
        const char* utf8;
        const char* written;
    } twins[] = {
        {"\x87\x90", "\xE2\x89\x92", "\x81\xE0"}, // ≒ NEC row 13 -> JIS row 2
        {"\xED\x40", "\xE7\xBA\x8A", "\xFA\x5C"}, // 纊 NEC-selected IBM -> IBM
        {"\xFA\x4A", "\xE2\x85\xA0", "\x87\x54"}, // Ⅰ IBM -> NEC row 13
        {"\xFA\x5C", "\xE7\xBA\x8A", "\xFA\x5C"}, // the IBM code itself round-trips
    };
    for (const Twin& t : twins) {
        std::string text, back;
        EXPECT_EQ(jisTableDecode(JisTable::ShiftJis, t.sjis, 2, text), 0);
        EXPECT_EQ(text, t.utf8);
        EXPECT_EQ(jisTableEncode(JisTable::ShiftJis, text.data(), text.size(), back), 0);
        EXPECT_EQ(back, t.written);
        std::string line;
        EXPECT_EQ(decodeLine(EncShiftJis, t.sjis, 2, line), std::string(t.written) != t.sjis)
            << t.utf8;
    }
}

// Random lines of bytes biased towards the code pages' lead and trail ranges, both ways, with
// a fixed seed; and decodeLine (what the reader calls) gives the same text as iconv.
TEST(JisTables, RandomLinesMatchIconv) {
    std::mt19937 rng(20261216);
    const unsigned char ranges[][2] = {{0x20, 0x7E}, {0x81, 0x9F}, {0xA1, 0xFE}, {0xE0, 0xFC},
                                       {0x40, 0xFC}, {0x8E, 0x8F}, {0x00, 0xFF}};
    for (int round = 0; round < 20000; round++) {
        std::string line;
        int len = int(rng() % 24);
        for (int i = 0; i < len; i++) {
            const unsigned char* r = ranges[rng() % std::size(ranges)];
            line += char(r[0] + rng() % (r[1] - r[0] + 1));
        }
        for (const Pair& p : Both) {
            expectSameDecode(p, line);
            expectSameEncode(p, line); // as UTF-8 it is mostly broken
            std::string text, want;
            int enc = p.table == JisTable::ShiftJis ? EncShiftJis : EncEuc;
            decodeLine(enc, line.data(), line.size(), text);
            plat::codePageToUtf8(p.cp, line.data(), line.size(), want);
            if (want.find('\0') == std::string::npos) {
                EXPECT_EQ(text, want);
            }
        }
    }
}
