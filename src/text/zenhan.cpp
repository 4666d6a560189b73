// Full-width / half-width conversion of the run of characters at the cursor: ASCII and
// half-width katakana become their full-width forms (a half-width kana with a following
// voiced or semi-voiced mark becomes one voiced kana), and full-width forms and katakana
// become half-width (a voiced kana becomes the kana and the mark). The conversion works on
// characters, not clusters: a combining mark after a converted character stays where it is.
#include <cstring>

#include "text/cursor.h"
#include "text/editing.h"
#include "text/lines.h"
#include "text/metrics.h"
#include "unicode/utf8.h"

// Full-width forms of the half-width characters U+FF61-U+FF9D (entries 0-60), then the voiced
// forms of ｶ-ｿ (61-70), ﾀ-ﾄ (71-75), ﾊ-ﾎ (76-80) and the semi-voiced forms of ﾊ-ﾎ (81-85).
static const char16_t halfToFullTable[] =
    u"。「」、・ヲァィゥェォャュョッー"
    u"アイウエオカキクケコサシスセソタチツテトナニヌネノハヒフヘホマミムメモヤユヨラリルレロワン"
    u"ガギグゲゴザジズゼゾダヂヅデドバビブベボパピプペポ";
static_assert(sizeof halfToFullTable / sizeof(char16_t) == 86 + 1);

constexpr char32_t VoicedMark = 0xFF9E;      // ﾞ
constexpr char32_t SemiVoicedMark = 0xFF9F;  // ﾟ

// Half-width forms of the katakana U+30A1-U+30FC. An entry ﾞ stands for the previous entry
// followed by ﾞ, an entry ﾟ for the entry two places back followed by ﾟ; ヴ (U+30F4) holds ｳ
// and takes ﾞ; a zero entry has no half-width form (ヮヰヱヵヶ and U+30F7-U+30FA).
static const char16_t fullToHalfTable[] =
    u"ｧｱｨｲｩｳｪｴｫｵｶﾞｷﾞｸﾞｹﾞｺﾞｻﾞｼﾞｽﾞｾﾞｿﾞﾀﾞﾁﾞｯﾂﾞﾃﾞﾄﾞ"
    u"ﾅﾆﾇﾈﾉﾊﾞﾟﾋﾞﾟﾌﾞﾟﾍﾞﾟﾎﾞﾟﾏﾐﾑﾒﾓｬﾔｭﾕｮﾖﾗﾘﾙﾚﾛ\0ﾜ\0\0ｦﾝｳ\0\0\0\0\0\0･ｰ";
static_assert(sizeof fullToHalfTable / sizeof(char16_t) == 92 + 1);

// The code point of the character at p and its byte count (cut short at the text's end).
static char32_t decodeAt(const char* p, int* bytes) {
    Utf8Char ch = decodeUtf8(p);
    *bytes = ch.length.n;
    return ch.code;
}

int zenhanDirection(const char* p) {
    int n;
    char32_t v = decodeAt(p, &n);
    if ((v >= 0x21 && v <= 0x7E) || (v >= 0xFF61 && v <= 0xFF9F)) return 1;
    if ((v >= 0x30A1 && v <= 0x30FB) || (v >= 0xFF01 && v <= 0xFF5E) || (v >= 0x3001 && v <= 0x300D))
        return -1;
    return 0;
}

// The table index of the voiced form of a half-width kana, or -1.
static int voicedIndex(char32_t u) {
    if (u >= 0xFF76 && u <= 0xFF7F) return 61 + int(u - 0xFF76);
    if (u >= 0xFF80 && u <= 0xFF84) return 71 + int(u - 0xFF80);
    if (u >= 0xFF8A && u <= 0xFF8E) return 76 + int(u - 0xFF8A);
    return -1;
}

static int halfToFullStep(const char* p, std::string& out) {
    int n1, n2;
    char32_t u = decodeAt(p, &n1);
    char32_t w = n1 ? decodeAt(p + n1, &n2) : 0;
    if (w == VoicedMark && u == 0xFF73) {
        appendUtf8(out, 0x30F4);  // ｳﾞ → ヴ
        return n1 + n2;
    }
    if (w == VoicedMark && voicedIndex(u) >= 0) {
        appendUtf8(out, halfToFullTable[voicedIndex(u)]);
        return n1 + n2;
    }
    if (w == SemiVoicedMark && u >= 0xFF8A && u <= 0xFF8E) {
        appendUtf8(out, halfToFullTable[81 + (u - 0xFF8A)]);
        return n1 + n2;
    }
    if (u >= 0xFF61 && u <= 0xFF9D) {
        appendUtf8(out, halfToFullTable[u - 0xFF61]);
        return n1;
    }
    if (u >= 0x21 && u <= 0x7E) {
        appendUtf8(out, u - 0x21 + 0xFF01);
        return n1;
    }
    return 0;
}

static int fullToHalfStep(const char* p, std::string& out) {
    int n;
    char32_t u = decodeAt(p, &n);
    if (u >= 0xFF01 && u <= 0xFF5E) {
        appendUtf8(out, u - 0xFF01 + 0x21);
        return n;
    }
    if (u >= 0x30A1 && u <= 0x30FC) {
        int i = int(u - 0x30A1);
        char32_t e = fullToHalfTable[i];
        if (e == 0) return 0;
        if (u == 0x30F4) {
            appendUtf8(out, e);
            appendUtf8(out, VoicedMark);
        } else if (e == VoicedMark) {
            appendUtf8(out, fullToHalfTable[i - 1]);
            appendUtf8(out, VoicedMark);
        } else if (e == SemiVoicedMark) {
            appendUtf8(out, fullToHalfTable[i - 2]);
            appendUtf8(out, SemiVoicedMark);
        } else {
            appendUtf8(out, e);
        }
        return n;
    }
    switch (u) {
    case 0x3001: appendUtf8(out, 0xFF64); return n;  // 、
    case 0x3002: appendUtf8(out, 0xFF61); return n;  // 。
    case 0x300C: appendUtf8(out, 0xFF62); return n;  // 「
    case 0x300D: appendUtf8(out, 0xFF63); return n;  // 」
    default: return 0;
    }
}

int zenhanStep(const char* p, bool halfToFull, std::string& out) {
    return halfToFull ? halfToFullStep(p, out) : fullToHalfStep(p, out);
}

bool convertZenhan(EditSlot& s) {
    bool fits = true;
    storeCurrentLine(s);
    LineBuffer& b = s.cursor.lineBuf;
    placeCursor(b, Bytes(b.bytePos));
    int direction = zenhanDirection(b.text + b.bytePos);
    if (direction != 0) {
        int pos = b.bytePos;
        std::string out;
        while (b.text[pos]) {
            out.clear();
            int used = zenhanStep(b.text + pos, direction > 0, out);
            if (used == 0) break;
            int len = int(strlen(b.text));
            // Half-width voiced kana and full-width ASCII grow the line: stop at the limit
            // rather than lose what would not fit.
            if (len - used + int(out.size()) > s.file.lineLimit) {
                fits = false;
                break;
            }
            memmove(b.text + pos + out.size(), b.text + pos + used, size_t(len - pos - used + 1));
            memcpy(b.text + pos, out.data(), out.size());
            pos += int(out.size());
        }
        placeCursor(b, Bytes(pos));
        rememberColumn(s);
        trackBlock(s);
    }
    storeCurrentLine(s);
    return fits;
}
