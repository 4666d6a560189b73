// The ISO-2022-JP <-> EUC-JP transcoder: a small state machine over the designations and shifts
// of one line, shared by the code-page converters of every platform.
#include "platform/jis2022.h"

namespace plat {

namespace {

// U+30FB KATAKANA MIDDLE DOT in EUC-JP, written for what cannot be read.
constexpr char EucReplacement[] = "\xA1\xA6";

// The character set an ISO-2022-JP line has designated.
enum JisSet { JisAscii, JisKana, JisKanji, JisKanji0212 };

bool inRange(unsigned char b, unsigned lo, unsigned hi) {
    return b >= lo && b <= hi;
}

} // namespace

// Turns an ISO-2022-JP line into EUC-JP, starting in ASCII. Reads the designations ESC ( B,
// ESC ( J (taken as ASCII), ESC ( I, ESC $ @, ESC $ B, ESC $ ( D, the shifts SO/SI and 8-bit
// kana. Controls and spaces pass in every set; an unknown escape passes through as text.
// Returns the number of spots written as U+30FB.
int jisToEuc(const unsigned char* p, size_t n, std::string& out) {
    int bad = 0;
    JisSet set = JisAscii;
    bool shiftOut = false;
    out.clear();
    out.reserve(n + 8);
    for (size_t i = 0; i < n; i++) {
        unsigned char b = p[i];
        if (b == 0x1B) {
            size_t rest = n - i - 1;
            const unsigned char* q = p + i + 1;
            size_t len = 0;
            if (rest >= 2 && q[0] == '(' && (q[1] == 'B' || q[1] == 'J'))
                set = JisAscii, len = 2;
            else if (rest >= 2 && q[0] == '(' && q[1] == 'I')
                set = JisKana, len = 2;
            else if (rest >= 2 && q[0] == '$' && (q[1] == '@' || q[1] == 'B'))
                set = JisKanji, len = 2;
            else if (rest >= 3 && q[0] == '$' && q[1] == '(' && q[2] == 'D')
                set = JisKanji0212, len = 3;
            else if (rest >= 3 && q[0] == '$' && q[1] == '(' && (q[2] == '@' || q[2] == 'B'))
                set = JisKanji, len = 3;
            if (len) {
                i += len;
                continue;
            }
            out += char(b);
            continue;
        }
        if (b == 0x0E || b == 0x0F) {
            shiftOut = b == 0x0E;
            continue;
        }
        if (inRange(b, 0xA1, 0xDF)) { // 8-bit half-width katakana
            out += '\x8E';
            out += char(b);
            continue;
        }
        if (b >= 0x80) {
            out += EucReplacement;
            bad++;
            continue;
        }
        if (b < 0x21 || b == 0x7F) {
            out += char(b);
            continue;
        }
        if (shiftOut || set == JisKana) {
            if (b <= 0x5F) {
                out += '\x8E';
                out += char(b | 0x80);
            } else {
                out += EucReplacement;
                bad++;
            }
            continue;
        }
        if (set == JisAscii) {
            out += char(b);
            continue;
        }
        if (i + 1 < n && inRange(p[i + 1], 0x21, 0x7E)) {
            if (set == JisKanji0212) out += '\x8F';
            out += char(b | 0x80);
            out += char(p[i + 1] | 0x80);
            i++;
        } else {
            out += EucReplacement;
            bad++;
        }
    }
    return bad;
}

// Turns an EUC-JP line (as iconv writes it) into ISO-2022-JP: kana as ESC ( I, JIS X 0208 as
// ESC $ B, JIS X 0212 as ESC $ ( D, and the line always ends in ASCII.
void eucToJis(const unsigned char* p, size_t n, std::string& out) {
    JisSet set = JisAscii;
    out.clear();
    out.reserve(n + n / 2 + 8);
    auto select = [&](JisSet want, const char* esc) {
        if (set != want) out += esc, set = want;
    };
    for (size_t i = 0; i < n; i++) {
        unsigned char b = p[i];
        if (b < 0x80) {
            select(JisAscii, "\x1B(B");
            out += char(b);
        } else if (b == 0x8E && i + 1 < n) {
            select(JisKana, "\x1B(I");
            out += char(p[++i] & 0x7F);
        } else if (b == 0x8F && i + 2 < n) {
            select(JisKanji0212, "\x1B$(D");
            out += char(p[i + 1] & 0x7F);
            out += char(p[i + 2] & 0x7F);
            i += 2;
        } else if (i + 1 < n) {
            select(JisKanji, "\x1B$B");
            out += char(b & 0x7F);
            out += char(p[++i] & 0x7F);
        } else {
            select(JisAscii, "\x1B(B");
            out += '?';
        }
    }
    select(JisAscii, "\x1B(B");
}

} // namespace plat
