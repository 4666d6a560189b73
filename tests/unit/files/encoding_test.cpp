// Encodings: names, detection from bytes, the line-end decision, and the per-line conversion
// with its lossy report and the NUL and raw-C0 marks.
#include "files/encoding.h"

#include "display/status.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; i++) r += s;
    return r;
}

int detect(const std::string& s) {
    return detectEncoding(reinterpret_cast<const unsigned char*>(s.data()), s.size());
}

// Feeding a byte at a time must decide as feeding the whole, so block edges do not matter.
int detectByteByByte(const std::string& s) {
    EncodingDetector d;
    for (char c : s) {
        unsigned char b = static_cast<unsigned char>(c);
        if (detectorFeed(d, &b, 1)) break;
    }
    return detectorFinish(d);
}

struct Decoded {
    std::string utf8;
    bool lossy;
};

Decoded decode(int enc, const std::string& bytes) {
    Decoded d;
    d.lossy = decodeLine(enc, bytes.data(), bytes.size(), d.utf8);
    return d;
}

std::string encode(int enc, const std::string& utf8, int* bad = nullptr) {
    std::string out;
    encodeLine(enc, utf8.data(), utf8.size(), out, bad);
    return out;
}

}  // namespace

TEST(Encoding, NamesAndLetters) {
    const char* names[] = {"EUC", "JIS", "ShiftJIS", "UTF-8", "UTF-8 BOM", "UTF-16LE", "UTF-16BE"};
    for (int e = 0; e < EncodingCount; e++) EXPECT_STREQ(encodingName(e), names[e]);
    EXPECT_STREQ(EncodingLetters, "EJSUuLB");
    EXPECT_STREQ(lineEndName(LineEndLf), "LF");
    EXPECT_STREQ(lineEndName(LineEndCrLf), "CRLF");
    EXPECT_STREQ(lineEndName(LineEndCr), "CR");
    EXPECT_STREQ(LineEndLetters, "L+C");
    EXPECT_STREQ(encodingName(7), "?");
}

TEST(Encoding, Detection) {
    const std::string sjisA = "\x82\xA0";  // あ in Shift_JIS
    const struct {
        const char* what;
        std::string bytes;
        int encoding;
    } cases[] = {
        {"empty", "", EncUtf8},
        {"pure ASCII", "int main() { return 0; }\n", EncUtf8},
        {"UTF-8 mark", "\xEF\xBB\xBFtext", EncUtf8Bom},
        {"UTF-8 mark alone", "\xEF\xBB\xBF", EncUtf8Bom},
        {"two bytes of the UTF-8 mark", "\xEF\xBB", EncUtf8},
        {"UTF-16LE mark", "\xFF\xFE" "a\0", EncUtf16Le},
        {"UTF-16BE mark", "\xFE\xFF\0a", EncUtf16Be},
        {"UTF-16 without mark is not detected", std::string("a\0b\0", 4), EncUtf8},
        {"JIS ESC $ B in plain ASCII", "abc\x1B$Bdef", EncJis},
        {"JIS ESC $ @", "\x1B$@", EncJis},
        {"JIS ESC K", "\x1BK", EncJis},
        {"ESC ( B alone is no JIS", "\x1B(Babc", EncUtf8},
        // Rule 1: Shift_JIS pairs all good, invalid as UTF-8.
        {"Shift_JIS あい", "\x82\xA0\x82\xA2", EncShiftJis},
        // Rule 3: the same text in UTF-8.
        {"UTF-8 あい", "あい", EncUtf8},
        // Rule 2: EUC pairs all good and outnumbering the others.
        {"EUC あい", "\xA4\xA2\xA4\xA4", EncEuc},
        {"EUC text with kana and kanji", "\xA4\xB3\xA4\xEC\xA4\xCF\xB4\xC1\xBB\xFA\x8E\xB1", EncEuc},
        // Rule 4: a stray high byte and nothing else.
        {"lone continuation byte", "a\x80z", EncUtf8},
        // Rule 5: half-width kana followed by ASCII spoils only EUC.
        {"Shift_JIS half-width kana", "\xB1 ", EncShiftJis},
        // Rule 6: a broken Shift_JIS pair only.
        {"broken Shift_JIS pair", "\x81 ", EncEuc},
        // Rule 7: everything broken.
        {"all counters bad", "\x81 \xB1 ", EncUtf8},
        // After 21 good pairs the rest is not looked at: the broken pair at the end would make
        // it EUC (rule 6) if it were counted.
        {"21 good pairs stop", repeat(sjisA, 21) + "\x81 ", EncShiftJis},
        {"20 good pairs do not", repeat(sjisA, 20) + "\x81 ", EncEuc},
        {"ESC itself is not counted", "\xA4\x1B\xA2", EncEuc},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(detect(c.bytes), c.encoding) << c.what;
        EXPECT_EQ(detectByteByByte(c.bytes), c.encoding) << c.what << " (byte by byte)";
    }
}

// Long ASCII runs are skipped eight bytes at a time; an ESC or a high byte in any position of
// such a run must still be seen.
TEST(Encoding, DetectionSeesBytesInsideLongAsciiRuns) {
    for (int pos = 0; pos < 20; pos++) {
        std::string s(40, 'x');
        s.replace(size_t(pos) + 3, 3, "\x1B$B");
        EXPECT_EQ(detect(s), EncJis) << pos;
        std::string t(40, 'x');
        t.replace(size_t(pos) + 3, 4, "\x82\xA0\x82\xA2");
        EXPECT_EQ(detect(t), EncShiftJis) << pos;
    }
}

TEST(Encoding, LineEndDecision) {
    const struct {
        int cr, lf, mode;
    } cases[] = {
        {5, 105, LineEndLf},   // 100 LF + 5 CR LF
        {15, 100, LineEndCrLf},  // 85 LF + 15 CR LF
        {3, 4, LineEndLf},     // 3 CR LF + 1 LF
        {0, 0, LineEndLf},     // empty
        {4, 4, LineEndCrLf},
        {7, 0, LineEndCr},
        {100, 5, LineEndCr},
        {1, 0, LineEndCr},
    };
    for (const auto& c : cases) EXPECT_EQ(lineEndDecision(c.cr, c.lf), c.mode) << c.cr << " " << c.lf;
}

TEST(Encoding, DecodeMarksAndLossy) {
    const struct {
        const char* what;
        int enc;
        std::string bytes;
        std::string utf8;
        bool lossy;
    } cases[] = {
        {"UTF-8 NUL", EncUtf8, std::string("a\0b", 3), "a\xC0\x80" "b", false},
        {"UTF-8 raw C0", EncUtf8, "a\xC0" "b", "a\xC0\xC0" "b", false},
        {"UTF-8 invalid bytes stay", EncUtf8Bom, "\xFF\x80\xE3\x81", "\xFF\x80\xE3\x81", false},
        {"UTF-16LE surrogate pair", EncUtf16Le, std::string("\x42\xD8\xB7\xDF", 4), "𠮷", false},
        {"UTF-16BE text", EncUtf16Be, std::string("\x30\x42\0a", 4), "あa", false},
        {"UTF-16 NUL unit", EncUtf16Le, std::string("a\0\0\0b\0", 6), "a\xC0\x80" "b", false},
        {"UTF-16 lone high surrogate", EncUtf16Le, std::string("\x42\xD8" "a\0", 4), "\uFFFDa", true},
        {"UTF-16 lone low surrogate", EncUtf16Be, std::string("\xDC\x00", 2), "\uFFFD", true},
        {"UTF-16LE odd last byte", EncUtf16Le, std::string("a\0b", 3), "ab", true},
        {"UTF-16BE odd last byte", EncUtf16Be, std::string("\0a\x30", 3), "a\u3000", true},
        {"Shift_JIS NUL", EncShiftJis, std::string("\x82\xA0\0", 3), "あ\xC0\x80", false},
        {"Shift_JIS ASCII backslash", EncShiftJis, "C:\\dir~", "C:\\dir~", false},
        {"Shift_JIS undecodable pair keeps the rest", EncShiftJis, "a\x85\x40\x82\xA0z", "a・あz", true},
        {"Shift_JIS NEC duplicate of a JIS row 2 code", EncShiftJis, "\x87\x9A", "∵", true},
        {"Shift_JIS NEC-selected IBM duplicate", EncShiftJis, "\xED\x40", "纊", true},
        {"Shift_JIS IBM code as written", EncShiftJis, "\xFA\x5C", "纊", false},
        {"Shift_JIS NEC row 13", EncShiftJis, "\x87\x40", "①", false},
        {"EUC user-defined row", EncEuc, "\xF5\xA1", "\uE000", false},
        {"EUC undecodable", EncEuc, "\xA9\xA1", "・", true},
        {"JIS canonical", EncJis, "\x1B$B4A\x1B(Ba", "漢a", false},
        {"JIS old designation is written anew", EncJis, "\x1B$@4A\x1B(B", "漢", true},
        {"JIS line not back in ASCII", EncJis, "\x1B$B4A", "漢", true},
        {"JIS shifted kana", EncJis, "\x0E\x31\x0F", "ｱ", true},
        {"JIS plain ASCII", EncJis, "abc", "abc", false},
    };
    for (const auto& c : cases) {
        Decoded d = decode(c.enc, c.bytes);
        EXPECT_EQ(d.utf8, c.utf8) << c.what;
        EXPECT_EQ(d.lossy, c.lossy) << c.what;
        if (!c.lossy) {
            EXPECT_EQ(encode(c.enc, d.utf8), c.bytes) << c.what << " (round trip)";
        }
    }
}

TEST(Encoding, EncodeMarksAndUnrepresentable) {
    const struct {
        const char* what;
        int enc;
        std::string utf8;
        std::string bytes;
        int bad;
    } cases[] = {
        {"UTF-8 marks back to bytes", EncUtf8, "a\xC0\x80\xC0\xC0" "b", std::string("a\0\xC0" "b", 4), 0},
        {"UTF-8 lone C0 stays", EncUtf8, "\xC0" "A\xC0", "\xC0" "A\xC0", 0},
        {"UTF-16LE NUL mark", EncUtf16Le, "\xC0\x80", std::string("\0\0", 2), 0},
        {"UTF-16BE astral", EncUtf16Be, "𠮷", "\xD8\x42\xDF\xB7", 0},
        {"UTF-16 raw byte has no form", EncUtf16Le, "\xC0\xC0", "\xFD\xFF", 1},
        {"UTF-16 invalid UTF-8", EncUtf16Le, "\xFF" "a", std::string("\xFD\xFF" "a\0", 4), 1},
        {"UTF-16 encoded surrogate is invalid", EncUtf16Le, "\xED\xA0\x80", "\xFD\xFF\xFD\xFF\xFD\xFF", 3},
        {"Shift_JIS NUL mark", EncShiftJis, "\xC0\x80あ", std::string("\0\x82\xA0", 3), 0},
        {"Shift_JIS raw C0 mark", EncShiftJis, "\xC0\xC0", "?", 1},
        {"Shift_JIS emoji", EncShiftJis, "😀あ", "?\x82\xA0", 1},
        {"EUC NUL mark", EncEuc, "\xC0\x80", std::string("\0", 1), 0},
        {"JIS NUL mark inside kanji", EncJis, "漢\xC0\x80漢", std::string("\x1B$B4A\x1B(B\0\x1B$B4A\x1B(B", 17), 0},
    };
    for (const auto& c : cases) {
        int bad = -1;
        EXPECT_EQ(encode(c.enc, c.utf8, &bad), c.bytes) << c.what;
        EXPECT_EQ(bad, c.bad) << c.what;
    }
}

// Characters that Shift_JIS reads in Microsoft's forms (U+FF5E, U+2225, ...) and EUC-JP in
// JIS's (U+301C, U+2016, ...): every code page writes both forms as its code for the
// character, so that converting a file from one to the other loses none of them. The tilde
// U+FF5E keeps the code of its own it has in EUC-JP (JIS X 0212).
TEST(Encoding, BothFormsOfTheJisCharactersAreWritten) {
    // The ISO-2022-JP line of one EUC-JP character between "a" and "b".
    auto jisLine = [](const std::string& euc) {
        std::string designate = euc.size() == 3 ? "\x1B$(D" : "\x1B$B";
        std::string code = euc.substr(euc.size() - 2);
        for (char& ch : code) ch = char(ch & 0x7F);
        return "a" + designate + code + "\x1B(Bb";
    };
    const struct {
        const char* microsoft; // the form Shift_JIS reads
        const char* jis;       // the form EUC-JP reads
        std::string sjis, euc;
        std::string eucOfMicrosoft; // where it differs from euc
    } cases[] = {
        {"～", "〜", "\x81\x60", "\xA1\xC1", "\x8F\xA2\xB7"},
        {"∥", "‖", "\x81\x61", "\xA1\xC2", ""},
        {"－", "−", "\x81\x7C", "\xA1\xDD", ""},
        {"￠", "¢", "\x81\x91", "\xA1\xF1", ""},
        {"￡", "£", "\x81\x92", "\xA1\xF2", ""},
        {"￢", "¬", "\x81\xCA", "\xA2\xCC", ""},
        {"￤", "¦", "\xFA\x55", "\x8F\xA2\xC3", ""},
    };
    for (const auto& c : cases) {
        for (const char* form : {c.microsoft, c.jis}) {
            std::string euc = form == c.microsoft && !c.eucOfMicrosoft.empty() ? c.eucOfMicrosoft : c.euc;
            const struct {
                int enc;
                std::string bytes;
            } targets[] = {{EncShiftJis, "a" + c.sjis + "b"}, {EncEuc, "a" + euc + "b"}, {EncJis, jisLine(euc)}};
            for (const auto& t : targets) {
                int bad = -1;
                EXPECT_EQ(encode(t.enc, std::string("a") + form + "b", &bad), t.bytes)
                    << form << " in " << encodingName(t.enc);
                EXPECT_EQ(bad, 0) << form << " in " << encodingName(t.enc);
            }
        }
        // Reading is unchanged: each code page reads its code as its own form.
        EXPECT_EQ(decode(EncShiftJis, c.sjis).utf8, c.microsoft);
        EXPECT_EQ(decode(EncEuc, c.euc).utf8, c.jis);
    }
}

TEST(Encoding, LineEndBytes) {
    const struct {
        int enc, mode;
        std::string bytes;
    } cases[] = {
        {EncUtf8, LineEndLf, "\n"},
        {EncShiftJis, LineEndCrLf, "\r\n"},
        {EncJis, LineEndCr, "\r"},
        {EncUtf16Le, LineEndCrLf, std::string("\r\0\n\0", 4)},
        {EncUtf16Be, LineEndCrLf, std::string("\0\r\0\n", 4)},
        {EncUtf16Be, LineEndLf, std::string("\0\n", 2)},
    };
    for (const auto& c : cases) {
        std::string out = "x";
        appendLineEnd(c.enc, c.mode, out);
        EXPECT_EQ(out, "x" + c.bytes) << c.enc << " " << c.mode;
    }
}

// decodeLine skips the second conversion for codes it knows to come back unchanged; over the
// whole code space of Shift_JIS and EUC-JP its lossy report must equal the real comparison.
TEST(Encoding, LossyReportMatchesTheRoundTripOverAllCodes) {
    auto check = [](int enc, const std::string& code, int& lossyCount) {
        Decoded d = decode(enc, code);
        bool differs = encode(enc, d.utf8) != code;
        EXPECT_EQ(d.lossy, differs) << enc << " " << testing::PrintToString(code);
        lossyCount += d.lossy && d.utf8.find("・") == std::string::npos;
    };
    int sjisTwins = 0, eucTwins = 0;
    for (int a = 0x81; a <= 0xFC; a++) {
        if (a >= 0xA0 && a < 0xE0) continue;
        for (int b = 0x40; b <= 0xFC; b++)
            if (b != 0x7F) check(EncShiftJis, {char(a), char(b)}, sjisTwins);
    }
    for (int a = 0xA1; a <= 0xFE; a++) {
        for (int b = 0xA1; b <= 0xFE; b++) {
            check(EncEuc, {char(a), char(b)}, eucTwins);
            check(EncEuc, {'\x8F', char(a), char(b)}, eucTwins);
        }
        check(EncEuc, {'\x8E', char(a)}, eucTwins);
    }
    EXPECT_EQ(sjisTwins, 398);  // decodable codes written back as their twin
    EXPECT_EQ(eucTwins, 0);
}
