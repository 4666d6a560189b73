// The second look of encoding detection: short files the counts misjudge, ISO-2022-JP known by
// its own escapes, the counts' answer kept whenever only one encoding reads the bytes, the
// reader's use of it (also past the sampled start) and a forced encoding.
#include "files/detect_score.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>

#include "files/encoding.h"
#include "files/reader.h"
#include "platform/platform.h"

namespace {

std::string fixture(const std::string& name) {
    std::string s;
    FILE* f = fopen((std::string(ZIB_TEST_DATA) + "/detect/" + name).c_str(), "rb");
    if (!f) {
        ADD_FAILURE() << "missing fixture " << name;
        return s;
    }
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        s.append(buf, n);
    fclose(f);
    return s;
}

const unsigned char* bytesOf(const std::string& s) {
    return reinterpret_cast<const unsigned char*>(s.data());
}

int detectBoth(const std::string& s) {
    return detectFileEncoding(bytesOf(s), s.size());
}
int detectRules(const std::string& s) {
    return detectEncoding(bytesOf(s), s.size());
}

// Reads the bytes as a file through the line reader and returns the encoding it chose.
int readerEncoding(const std::string& bytes, int force = -1) {
    FILE* f = tmpfile();
    if (!f) {
        ADD_FAILURE() << "tmpfile";
        return -2;
    }
    fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    LineReader r;
    int e = openLineReader(r, f, force);
    fclose(f);
    return e;
}

// Whether the bytes read as strict UTF-8 (the oracle of the test, written apart from the code).
bool strictUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        unsigned char b = static_cast<unsigned char>(s[i]);
        size_t len = b < 0x80                 ? 1
                     : b >= 0xC2 && b <= 0xDF ? 2
                     : b >= 0xE0 && b <= 0xEF ? 3
                     : b >= 0xF0 && b <= 0xF4 ? 4
                                              : 0;
        if (!len || i + len > s.size()) return false;
        uint32_t cp = len == 1 ? b : b & (0x7F >> len);
        for (size_t k = 1; k < len; k++) {
            unsigned char c = static_cast<unsigned char>(s[i + k]);
            if ((c & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (c & 0x3F);
        }
        static const uint32_t least[5] = {0, 0, 0x80, 0x800, 0x10000};
        if (cp < least[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += len;
    }
    return true;
}

// How many of EUC-JP, Shift_JIS and UTF-8 read the bytes (one line) without a replacement.
int cleanReadings(const std::string& s) {
    std::string out;
    int n = strictUtf8(s) ? 1 : 0;
    for (plat::CodePage cp : {plat::CodePage::EucJp, plat::CodePage::ShiftJis}) {
        int replaced = 0;
        plat::codePageToUtf8(cp, s.data(), s.size(), out, &replaced);
        if (replaced == 0) n++;
    }
    return n;
}

} // namespace

TEST(DetectScore, ShortAndUnusualFiles) {
    const struct {
        const char* file;
        int encoding;
    } cases[] = {
        // One kanji in EUC-JP is also valid UTF-8 (a Coptic letter) for the counts.
        {"word1.euc", EncEuc},
        // A half-width katakana list in Shift_JIS pairs up as EUC-JP kanji for the counts.
        {"half.sjis", EncShiftJis},
        // Half-width katakana in EUC-JP: Shift_JIS would read kanji of a single lead byte.
        {"half.euc", EncEuc},
        // ISO-2022-JP that only ever switches to half-width katakana (ESC ( I).
        {"half.jis", EncJis},
        {"half.utf8", EncUtf8},
        // Kanji-only words in EUC-JP also read as half-width katakana in Shift_JIS.
        {"word2.euc", EncEuc},
        {"word2.sjis", EncShiftJis},
        {"word1.sjis", EncShiftJis},
        {"word1.utf8", EncUtf8},
        {"line.euc", EncEuc},
        {"line.sjis", EncShiftJis},
        {"line.jis", EncJis},
        {"line.utf8", EncUtf8},
    };
    for (const auto& c : cases) {
        std::string bytes = fixture(c.file);
        EXPECT_EQ(detectBoth(bytes), c.encoding) << c.file;
        EXPECT_EQ(readerEncoding(bytes), c.encoding) << c.file << " through the reader";
    }
}

TEST(DetectScore, Iso2022EscapesTheCountsDoNotKnow) {
    const struct {
        std::string bytes;
        int encoding;
    } cases[] = {
        {"\x1b(I1\x1b(B\n", EncJis},          // half-width katakana
        {"abc \x1b(J\\\x1b(B\n", EncJis},     // JIS X 0201 Roman
        {"\x1b$(D0!\x1b(B\n", EncJis},        // JIS X 0212
        {"\x1b(Z plain\n", EncUtf8},          // not an escape of ISO-2022-JP
        {"\x1b(I1\x1b(B \xa4\xa2\n", EncEuc}, // eight-bit text: not ISO-2022-JP
        {"plain ASCII\n", EncUtf8},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detectBoth(c.bytes), c.encoding) << c.bytes;
}

// Whenever only one of the encodings reads the bytes without an error, the answer is the one
// the counts give, for the fixtures and for many short random strings of Japanese-range bytes.
TEST(DetectScore, UniqueReadingKeepsTheCountsAnswer) {
    std::vector<std::string> inputs;
    for (const char* name : {"line", "word1", "word2", "half"})
        for (const char* ext : {".utf8", ".euc", ".sjis", ".jis"})
            inputs.push_back(fixture(std::string(name) + ext));
    std::mt19937 rng(19);
    for (int i = 0; i < 3000; i++) {
        std::string s;
        int len = 1 + int(rng() % 12);
        for (int k = 0; k < len; k++)
            s += char(rng() % 4 == 0 ? 0x20 + rng() % 0x5F : 0x80 + rng() % 0x80);
        inputs.push_back(s);
    }
    int unique = 0, several = 0, changed = 0;
    for (const std::string& s : inputs) {
        if (s.find('\n') != s.size() - 1 && s.find('\n') != std::string::npos)
            continue; // one line only
        int readings = cleanReadings(s);
        if (readings == 1) {
            unique++;
            EXPECT_EQ(detectBoth(s), detectRules(s)) << testing::PrintToString(s);
        } else if (readings > 1) {
            several++;
            changed += detectBoth(s) != detectRules(s);
        }
    }
    // The random strings reach both situations, and the second look does change answers.
    EXPECT_GT(unique, 100);
    EXPECT_GT(several, 100);
    EXPECT_GT(changed, 0);
}

TEST(DetectScore, ReaderLooksAtTheStartOfALargeFile) {
    // Half-width katakana lines in Shift_JIS past the sampled start: the sample ends inside a
    // line, which is left out, so no character is cut.
    std::string line = "\xb8\xde\xda\xd1\xd8\xdd \xca\xdf\xb5\xdb\n"; // ｸﾞﾚﾑﾘﾝ ﾊﾟｵﾛ
    std::string bytes;
    while (bytes.size() < DetectSampleBytes + 4096)
        bytes += line;
    ASSERT_NE(DetectSampleBytes % line.size(), 0u);
    EXPECT_EQ(detectRules(bytes), EncEuc);
    EXPECT_EQ(readerEncoding(bytes), EncShiftJis);
}

TEST(DetectScore, ForcedEncodingWins) {
    std::string bytes = fixture("half.sjis");
    EXPECT_EQ(readerEncoding(bytes, EncEuc), EncEuc);
    EXPECT_EQ(readerEncoding(fixture("half.jis"), EncUtf8), EncUtf8);
}

TEST(DetectScore, PlausibilityOfJapaneseReadings) {
    // The same bytes as text and as the other encoding's reading of them.
    EXPECT_GT(plausibilityScore("ひらがなとカタカナと漢字"), plausibilityScore("ﾂｿﾁﾘｹｽﾂ､ ﾄｫｿﾃ"));
    EXPECT_GT(plausibilityScore("ｸﾞﾚﾑﾘﾝ"),
              plausibilityScore("ﾞｸﾚﾑﾘﾝ")); // a voiced mark cannot start
    EXPECT_GT(plausibilityScore("ﾃﾞｨｽｸ"),
              plausibilityScore("ﾃﾞｾｮｸ")); // small yo only after i-row kana
    EXPECT_GT(plausibilityScore("café"),
              plausibilityScore("caf辿")); // a letter in a word, as EUC-JP reads it
    EXPECT_LT(plausibilityScore("a\x1b"
                                "b"),
              0);
}
