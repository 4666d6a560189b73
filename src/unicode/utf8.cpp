// The UTF-8 decoder and the character walk. The strict rules are those of the Unicode
// standard's table of well-formed byte sequences: the second byte's range depends on the lead
// (E0 A0-BF, ED 80-9F, F0 90-BF, F4 80-8F), which rules out overlong forms, surrogates and
// values above U+10FFFF.
#include "unicode/utf8.h"

#include <cstring>

static const unsigned char* bytesOf(const char* p) {
    return reinterpret_cast<const unsigned char*>(p);
}

// Whether c may stand at position index (1-3) of a character led by lead, by the strict rules.
static bool strictContinues(unsigned char lead, int index, unsigned char c) {
    unsigned char lo = 0x80, hi = 0xBF;
    if (index == 1) {
        if (lead == 0xE0) lo = 0xA0;
        if (lead == 0xED) hi = 0x9F;
        if (lead == 0xF0) lo = 0x90;
        if (lead == 0xF4) hi = 0x8F;
    }
    return c >= lo && c <= hi;
}

Utf8Char decodeUtf8(const char* text, Bytes available) {
    Utf8Char ch;
    const unsigned char* p = bytesOf(text);
    int n = available.n;
    if (n <= 0) return ch;
    unsigned char b = p[0];
    if (b < 0x80) {
        ch.code = b;
        ch.length = ch.wellFormed = Bytes(1);
        ch.valid = true;
        return ch;
    }
    int want = utf8LeadLength(b).n;
    if (want == 1) {
        // A stray continuation byte stands alone.
        ch.code = b;
        ch.length = ch.wellFormed = Bytes(1);
        return ch;
    }
    char32_t code = b & (0x7F >> want);
    int loose = 1;
    while (loose < want && loose < n && isContinuationByte(p[loose])) {
        code = code << 6 | (p[loose] & 0x3F);
        loose++;
    }
    ch.code = code;
    ch.length = Bytes(loose);
    int strict = 1;
    if (b >= 0xC2 && b <= 0xF4) {
        while (strict < want && strict < n && strictContinues(b, strict, p[strict]))
            strict++;
        ch.valid = strict == want;
        ch.cut = !ch.valid && strict == n;
    }
    ch.wellFormed = Bytes(strict);
    return ch;
}

Utf8Char decodeUtf8(const char* text) {
    // The terminating NUL is no continuation byte, so at most the next 4 bytes are looked at
    // and the decoder stops at the NUL.
    return decodeUtf8(text, Bytes(int(strnlen(text, 4))));
}

void appendUtf8(std::string& out, char32_t c) {
    char b[4];
    out.append(b, size_t(encodeUtf8(c, b).n));
}

uint32_t packChar(const char* text) {
    Utf8Char ch = decodeUtf8(text);
    const unsigned char* p = bytesOf(text);
    uint32_t v = 0;
    for (int i = 0; i < ch.length.n; i++)
        v = v << 8 | p[i];
    return v;
}

Bytes nextCharStart(const char* text, Bytes len, Bytes pos) {
    if (pos >= len) return pos + Bytes(1);
    const unsigned char* p = bytesOf(text);
    int at = pos.n + 1;
    while (at < len.n && isContinuationByte(p[at]))
        at++;
    return Bytes(at);
}

Bytes charStartAt(const char* text, Bytes pos) {
    const unsigned char* p = bytesOf(text);
    int at = pos.n;
    while (at > 0 && isContinuationByte(p[at]))
        at--;
    return Bytes(at);
}

Bytes prevCharStart(const char* text, Bytes pos) {
    if (pos.n <= 0) return Bytes(0);
    return charStartAt(text, pos - Bytes(1));
}

Bytes charStartFrom(const char* text, Bytes len, Bytes pos) {
    const unsigned char* p = bytesOf(text);
    int at = pos.n;
    while (at < len.n && isContinuationByte(p[at]))
        at++;
    return Bytes(at);
}

Bytes wholeCharsWithin(const char* text, Bytes max) {
    int len = int(strnlen(text, size_t(max.n) + 1));
    if (len <= max.n) return Bytes(len);
    // The text is longer than max, so a character that ends within max lies inside it.
    int used = 0;
    while (used < max.n) {
        int step = utf8LeadLength(static_cast<unsigned char>(text[used])).n;
        if (used + step > max.n) break;
        used += step;
    }
    return Bytes(used);
}
