// What the Shift_JIS (932) and EUC-JP (20932) readers do with bytes the converter cannot read:
// how many bytes make up the bad character, and the code point the code page's own table has
// for it where iconv lacks one. The iconv reader and the table reader both follow these rules,
// so the two give the same text for the same bytes.
#pragma once

#include <cstddef>
#include <cstdint>

#include "unicode/utf8.h"

namespace plat {

// An undecodable spot of a code-page line.
struct BadInput {
    size_t bytes;       // the bad character's bytes: a whole plausible pair or triple, else 1
    uint32_t codePoint; // what it stands for, 0 for the replacement character
};

namespace detail {
inline bool byteIn(unsigned char b, unsigned lo, unsigned hi) {
    return b >= lo && b <= hi;
}
} // namespace detail

// The bad spot at p (n bytes left) of a Shift_JIS line.
inline BadInput badSjis(const unsigned char* p, size_t n) {
    using detail::byteIn;
    unsigned char b = p[0];
    // Single bytes the Microsoft table maps although iconv rejects them.
    if (b == 0x80) return {1, 0x80};
    if (b == 0xA0) return {1, 0xF8F0};
    if (b >= 0xFD) return {1, 0xF8F1 + (b - 0xFDu)};
    bool lead = byteIn(b, 0x81, 0x9F) || byteIn(b, 0xE0, 0xFC);
    if (lead && n >= 2 && (byteIn(p[1], 0x40, 0x7E) || byteIn(p[1], 0x80, 0xFC))) return {2, 0};
    return {1, 0};
}

// The bad spot at p (n bytes left) of an EUC-JP line.
inline BadInput badEuc(const unsigned char* p, size_t n) {
    using detail::byteIn;
    unsigned char b = p[0];
    if (n >= 2 && byteIn(b, 0xF5, 0xFE) && byteIn(p[1], 0xA1, 0xFE)) // user-defined rows
        return {2, 0xE000 + (b - 0xF5u) * 94 + (p[1] - 0xA1u)};
    if (b == 0x8F && n >= 3 && byteIn(p[1], 0xA1, 0xFE) && byteIn(p[2], 0xA1, 0xFE)) return {3, 0};
    if ((b == 0x8E || byteIn(b, 0xA1, 0xFE)) && n >= 2 && byteIn(p[1], 0xA1, 0xFE)) return {2, 0};
    return {1, 0};
}

// Bytes the code page has for a code point its iconv converter cannot write: the count written
// to d (at most 3), 0 for none. These are the Microsoft singles of 932 and the user-defined
// rows of 20932, and the characters each code page has in the other form than its own: 932
// reads them as Microsoft's forms (U+2225 for U+2016, ...) and 20932 as JIS's, and both
// forms are written as the one code, so that converting a file between the two keeps them.
inline size_t extraEncoding(bool shiftJis, uint32_t c, char* d) {
    if (shiftJis) {
        if (c == 0x80) return *d = '\x80', 1;
        if (c == 0xF8F0) return *d = '\xA0', 1;
        if (c >= 0xF8F1 && c <= 0xF8F3) return *d = char(0xFD + (c - 0xF8F1)), 1;
        if (c == 0xA6) return d[0] = '\xFA', d[1] = '\x55', 2; // the broken bar, 932's U+FFE4
        return 0;
    }
    // Microsoft's forms of JIS X 0208 row 1 and 2 characters (the tilde U+FF5E has a code
    // of its own in JIS X 0212) and of the JIS X 0212 broken bar.
    static const struct {
        uint16_t microsoft;
        char euc[4];
    } forms[] = {{0x2225, "\xA1\xC2"}, {0xFF0D, "\xA1\xDD"}, {0xFFE0, "\xA1\xF1"},
                 {0xFFE1, "\xA1\xF2"}, {0xFFE2, "\xA2\xCC"}, {0xFFE4, "\x8F\xA2\xC3"}};
    for (const auto& f : forms) {
        if (f.microsoft != c) continue;
        size_t n = f.euc[2] ? 3 : 2;
        for (size_t k = 0; k < n; k++) d[k] = f.euc[k];
        return n;
    }
    if (c < 0xE000 || c > 0xE3AB) return 0;
    d[0] = char(0xF5 + (c - 0xE000) / 94);
    d[1] = char(0xA1 + (c - 0xE000) % 94);
    return 2;
}

// Length of the UTF-8 sequence at p (n bytes left) when it is a plausible one (a lead byte
// C2-F4 followed by all its continuation bytes), else 1: how much an unwritable character
// covers. *cp receives its code point (0 when implausible).
inline size_t plausibleUtf8(const unsigned char* p, size_t n, uint32_t* cp) {
    *cp = 0;
    unsigned char b = p[0];
    if (b < 0xC2 || b > 0xF4) return 1;
    Utf8Char c = decodeUtf8(reinterpret_cast<const char*>(p), Bytes(int(n < 4 ? n : 4)));
    if (c.length != utf8LeadLength(b)) return 1;
    *cp = uint32_t(c.code);
    return size_t(c.length.n);
}

} // namespace plat
