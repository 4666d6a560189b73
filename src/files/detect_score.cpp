// The second look of encoding detection: which encodings read a file's first bytes without an
// error, and how plausible each reading is as text (see detect_score.h).
#include "files/detect_score.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "files/encoding.h"
#include "files/jis_tables.h"
#include "platform/platform.h"
#include "unicode/utf8.h"

namespace {

// The kanji of the Joyo list, ascending.
const uint32_t joyoKanji[] = {
#include "files/joyo_kanji.inc"
};

// How much better (in quarter points) another reading must score than the detector's answer
// before it replaces it.
constexpr long Margin = 4;
// Score of a half-width katakana where it may stand.
constexpr long HalfKana = 4;

bool inRange(uint32_t c, uint32_t lo, uint32_t hi) {
    return c >= lo && c <= hi;
}

bool isJoyo(uint32_t c) {
    return std::binary_search(std::begin(joyoKanji), std::end(joyoKanji), c);
}

bool isKanji(uint32_t c) {
    return inRange(c, 0x3400, 0x4DBF) || inRange(c, 0x4E00, 0x9FFF) || inRange(c, 0xF900, 0xFAFF) ||
           inRange(c, 0x20000, 0x3FFFF);
}

bool isHalfKana(uint32_t c) {
    return inRange(c, 0xFF66, 0xFF9F);
}

// The script of a letter, for telling a word from a lone letter: 1 Latin, 2 Greek, 3 Cyrillic,
// 4 Armenian, 5 Hebrew, 6 Arabic; 0 for anything else.
int scriptOf(uint32_t c) {
    if (inRange(c, 'A', 'Z') || inRange(c, 'a', 'z')) return 1;
    if (inRange(c, 0xC0, 0x24F) && c != 0xD7 && c != 0xF7) return 1;
    if (inRange(c, 0x370, 0x3FF)) return 2;
    if (inRange(c, 0x400, 0x52F)) return 3;
    if (inRange(c, 0x530, 0x58F)) return 4;
    if (inRange(c, 0x590, 0x5FF)) return 5;
    if (inRange(c, 0x600, 0x6FF)) return 6;
    return 0;
}

// Half-width katakana that take the voiced mark ﾞ (ｳ, ｶ-ﾄ, ﾊ-ﾎ) and the semi-voiced mark ﾟ (ﾊ-ﾎ).
bool takesVoiced(uint32_t c) {
    return c == 0xFF73 || inRange(c, 0xFF76, 0xFF84) || inRange(c, 0xFF8A, 0xFF8E);
}
bool takesSemiVoiced(uint32_t c) {
    return inRange(c, 0xFF8A, 0xFF8E);
}
// Half-width katakana that a small vowel or small ya, yu, yo (ｧ-ｮ) may follow: the i-row and a
// few others that loanwords combine (ｳｨ, ﾌｧ, ﾃｨ, ﾁｪ, ﾃﾞｭ, ｳﾞｫ).
bool takesSmallVowel(uint32_t c) {
    static const char16_t kana[] = u"ｳｷｸｼｽﾁﾂﾃﾄﾆﾋﾌﾐﾘﾞ";
    for (char16_t k : kana)
        if (k && c == k) return true;
    return false;
}

// Score of the character c between prev and next (0 where there is none).
long charScore(uint32_t prev, uint32_t c, uint32_t next) {
    if (c < 0x80)
        return c >= 0x20 && c != 0x7F                               ? 0
               : (c == '\t' || c == '\n' || c == '\r' || c == '\f') ? 0
                                                                    : -4;
    if (c < 0xA0) return -20;
    if (c < 0xC0) return -1;
    if (int s = scriptOf(c)) {
        bool word = scriptOf(prev) == s || scriptOf(next) == s;
        if (s == 1 && c >= 0x180) return word ? 4 : -4; // Latin Extended-B: rarer
        return word ? 8 : -2;
    }
    if (c < 0x370) return inRange(c, 0x300, 0x36F) && scriptOf(prev) == 1 ? 0 : -4;
    if (c < 0x2000) return -1;
    if (c < 0x2070) return 2;
    if (c < 0x3000) return 0;
    if (c == 0x3000) return 4;
    if (c < 0x3040) return 6;
    if (c < 0x30A0) return 12;
    if (c < 0x3100) return 10;
    if (isKanji(c)) return isJoyo(c) ? 8 : -4;
    if (inRange(c, 0xE000, 0xF8FF)) return -12;
    if (inRange(c, 0xFF01, 0xFF5E)) return 4;
    if (inRange(c, 0xFF61, 0xFF65)) return -2;
    if (isHalfKana(c)) {
        bool cannotStart = inRange(c, 0xFF67, 0xFF70) || c >= 0xFF9D; // small kana, ｰ, ﾝ, ﾞ, ﾟ
        if (cannotStart && !isHalfKana(prev)) return -8;
        if (c == 0xFF9E && !takesVoiced(prev)) return -8;
        if (c == 0xFF9F && !takesSemiVoiced(prev)) return -8;
        if (inRange(c, 0xFF67, 0xFF6E) && !takesSmallVowel(prev)) return -8;
        return HalfKana;
    }
    if (inRange(c, 0xFFE0, 0xFFEF)) return 2;
    if (c == 0xFFFD) return -20;
    return 0;
}

// Reads one strict UTF-8 character (no overlong forms, surrogates or values past U+10FFFF).
// Returns its length, 0 when the bytes at p do not form one.
size_t utf8Char(const unsigned char* p, size_t n, uint32_t* cp) {
    Utf8Char c = decodeUtf8(reinterpret_cast<const char*>(p), Bytes(int(std::min<size_t>(n, 4))));
    if (!c.valid) return 0;
    *cp = uint32_t(c.code);
    return size_t(c.length.n);
}

bool validUtf8(const unsigned char* p, size_t n) {
    uint32_t cp;
    for (size_t i = 0; i < n;) {
        size_t len = utf8Char(p + i, n - i, &cp);
        if (!len) return false;
        i += len;
    }
    return true;
}

// Converts the bytes line by line, as loading does, into utf8 (lines joined by LF). False when
// a character could not be read. Shift_JIS and EUC-JP go through the loader's own tables, so
// looking at a file that turns out to be UTF-8 does not bring in the library's converters.
bool decodesCleanly(plat::CodePage cp, const unsigned char* p, size_t n, std::string& utf8) {
    utf8.clear();
    std::string line;
    const char* s = reinterpret_cast<const char*>(p);
    for (size_t start = 0; start < n;) {
        size_t end = start;
        while (end < n && s[end] != '\n' && s[end] != '\r')
            end++;
        int replaced = 0;
        if (cp == plat::CodePage::Jis)
            plat::codePageToUtf8(cp, s + start, end - start, line, &replaced);
        else
            replaced =
                jisTableDecode(cp == plat::CodePage::EucJp ? JisTable::Euc : JisTable::ShiftJis,
                               s + start, end - start, line);
        if (replaced) return false;
        utf8 += line;
        utf8 += '\n';
        start = end + 1;
    }
    return true;
}

// True when the bytes hold an escape that only ISO-2022-JP uses and the counts of the detector
// do not know: ESC ( I (half-width katakana), ESC ( J, ESC ( B, ESC $ ( D.
bool hasIso2022Escape(const unsigned char* p, size_t n) {
    for (const unsigned char* e = p;
         (e = static_cast<const unsigned char*>(memchr(e, 0x1B, size_t(p + n - e))));) {
        size_t left = size_t(p + n - e);
        if (left >= 3 && e[1] == '(' && (e[2] == 'I' || e[2] == 'J' || e[2] == 'B')) return true;
        if (left >= 4 && e[1] == '$' && e[2] == '(' && e[3] == 'D') return true;
        e++;
    }
    return false;
}

// Half-width katakana in EUC-JP are 8E followed by A1-DF, which Shift_JIS reads as kanji of
// one lead byte: when every double-byte character of the Shift_JIS reading is such a pair,
// there are that many of them, else 0.
long eucKanaPairs(const unsigned char* p, size_t n) {
    long kana = 0;
    for (size_t i = 0; i + 1 < n; i++) {
        if (!inRange(p[i], 0x81, 0x9F) && !inRange(p[i], 0xE0, 0xFC)) continue;
        if (p[i] != 0x8E || !inRange(p[i + 1], 0xA1, 0xDF)) return 0;
        kana++;
        i++;
    }
    return kana;
}

bool sevenBit(const unsigned char* p, size_t n) {
    for (size_t i = 0; i < n; i++)
        if (p[i] & 0x80) return false;
    return true;
}

} // namespace

long plausibilityScore(const std::string& utf8) {
    std::vector<uint32_t> cps;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8.data());
    for (size_t i = 0, n = utf8.size(); i < n;) {
        uint32_t cp;
        size_t len = utf8Char(p + i, n - i, &cp);
        if (!len) cp = 0xFFFD, len = 1;
        cps.push_back(cp);
        i += len;
    }
    long score = 0;
    for (size_t i = 0; i < cps.size(); i++)
        score += charScore(i ? cps[i - 1] : 0, cps[i], i + 1 < cps.size() ? cps[i + 1] : 0);
    return score;
}

int refineEncoding(int rulesAnswer, const unsigned char* bytes, size_t n, bool whole) {
    if (rulesAnswer != EncEuc && rulesAnswer != EncShiftJis && rulesAnswer != EncUtf8)
        return rulesAnswer;
    if (!whole) {
        // An incomplete last line could end in the middle of a character.
        size_t end = n;
        while (end > 0 && bytes[end - 1] != '\n' && bytes[end - 1] != '\r')
            end--;
        if (end > 0) n = end;
    }
    std::string text;
    if (sevenBit(bytes, n))
        return hasIso2022Escape(bytes, n) && decodesCleanly(plat::CodePage::Jis, bytes, n, text)
                   ? int(EncJis)
                   : rulesAnswer;
    // The readings without an error, and their scores.
    const int encodings[3] = {EncEuc, EncShiftJis, EncUtf8};
    bool valid[3];
    long score[3] = {0, 0, 0};
    int validCount = 0;
    for (int i = 0; i < 3; i++) {
        if (encodings[i] == EncUtf8) {
            valid[i] = validUtf8(bytes, n);
            if (valid[i]) text.assign(reinterpret_cast<const char*>(bytes), n);
        } else {
            plat::CodePage cp =
                encodings[i] == EncEuc ? plat::CodePage::EucJp : plat::CodePage::ShiftJis;
            valid[i] = decodesCleanly(cp, bytes, n, text);
        }
        if (!valid[i]) continue;
        validCount++;
        score[i] = plausibilityScore(text);
        if (encodings[i] == EncShiftJis) {
            long kana = eucKanaPairs(bytes, n);
            if (kana >= 2) score[i] -= 12 * kana;
        }
    }
    if (validCount < 2) return rulesAnswer;
    int best = -1, rules = -1;
    for (int i = 0; i < 3; i++) {
        if (encodings[i] == rulesAnswer) rules = i;
        if (valid[i] && (best < 0 || score[i] > score[best])) best = i;
    }
    if (valid[rules] && score[best] < score[rules] + Margin) return rulesAnswer;
    return encodings[best];
}

int detectFileEncoding(const unsigned char* bytes, size_t n) {
    int rules = detectEncoding(bytes, n);
    size_t sample = std::min(n, DetectSampleBytes);
    return refineEncoding(rules, bytes, sample, sample == n);
}
