// Character metrics: clusters, display widths, column/byte conversions and word boundaries of
// UTF-8 text. Everything works on zero-terminated text and never reads past the terminator,
// also when the text ends inside a character. The width classes come from the generated
// tables (text/width_tables.h); the emoji set for ambiguous mode 2 and the characters that
// terminals draw with no width of their own are kept here as ranges.
#include "text/metrics.h"

#include "config/settings.h"
#include "text/lines.h"
#include "text/width_tables.h"

#include <array>
#include <cctype>
#include <cstring>

// ---- Packing and small tests -----------------------------------------------------------------

int leadLength(unsigned char b) {
    return b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
}

using Bytes = const unsigned char*;

static Bytes bytes(const char* p) {
    return reinterpret_cast<Bytes>(p);
}

// leadLength, cut short where the text ends inside the character or a byte that cannot
// continue it follows (a broken lead byte then stands alone and swallows nothing). The NUL and
// raw-C0 marks of the line store (C0 80, C0 C0) are characters of two bytes.
static int charBytes(Bytes p) {
    if (p[0] == 0xC0 && (p[1] == 0x80 || p[1] == 0xC0)) return 2;
    int n = leadLength(p[0]);
    for (int i = 1; i < n; i++)
        if ((p[i] & 0xC0) != 0x80) return i;
    return n;
}

uint32_t packChar(const char* p) {
    Bytes b = bytes(p);
    int n = charBytes(b);
    uint32_t v = 0;
    for (int i = 0; i < n; i++)
        v = (v << 8) | b[i];
    return v;
}

// The packed value of a code point's UTF-8 form, for comparing packed characters to ranges.
static constexpr uint32_t packed(char32_t c) {
    if (c < 0x80) return c;
    if (c < 0x800) return (0xC0 | c >> 6) << 8 | (0x80 | (c & 0x3F));
    if (c < 0x10000)
        return (0xE0 | c >> 12) << 16 | (0x80 | (c >> 6 & 0x3F)) << 8 | (0x80 | (c & 0x3F));
    return (0xF0 | c >> 18) << 24 | (0x80 | (c >> 12 & 0x3F)) << 16 |
           (0x80 | (c >> 6 & 0x3F)) << 8 | (0x80 | (c & 0x3F));
}

// The code point of a packed character, decoded by its lead byte as UTF-8 would be.
static char32_t unpack(uint32_t v) {
    if (v < 0x10000) return (v >> 8 & 0x1F) << 6 | (v & 0x3F);
    if (v < 0x1000000) return (v >> 16 & 0x0F) << 12 | (v >> 8 & 0x3F) << 6 | (v & 0x3F);
    return (v >> 24 & 0x07) << 18 | (v >> 16 & 0x3F) << 12 | (v >> 8 & 0x3F) << 6 | (v & 0x3F);
}

// E3 82 99 / E3 82 9A: the combining voiced and semi-voiced sound marks U+3099, U+309A.
static bool isSoundMark(Bytes p) {
    return p[0] == 0xE3 && p[1] == 0x82 && (p[2] == 0x99 || p[2] == 0x9A);
}
static bool nfdMark(Bytes p) {
    return settings.NFD && isSoundMark(p);
}

// EF B8 80-8F: a variation selector U+FE00-U+FE0F.
static bool isVariationSelector(Bytes p) {
    return p[0] == 0xEF && p[1] == 0xB8 && p[2] >= 0x80 && p[2] <= 0x8F;
}

// F3 A0 84-87 xx: a supplementary variation selector U+E0100-U+E01FF.
static bool isSupplementarySelector(Bytes p) {
    return p[0] == 0xF3 && p[1] == 0xA0 && p[2] >= 0x84 && p[2] <= 0x87 && p[3] >= 0x80;
}

// EF BD A1-BF, EF BE 80-9F: half-width katakana U+FF61-U+FF9F, one column each.
static bool isHalfWidthKana(Bytes p) {
    return p[0] == 0xEF && ((p[1] == 0xBD && p[2] >= 0xA1 && p[2] <= 0xBF) ||
                            (p[1] == 0xBE && p[2] >= 0x80 && p[2] <= 0x9F));
}

// ---- Width classes ---------------------------------------------------------------------------

// The emoji set: code points that ambiguous mode 2 draws two columns wide whatever their class.
struct CodeRange {
    char32_t first, last;
};
static constexpr CodeRange emojiRanges[] = {
    {0x200D, 0x200D}, {0x203C, 0x203C}, {0x2049, 0x2049}, {0x20E3, 0x20E3}, {0x2122, 0x2122},
    {0x2139, 0x2139}, {0x2194, 0x2199}, {0x21A9, 0x21AA}, {0x231A, 0x231B}, {0x2328, 0x2328},
    {0x2388, 0x2388}, {0x23CF, 0x23CF}, {0x23E9, 0x23F3}, {0x23F8, 0x23FA}, {0x24C2, 0x24C2},
    {0x25AA, 0x25AB}, {0x25B6, 0x25B6}, {0x25C0, 0x25C0}, {0x25FB, 0x25FE}, {0x2600, 0x2605},
    {0x2607, 0x2612}, {0x2614, 0x2685}, {0x2690, 0x2705}, {0x2708, 0x2712}, {0x2714, 0x2714},
    {0x2716, 0x2716}, {0x271D, 0x271D}, {0x2721, 0x2721}, {0x2728, 0x2728}, {0x2733, 0x2734},
    {0x2744, 0x2744}, {0x2747, 0x2747}, {0x274C, 0x274C}, {0x274E, 0x274E}, {0x2753, 0x2755},
    {0x2757, 0x2757}, {0x2763, 0x2767}, {0x2795, 0x2797}, {0x27A1, 0x27A1}, {0x27B0, 0x27B0},
    {0x27BF, 0x27BF}, {0x2934, 0x2935}, {0x2B05, 0x2B07}, {0x2B1B, 0x2B1C}, {0x2B50, 0x2B50},
    {0x2B55, 0x2B55}, {0x3030, 0x3030}, {0x303D, 0x303D}, {0x3297, 0x3297}, {0x3299, 0x3299},
};
static constexpr char32_t EmojiFirst = 0x2000, EmojiLast = 0x329F;
static constexpr int EmojiWords = (EmojiLast - EmojiFirst + 1 + 31) / 32;

static constexpr std::array<uint32_t, EmojiWords> emojiBits = [] {
    std::array<uint32_t, EmojiWords> bits{};
    for (const CodeRange& r : emojiRanges)
        for (char32_t c = r.first; c <= r.last; c++)
            bits[(c - EmojiFirst) / 32] |= uint32_t(1) << ((c - EmojiFirst) % 32);
    return bits;
}();

// Code points that terminals give no width of their own and draw on top of the cell before
// them: combining marks, joiners, direction and other invisible format characters, variation
// selectors. Inside a cluster (a mark or selector behind its base) they add nothing; standing
// alone they are drawn as a visible stand-in instead (clusterStandIn).
static constexpr CodeRange zeroWidthRanges[] = {
    {0x0300, 0x036F}, {0x0483, 0x0489},   {0x1AB0, 0x1AFF},   {0x1DC0, 0x1DFF},
    {0x200B, 0x200F}, {0x202A, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0x20D0, 0x20FF}, {0x3099, 0x309A},   {0xFE00, 0xFE0F},   {0xFE20, 0xFE2F},
    {0xFEFF, 0xFEFF}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F}, {0xE0100, 0xE01EF},
};

static bool isZeroWidth(char32_t c) {
    for (const CodeRange& r : zeroWidthRanges)
        if (c >= r.first && c <= r.last) return true;
    return false;
}

bool inEmojiSet(char32_t c) {
    if (c < EmojiFirst || c > EmojiLast) return false;
    return emojiBits[(c - EmojiFirst) / 32] >> ((c - EmojiFirst) % 32) & 1;
}

char widthClass(char32_t c) {
    if (c < WidthLowFirst) return WidthNeutral;
    if (c <= WidthLowLast) return widthClassLow[c - WidthLowFirst];
    if (c < WidthHighFirst) return WidthNeutral;
    if (c <= WidthHighLast) return widthClassHigh[c - WidthHighFirst];
    if ((c >= 0xE000 && c <= 0xF8FF) || (c >= 0xF0000 && c <= 0xFFFFD) ||
        (c >= 0x100000 && c <= 0x10FFFD))
        return WidthAmbiguous;
    return WidthNone;
}

static int ambiguousMode() {
    return settings.widthMode & 0xFF;
}
static bool narrowBoxDrawing() {
    return (settings.widthMode & 0x100) != 0;
}

int isNarrow(uint32_t v) {
    if (v < 0x100) return 1;
    char32_t c = unpack(v);
    if (c < 0x80) return 1;
    int mode = ambiguousMode();
    // The copyright and registered signs are emoji too, though they sit in the low table.
    if (mode == 2 && (c == 0xA9 || c == 0xAE)) return 0;
    if (narrowBoxDrawing() && c >= 0x2500 && c <= 0x257F) return 1;
    if (mode == 2 && inEmojiSet(c)) return 0;
    switch (widthClass(c)) {
    case WidthNeutral:
    case WidthHalf:
        return 1;
    case WidthAmbiguous:
        return mode == 0;
    default:
        return 0;
    }
}

// ---- Clusters and widths ---------------------------------------------------------------------

int clusterLength(const char* text) {
    Bytes p = bytes(text);
    unsigned char b0 = p[0];
    if (!b0) return 0;
    if (b0 < 0xC0) return 1;
    int n = charBytes(p);
    if (b0 < 0xE0) {
        if (n < 2) return n;
        return isVariationSelector(p + 2) ? 5 : 2;
    }
    if (b0 < 0xF0) {
        if (n < 3) return n;
        // A mark or selector standing at the start forms a cluster of its own.
        if (nfdMark(p) || isVariationSelector(p)) return 3;
        if (nfdMark(p + 3)) return 6;
        if (p[3] == 0xEF) return isVariationSelector(p + 3) ? 6 : 3;
        if (isSupplementarySelector(p + 3)) return 7;
        return 3;
    }
    return n;
}

int metricsTabStop() {
    int ts = settings.TabStop;
    if (curSlot >= 0 && curSlot < SlotCount && slots[curSlot].fileName[0])
        ts = slots[curSlot].tabStop;
    // A tab stop below 1 would divide by zero; treat it as the usual 8.
    return ts >= 1 ? ts : 8;
}

const char* clusterStandIn(const char* text) {
    Bytes p = bytes(text);
    if (p[0] < 0xC0) return nullptr;
    if (p[0] == 0xC0 && p[1] == 0x80) return "^@";
    if (p[0] == 0xC0 && p[1] == 0xC0) return "??"; // a raw C0 byte of the file
    int n = charBytes(p);
    if (n < leadLength(p[0])) return "?";                   // a broken character
    if (n == 2 && p[0] == 0xC2 && p[1] <= 0x9F) return "?"; // a C1 control
    char32_t c = unpack(packChar(text));
    if (!isZeroWidth(c)) return nullptr;
    // A lone sound mark shows as its spacing form, which is what it means standing alone.
    if (c == 0x3099) return "\xE3\x82\x9B";
    if (c == 0x309A) return "\xE3\x82\x9C";
    return "?";
}

// Columns of a stand-in: ASCII, or one of the two wide spacing sound marks.
static int standInWidth(const char* standIn) {
    int n = int(strlen(standIn));
    return n == 3 ? 2 : n;
}

int clusterWidth(const char* text, int column) {
    Bytes p = bytes(text);
    unsigned char b = p[0];
    if (!b) return 0;
    if (b == '\t' && column >= 0) {
        int ts = metricsTabStop();
        return ts - column % ts;
    }
    // A control character is shown as a caret and a letter.
    if (b < 0x80) return std::iscntrl(b) ? 2 : 1;
    if (b < 0xC0) return 1; // a stray continuation byte, shown as "?"
    if (const char* standIn = clusterStandIn(text)) return standInWidth(standIn);
    if (isHalfWidthKana(p)) return 1;
    // Only the first character counts: a mark or selector absorbed into the cluster is drawn
    // on top of it, as terminals do.
    return isNarrow(packChar(text)) ? 1 : 2;
}

int textWidth(const char* s) {
    int width = 0;
    while (*s) {
        width += clusterWidth(s, -1);
        s += clusterLength(s);
    }
    return width;
}

int snapColumn(int col, const char* s) {
    if (col <= 0) return 0;
    int at = 0;
    while (*s) {
        int end = at + clusterWidth(s, at);
        if (end == col) return col;
        if (end > col) return at;
        at = end;
        s += clusterLength(s);
    }
    return at;
}

int byteAtColumn(int col, const char* s) {
    int at = 0, pos = 0;
    while (at < col && s[pos]) {
        at += clusterWidth(s + pos, at);
        pos += clusterLength(s + pos);
    }
    return pos;
}

int fitText(char* dst, const char* src, int maxBytes, int maxCols, int pad) {
    int usedBytes = 0, usedCols = 0;
    while (*src) {
        int n = clusterLength(src);
        int w = clusterWidth(src, -1);
        if (n > maxBytes - usedBytes || w > maxCols - usedCols) break;
        std::memcpy(dst + usedBytes, src, size_t(n));
        usedBytes += n;
        usedCols += w;
        src += n;
    }
    if (pad)
        while (usedBytes < maxBytes && usedCols < maxCols) {
            dst[usedBytes++] = ' ';
            usedCols++;
        }
    dst[usedBytes] = 0;
    return usedCols;
}

int copyColumns(char* dst, const char* src, int cols) {
    int out = 0, copied = 0;
    while (cols > 0 && *src) {
        int n = clusterLength(src);
        int w = clusterWidth(src, -1);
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
    if (std::isspace(b) || (std::iscntrl(b) && b < 0x7F)) return 1;
    if (std::isalnum(b) || b == '_') return 8;
    return 2;
}

int multibyteClass(uint32_t v) {
    struct Span {
        uint32_t first, last;
        int cls;
    };
    static constexpr Span spans[] = {
        {packed(0x3041), packed(0x3096), 16},  {packed(0x30A1), packed(0x30FC), 32},
        {packed(0xFF10), packed(0xFF19), 128}, {packed(0xFF21), packed(0xFF3A), 128},
        {packed(0xFF41), packed(0xFF5A), 128}, {packed(0x2E80), packed(0x2FD5), 256},
        {packed(0x3400), packed(0x9FEA), 256}, {packed(0xF900), packed(0xFAD9), 256},
    };
    for (const Span& s : spans)
        if (v >= s.first && v <= s.last) return s.cls;
    return 64;
}

static int classAt(const char* s, int pos) {
    return multibyteClass(packChar(s + pos));
}

int nextWordStart(const char* s, int pos, int skip) {
    int len = int(std::strlen(s));
    if (pos >= len) return len < pos ? len : pos;
    if (pos < 0) pos = 0;
    Bytes p = bytes(s);
    if (p[pos] >= 0x80) {
        int m = classAt(s, pos);
        pos += charBytes(p + pos);
        while (p[pos] >= 0x80 && (classAt(s, pos) & m))
            pos += charBytes(p + pos);
    } else {
        int a = asciiClass(p[pos]);
        pos++;
        while (p[pos] && p[pos] < 0x80 && asciiClass(p[pos]) == a)
            pos++;
    }
    if (skip && pos != 0 && p[pos] && p[pos] < 0x80) {
        int c = asciiClass(p[pos]);
        if (c == 1 || c == 2)
            while (p[pos] && p[pos] < 0x80 && asciiClass(p[pos]) == c)
                pos++;
    }
    return pos;
}

// The start of the character before pos (over continuation bytes, never below 0).
static int stepBack(Bytes p, int pos) {
    if (pos > 0) pos--;
    while (pos > 0 && (p[pos] & 0xC0) == 0x80)
        pos--;
    return pos;
}

int prevWordStart(const char* s, int pos, int skip) {
    if (pos <= 0) return 0;
    int len = int(std::strlen(s));
    if (pos > len) return len;
    Bytes p = bytes(s);
    pos = stepBack(p, pos);
    int c = asciiClass(p[pos]);
    // Cross a run of blanks and punctuation.
    while (pos > 0 && p[pos] < 0x80 && (c == 1 || c == 2)) {
        pos = stepBack(p, pos);
        c = asciiClass(p[pos]);
    }
    if (pos == 0) return 0;
    if (p[pos] >= 0x80) {
        int m = classAt(s, pos);
        for (;;) {
            if (pos == 0) return 0;
            int q = stepBack(p, pos);
            if (p[q] < 0x80 || !(classAt(s, q) & m)) return pos;
            pos = q;
        }
    }
    for (;;) {
        if (pos == 0) return 0;
        int q = stepBack(p, pos);
        if (p[q] >= 0x80) return pos;
        if (asciiClass(p[q]) != c) return skip ? pos : q;
        pos = q;
    }
}
