// Character metrics: column/byte conversions and word boundaries of UTF-8 text, built on the
// clusters and widths of unicode/width.h. Everything works on zero-terminated text and never
// reads past the terminator, also when the text ends inside a character.
#include "text/metrics.h"

#include "unicode/utf8.h"

#include <cctype>
#include <cstring>

// ---- Columns and bytes -----------------------------------------------------------------------

Columns textWidth(const char* s, const WidthRules& rules) {
    // The width of each cluster is taken with Columns(-1) as its column, as fitText and
    // copyColumns do; snapColumn and byteAtColumn pass the running column instead.
    Columns width;
    while (*s) {
        width += clusterWidth(s, Columns(-1), rules);
        s += clusterLength(s, rules).n;
    }
    return width;
}

// A col that falls on a cluster's end comes back unchanged; one inside a wide cluster falls back
// to its start. With "a" then a 2-column cluster, col 2 gives 1 and col 3 gives 3. A col past the
// text gives the text's width.
Columns snapColumn(Columns col, const char* s, const WidthRules& rules) {
    if (col.n <= 0) return Columns(0);
    Columns at;
    while (*s) {
        Columns end = at + clusterWidth(s, at, rules);
        if (end == col) return col;
        if (end > col) return at;
        at = end;
        s += clusterLength(s, rules).n;
    }
    return at;
}

Bytes byteAtColumn(Columns col, const char* s, const WidthRules& rules) {
    Columns at;
    int pos = 0;
    // The walk stops at the first cluster that reaches col, so a col inside a wide cluster gives
    // the byte after it. With "a" then a 3-byte, 2-column cluster, col 2 gives byte 4. Past the
    // text it gives strlen.
    while (at < col && s[pos]) {
        at += clusterWidth(s + pos, at, rules);
        pos += clusterLength(s + pos, rules).n;
    }
    return Bytes(pos);
}

Columns fitText(char* dst, const char* src, Bytes maxBytes, Columns maxCols, bool pad,
                const WidthRules& rules) {
    int usedBytes = 0;
    Columns usedCols;
    while (*src) {
        int n = clusterLength(src, rules).n;
        Columns w = clusterWidth(src, Columns(-1), rules);
        // Copying stops at the first cluster that breaks either limit; smaller clusters after it
        // are not tried. dst needs maxBytes + 1 bytes for the terminator.
        if (n > maxBytes.n - usedBytes || w > maxCols - usedCols) break;
        std::memcpy(dst + usedBytes, src, size_t(n));
        usedBytes += n;
        usedCols += w;
        src += n;
    }
    if (pad)
        while (usedBytes < maxBytes.n && usedCols < maxCols) {
            dst[usedBytes++] = ' ';
            usedCols += Columns(1);
        }
    dst[usedBytes] = 0;
    return usedCols;
}

Columns copyColumns(char* dst, const char* src, Columns cols, const WidthRules& rules) {
    int out = 0;
    Columns copied;
    // Only a cluster that starts with columns left is copied, so the last one may overshoot. With
    // cols 3 and 2-column clusters, two are copied and 4 is returned. dst has no size limit here.
    while (cols.n > 0 && *src) {
        int n = clusterLength(src, rules).n;
        Columns w = clusterWidth(src, Columns(-1), rules);
        std::memcpy(dst + out, src, size_t(n));
        out += n;
        src += n;
        cols -= w;
        copied += w;
    }
    dst[out] = 0;
    return copied;
}

// ---- Word classes and boundaries -------------------------------------------------------------

int asciiClass(unsigned char b) {
    if (!b) return 0;
    // Bytes of multibyte characters are never letters or blanks, whatever a single-byte
    // locale might say about them.
    if (b >= 0x80) return 2;
    // Controls count as blanks, but DEL (0x7F) falls through to class 2.
    if (std::isspace(b) || (std::iscntrl(b) && b < 0x7F)) return 1;
    if (std::isalnum(b) || b == '_') return 8;
    return 2;
}

int multibyteClass(uint32_t v) {
    struct Span {
        uint32_t first, last;
        int cls;
    };
    // Packed values keep the order of code points, so each range compares directly with packChar's
    // result. Each class is a single bit, so callers can test runs with &.
    static constexpr Span spans[] = {
        {packCodePoint(0x3041), packCodePoint(0x3096), 16},
        {packCodePoint(0x30A1), packCodePoint(0x30FC), 32},
        {packCodePoint(0xFF10), packCodePoint(0xFF19), 128},
        {packCodePoint(0xFF21), packCodePoint(0xFF3A), 128},
        {packCodePoint(0xFF41), packCodePoint(0xFF5A), 128},
        {packCodePoint(0x2E80), packCodePoint(0x2FD5), 256},
        {packCodePoint(0x3400), packCodePoint(0x9FEA), 256},
        {packCodePoint(0xF900), packCodePoint(0xFAD9), 256},
    };
    // The ranges do not overlap, so the first match is the only one.
    for (const Span& s : spans)
        if (v >= s.first && v <= s.last) return s.cls;
    return 64;
}

using Raw = const unsigned char*;

static Raw bytes(const char* p) {
    return reinterpret_cast<Raw>(p);
}

static int charBytes(const char* s, int pos) {
    return charLength(s + pos).n;
}

static int classAt(const char* s, int pos) {
    return multibyteClass(packChar(s + pos));
}

Bytes nextWordStart(const char* s, Bytes from, bool skip) {
    int pos = from.n;
    int len = int(std::strlen(s));
    // An offset at or past the end clamps to the text's length.
    if (pos >= len) return Bytes(len < pos ? len : pos);
    if (pos < 0) pos = 0;
    Raw p = bytes(s);
    if (p[pos] >= 0x80) {
        int m = classAt(s, pos);
        pos += charBytes(s, pos);
        // A multibyte run goes on while the class shares a bit with the first; an ASCII byte ends
        // it.
        while (p[pos] >= 0x80 && (classAt(s, pos) & m))
            pos += charBytes(s, pos);
    } else {
        int a = asciiClass(p[pos]);
        pos++;
        // An ASCII run ends at a class change or at any multibyte byte. For "foo  bar" from 0 it
        // stops at 3.
        while (p[pos] && p[pos] < 0x80 && asciiClass(p[pos]) == a)
            pos++;
    }
    // Only blanks (1) or punctuation (2) are crossed, so "foo  bar" with skip gives 5.
    if (skip && pos != 0 && p[pos] && p[pos] < 0x80) {
        int c = asciiClass(p[pos]);
        if (c == 1 || c == 2)
            while (p[pos] && p[pos] < 0x80 && asciiClass(p[pos]) == c)
                pos++;
    }
    return Bytes(pos);
}

// The start of the character before pos (never below 0).
static int stepBack(const char* s, int pos) {
    return prevCharStart(s, Bytes(pos)).n;
}

Bytes prevWordStart(const char* s, Bytes from, bool skip) {
    int pos = from.n;
    if (pos <= 0) return Bytes(0);
    int len = int(std::strlen(s));
    if (pos > len) return Bytes(len);
    Raw p = bytes(s);
    pos = stepBack(s, pos);
    int c = asciiClass(p[pos]);
    // Cross a run of blanks and punctuation.
    while (pos > 0 && p[pos] < 0x80 && (c == 1 || c == 2)) {
        pos = stepBack(s, pos);
        c = asciiClass(p[pos]);
    }
    if (pos == 0) return Bytes(0);
    if (p[pos] >= 0x80) {
        int m = classAt(s, pos);
        for (;;) {
            if (pos == 0) return Bytes(0);
            int q = stepBack(s, pos);
            // The run extends back while the earlier character is multibyte and shares a class
            // bit.
            if (p[q] < 0x80 || !(classAt(s, q) & m)) return Bytes(pos);
            pos = q;
        }
    }
    for (;;) {
        if (pos == 0) return Bytes(0);
        int q = stepBack(s, pos);
        // A multibyte character before an ASCII run ends the word.
        if (p[q] >= 0x80) return Bytes(pos);
        if (asciiClass(p[q]) != c) return Bytes(skip ? pos : q);
        pos = q;
    }
}
