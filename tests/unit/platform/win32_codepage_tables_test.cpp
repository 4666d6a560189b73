// The Windows converters of code pages 932 and 20932 against the editor's own tables
// (files/jis_tables), code by code: every single byte, every lead and trail byte pair of 932,
// every pair and JIS X 0212 triple of 20932, decoded by both and each decoded character
// encoded back by both. Two Windows sides are compared: the system's converter itself
// (MultiByteToWideChar and WideCharToMultiByte, strict) and the platform layer's conversion
// built on it. Every difference is printed and must belong to a known group below, whose size
// is pinned, so a new difference (another wine or Windows version, a changed table) shows.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

#include "files/jis_tables.h"
#include "platform/platform.h"
#include "unicode/utf8.h"

using plat::CodePage;

namespace {

using Text = std::optional<std::string>; // a conversion's result; empty when it has none

// One side of the comparison: a code's character(s) in UTF-8, a text's bytes.
struct Converter {
    std::function<Text(const std::string&)> decode;
    std::function<Text(const std::string&)> encode;
};

// One code on which the two sides disagree.
struct Difference {
    bool decoding;      // a code read differently; else a character written back differently
    std::string key;    // the code's bytes (decoding) or the character (encoding)
    Text windows, ours; // what each side made of it
};

std::string hexBytes(const std::string& s) {
    std::string out;
    char buf[4];
    for (unsigned char c : s) {
        snprintf(buf, sizeof buf, "%02X", c);
        out += buf;
    }
    return out;
}

// The code points of a UTF-8 text, "U+XXXX U+YYYY".
std::string codePoints(const std::string& s) {
    std::u32string u;
    for (size_t i = 0; i < s.size();) {
        auto b = static_cast<unsigned char>(s[i]);
        int len = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
        char32_t c = len == 1 ? b : b & (0x3F >> (len - 1));
        for (int k = 1; k < len && i + size_t(k) < s.size(); k++)
            c = (c << 6) | (static_cast<unsigned char>(s[i + size_t(k)]) & 0x3F);
        u += c;
        i += size_t(len);
    }
    std::string out;
    char buf[16];
    for (char32_t c : u) {
        snprintf(buf, sizeof buf, "%sU+%04X", out.empty() ? "" : " ", unsigned(c));
        out += buf;
    }
    return out;
}

std::string show(const Text& t, bool asBytes) {
    if (!t) return "none";
    return asBytes ? hexBytes(*t) : codePoints(*t);
}

// ---- The converters --------------------------------------------------------------------------

const std::string Replacement = "\xE3\x83\xBB"; // U+30FB, what a bad character reads as

Converter tables(JisTable table) {
    return {[table](const std::string& code) -> Text {
                std::string out;
                if (jisTableDecode(table, code.data(), code.size(), out) > 0) return {};
                return out;
            },
            [table](const std::string& text) -> Text {
                std::string out;
                if (jisTableEncode(table, text.data(), text.size(), out) > 0) return {};
                return out;
            }};
}

Converter platformLayer(CodePage cp) {
    return {[cp](const std::string& code) -> Text {
                std::string out;
                if (!plat::codePageToUtf8(cp, code.data(), code.size(), out)) return {};
                return out;
            },
            [cp](const std::string& text) -> Text {
                std::string out;
                if (!plat::utf8ToCodePage(cp, text.data(), text.size(), out)) return {};
                return out;
            }};
}

Converter windowsConverter(UINT cp) {
    return {[cp](const std::string& code) -> Text {
                wchar_t wide[8];
                int wn = MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, code.data(),
                                             int(code.size()), wide, 8);
                if (wn <= 0) return {};
                char utf8[32];
                int n = WideCharToMultiByte(CP_UTF8, 0, wide, wn, utf8, 32, nullptr, nullptr);
                return std::string(utf8, size_t(n));
            },
            [cp](const std::string& text) -> Text {
                wchar_t wide[8];
                int wn = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                             int(text.size()), wide, 8);
                if (wn <= 0) return {};
                char bytes[32];
                BOOL usedDefault = FALSE;
                int n = WideCharToMultiByte(cp, WC_NO_BEST_FIT_CHARS, wide, wn, bytes, 32, nullptr,
                                            &usedDefault);
                if (n <= 0 || usedDefault) return {};
                return std::string(bytes, size_t(n));
            }};
}

// ---- The codes -------------------------------------------------------------------------------

bool in(unsigned b, unsigned lo, unsigned hi) {
    return b >= lo && b <= hi;
}

std::vector<std::string> shiftJisCodes() {
    std::vector<std::string> codes;
    for (unsigned b = 0; b < 0x100; b++)
        codes.push_back(std::string(1, char(b)));
    for (unsigned lead = 0x81; lead <= 0xFC; lead++) {
        if (!in(lead, 0x81, 0x9F) && !in(lead, 0xE0, 0xFC)) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; trail++)
            if (trail != 0x7F) codes.push_back({char(lead), char(trail)});
    }
    return codes;
}

std::vector<std::string> eucJpCodes() {
    std::vector<std::string> codes;
    for (unsigned b = 0; b < 0x100; b++)
        codes.push_back(std::string(1, char(b)));
    for (unsigned t = 0xA1; t <= 0xFE; t++)
        codes.push_back({'\x8E', char(t)});
    for (unsigned a = 0xA1; a <= 0xFE; a++)
        for (unsigned b = 0xA1; b <= 0xFE; b++)
            codes.push_back({char(a), char(b)});
    for (unsigned a = 0xA1; a <= 0xFE; a++)
        for (unsigned b = 0xA1; b <= 0xFE; b++)
            codes.push_back({'\x8F', char(a), char(b)});
    return codes;
}

// Decodes every code both ways and writes each character either side read back both ways.
std::vector<Difference> compare(const std::vector<std::string>& codes, const Converter& windows,
                                const Converter& ours, int& characters) {
    std::vector<Difference> diffs;
    characters = 0;
    for (const std::string& code : codes) {
        Text w = windows.decode(code), o = ours.decode(code);
        if (w != o) diffs.push_back({true, code, w, o});
        std::vector<std::string> texts;
        if (w && *w != Replacement) texts.push_back(*w);
        if (o && *o != Replacement && o != w) texts.push_back(*o);
        characters += !texts.empty();
        for (const std::string& text : texts) {
            Text wb = windows.encode(text), ob = ours.encode(text);
            if (wb != ob) diffs.push_back({false, text, wb, ob});
        }
    }
    return diffs;
}

// ---- The known differences -------------------------------------------------------------------

// A group of differences that is understood: which differences belong to it and how many.
struct KnownGroup {
    const char* name;
    std::function<bool(const Difference&)> member;
    size_t count; // pinned: how many differences the group holds under wine
};

// True when the tests run under wine, whose tables the pinned counts describe. On Windows
// itself the differences must still fall into the known groups, but their sizes may differ.
bool underWine() {
    HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

bool isTriple(const Difference& d) {
    return d.decoding && d.key.size() == 3 && d.key[0] == '\x8F';
}

// The pair of Windows' two-byte form of JIS X 0212: a lead A1-FE, a trail 21-7E.
bool isWindows0212(const Text& t) {
    return t && t->size() == 2 && static_cast<unsigned char>((*t)[0]) >= 0xA1 && (*t)[1] >= 0x21 &&
           (*t)[1] <= 0x7E;
}

// 932 through MultiByteToWideChar itself.
const std::vector<KnownGroup> shiftJisConverterGroups = {
    // Windows' own table reads the single bytes A0, FD, FE and FF as U+F8F0..U+F8F3 (the
    // editor's tables do the same); wine's table of 932 lacks them. On Windows: none.
    {"single bytes A0 FD FE FF, missing from wine's table",
     [](const Difference& d) {
         return d.decoding && d.key.size() == 1 && !d.windows &&
                (d.key == "\xA0" || static_cast<unsigned char>(d.key[0]) >= 0xFD);
     },
     4},
};

// 20932 through MultiByteToWideChar itself.
const std::vector<KnownGroup> eucJpConverterGroups = {
    // 20932 has no three-byte codes: it reads 8F as the control U+008F, alone and in front of
    // a JIS X 0212 code, whose two other bytes it then reads as a JIS X 0208 character or
    // as nothing.
    {"8F read as U+008F", [](const Difference& d) { return d.decoding && d.key == "\x8F"; }, 1},
    {"JIS X 0212 codes 8F a b read as U+008F and a pair", isTriple, 8128},
    // It writes JIS X 0212 as two bytes instead: a, b - 0x80.
    {"JIS X 0212 characters written as two bytes a (b - 0x80)",
     [](const Difference& d) {
         return !d.decoding && isWindows0212(d.windows) && d.ours && d.ours->size() == 3;
     },
     6066},
    // Its JIS X 0212 tilde (8F A2 B7) is U+007E; U+FF5E, which the tables put there, it
    // cannot write at all.
    {"U+FF5E, the tables' JIS X 0212 tilde",
     [](const Difference& d) { return !d.decoding && d.key == "\xEF\xBD\x9E" && !d.windows; }, 1},
    // The single bytes 80-8D and 90-9F read as the C1 controls of the same value on both
    // sides; wine's table does not write those controls back.
    {"C1 controls U+0080..U+009F not written back",
     [](const Difference& d) {
         return !d.decoding && d.key.size() == 2 && d.key[0] == '\xC2' && !d.windows;
     },
     30},
};

// 932 through the platform layer: nothing is expected.
const std::vector<KnownGroup> shiftJisPlatformGroups = {};

// 20932 through the platform layer: nothing is expected. It turns the Windows forms of JIS X
// 0212 into EUC-JP and back and writes the C1 controls itself, and where the system's table
// and the editor's differ it follows the editor's: the JIS X 0212 tilde (8F A2 B7) is U+FF5E,
// not U+007E, and the user-defined rows of JIS X 0212 (8F F5..FE xx), which the system reads
// as U+E3AC..U+E757, are bad characters.
const std::vector<KnownGroup> eucJpPlatformGroups = {};

// Groups larger than this are printed as a count with their first and last member.
constexpr size_t PrintedGroupMax = 40;

std::string describe(const Difference& d) {
    return std::string(d.decoding ? "decode " : "encode ") +
           (d.decoding ? hexBytes(d.key) : codePoints(d.key)) + ": windows " +
           show(d.windows, !d.decoding) + ", ours " + show(d.ours, !d.decoding);
}

// Prints the differences group by group and checks that each belongs to a known group and
// that each group has its pinned size.
void checkDifferences(const char* what, int codes, int characters,
                      const std::vector<Difference>& diffs, const std::vector<KnownGroup>& known) {
    printf("%s: %d codes, %d read as characters by either side, %zu differences\n", what, codes,
           characters, diffs.size());
    std::vector<std::vector<const Difference*>> members(known.size() + 1);
    for (const Difference& d : diffs) {
        size_t g = 0;
        while (g < known.size() && !known[g].member(d))
            g++;
        members[g].push_back(&d);
    }
    for (size_t g = 0; g <= known.size(); g++) {
        const char* name = g < known.size() ? known[g].name : "not understood";
        const auto& m = members[g];
        printf("  %s: %zu\n", name, m.size());
        for (size_t i = 0; i < m.size(); i++) {
            if (m.size() > PrintedGroupMax && i == 1) printf("    ...\n");
            if (m.size() > PrintedGroupMax && i > 0 && i + 1 < m.size()) continue;
            printf("    %s\n", describe(*m[i]).c_str());
        }
        if (g < known.size() && underWine())
            EXPECT_EQ(m.size(), known[g].count) << what << ": " << name;
        else
            EXPECT_TRUE(m.empty()) << what << ": differences outside the known groups";
    }
}

} // namespace

TEST(CodePageTables, ShiftJisConverterAgainstTables) {
    int characters = 0;
    std::vector<std::string> codes = shiftJisCodes();
    auto diffs = compare(codes, windowsConverter(932), tables(JisTable::ShiftJis), characters);
    int windowsPairs = 0, tablePairs = 0;
    Converter windows = windowsConverter(932), ours = tables(JisTable::ShiftJis);
    for (const std::string& code : codes) {
        if (code.size() != 2) continue;
        windowsPairs += windows.decode(code).has_value();
        tablePairs += ours.decode(code).has_value();
    }
    printf("932: %d two-byte codes read by the system, %d by the tables\n", windowsPairs,
           tablePairs);
    checkDifferences("932, MultiByteToWideChar", int(codes.size()), characters, diffs,
                     shiftJisConverterGroups);
}

TEST(CodePageTables, ShiftJisPlatformAgainstTables) {
    int characters = 0;
    std::vector<std::string> codes = shiftJisCodes();
    auto diffs =
        compare(codes, platformLayer(CodePage::ShiftJis), tables(JisTable::ShiftJis), characters);
    checkDifferences("932, platform layer", int(codes.size()), characters, diffs,
                     shiftJisPlatformGroups);
}

TEST(CodePageTables, EucJpConverterAgainstTables) {
    int characters = 0;
    std::vector<std::string> codes = eucJpCodes();
    auto diffs = compare(codes, windowsConverter(20932), tables(JisTable::Euc), characters);
    checkDifferences("20932, MultiByteToWideChar", int(codes.size()), characters, diffs,
                     eucJpConverterGroups);
}

TEST(CodePageTables, EucJpPlatformAgainstTables) {
    int characters = 0;
    std::vector<std::string> codes = eucJpCodes();
    auto diffs = compare(codes, platformLayer(CodePage::EucJp), tables(JisTable::Euc), characters);
    checkDifferences("20932, platform layer", int(codes.size()), characters, diffs,
                     eucJpPlatformGroups);
}

// The forms in which 20932 differs from EUC-JP, line by line: JIS X 0212 through Windows' two
// byte form both ways (also inside ISO-2022-JP), that form itself refused in a line read, a
// lone 8F, and the C1 controls written back as they were read.
TEST(CodePageTables, EucJpLinesThroughWindowsForms) {
    struct Case {
        const char* what;
        CodePage cp;
        std::string bytes;
        std::string utf8;
        int replaced;   // on reading the bytes
        bool roundTrip; // writing the text gives the bytes back
    };
    const Case cases[] = {
        {"JIS X 0212 kanji", CodePage::EucJp, "\x8F\xB0\xA1", "\xE4\xB8\x82", 0, true},
        {"JIS X 0212 among ASCII, JIS X 0208 and kana", CodePage::EucJp,
         "a\xB4\xC1\x8F\xB0\xA1\x8E\xB1z", "a\xE6\xBC\xA2\xE4\xB8\x82\xEF\xBD\xB1z", 0, true},
        {"Windows' own two-byte form is a bad byte and an ASCII character", CodePage::EucJp,
         "\xA2\x2F", "\xE3\x83\xBB/", 1, false},
        {"a lone 8F", CodePage::EucJp,
         "\x8F"
         "A",
         "\xE3\x83\xBB"
         "A",
         1, false},
        {"the JIS X 0212 tilde", CodePage::EucJp, "\x8F\xA2\xB7", "\xEF\xBD\x9E", 0, true},
        {"user-defined row of JIS X 0212", CodePage::EucJp, "\x8F\xF5\xA1", "\xE3\x83\xBB", 1,
         false},
        {"8F cut off by the end of the line", CodePage::EucJp, "\x8F\xB0",
         "\xE3\x83\xBB\xE3\x83\xBB", 2, false},
        {"C1 control", CodePage::EucJp, "\x85", "\xC2\x85", 0, true},
        {"JIS X 0212 in ISO-2022-JP", CodePage::Jis, "\x1B$(D0!\x1B(B", "\xE4\xB8\x82", 0, true},
    };
    for (const Case& c : cases) {
        std::string text, back;
        int replaced = -1;
        plat::codePageToUtf8(c.cp, c.bytes.data(), c.bytes.size(), text, &replaced);
        EXPECT_EQ(codePoints(text), codePoints(c.utf8)) << c.what;
        EXPECT_EQ(replaced, c.replaced) << c.what;
        if (!c.roundTrip) continue;
        int unwritten = -1;
        plat::utf8ToCodePage(c.cp, text.data(), text.size(), back, &unwritten);
        EXPECT_EQ(hexBytes(back), hexBytes(c.bytes)) << c.what;
        EXPECT_EQ(unwritten, 0) << c.what;
    }
}

// Every code point written by the platform layer and by the tables: beyond the characters the
// code pages read (compared above), the tables carry what the C library they were made from
// writes one way only.
std::vector<Difference> compareEveryCodePoint(CodePage cp, JisTable table) {
    std::vector<Difference> diffs;
    for (uint32_t c = 0x80; c <= 0x10FFFF; c++) {
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        std::string text, windows, ours;
        appendUtf8(text, c);
        bool written = plat::utf8ToCodePage(cp, text.data(), text.size(), windows);
        bool tableWritten = jisTableEncode(table, text.data(), text.size(), ours) == 0;
        if (windows != ours || written != tableWritten)
            diffs.push_back({false, text, written ? Text(windows) : Text(),
                             tableWritten ? Text(ours) : Text()});
    }
    return diffs;
}

bool isTag(const Difference& d) {
    return d.key.size() == 4 && d.key.compare(0, 3, "\xF3\xA0\x80") >= 0 &&
           d.key.compare(0, 3, "\xF3\xA0\x81") <= 0 && !d.windows && d.ours && d.ours->empty();
}

// The tables' one-way characters: written as a look-alike that reads back as another
// character. The system writes them only as a best fit, which the platform layer refuses.
std::function<bool(const Difference&)> oneWay(std::vector<std::string> texts) {
    return [texts](const Difference& d) {
        if (d.windows) return false;
        for (const std::string& t : texts)
            if (d.key == t) return true;
        return false;
    };
}

TEST(CodePageTables, EveryCodePointShiftJis) {
    auto diffs = compareEveryCodePoint(CodePage::ShiftJis, JisTable::ShiftJis);
    checkDifferences("932, every code point", 0x10FF80 - 0x800, 0, diffs,
                     {
                         // U+00A2 U+00A3 U+00A5 U+00AC U+2014 U+2016 U+203E U+2212 U+301C, which
                         // the tables write as 8191 8192 5C 81CA 815C 8161 7E 817C 8160.
                         {"one-way characters of the tables",
                          oneWay({"\xC2\xA2", "\xC2\xA3", "\xC2\xA5", "\xC2\xAC", "\xE2\x80\x94",
                                  "\xE2\x80\x96", "\xE2\x80\xBE", "\xE2\x88\x92", "\xE3\x80\x9C"}),
                          9},
                         // The tag characters U+E0000..U+E007F: the tables leave them out of the
                         // line without a word, the platform layer writes '?' and counts them.
                         {"tag characters", isTag, 128},
                     });
}

TEST(CodePageTables, EveryCodePointEucJp) {
    auto diffs = compareEveryCodePoint(CodePage::EucJp, JisTable::Euc);
    checkDifferences(
        "20932, every code point", 0x10FF80 - 0x800, 0, diffs,
        {
            // U+00A5 and U+203E, which the tables write as 5C and 7E.
            {"one-way characters of the tables", oneWay({"\xC2\xA5", "\xE2\x80\xBE"}), 2},
            {"tag characters", isTag, 128},
        });
}
