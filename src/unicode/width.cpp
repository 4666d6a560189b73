// Clusters and display widths. The width classes come from the generated tables
// (unicode/width_tables.h); the emoji set for ambiguous mode 2 and the characters that
// terminals draw with no width of their own are kept here as ranges.
#include "unicode/width.h"

#include "unicode/utf8.h"
#include "unicode/width_tables.h"

#include <array>
#include <cctype>
#include <cstring>

// ---- Bytes and small tests -------------------------------------------------------------------

using Raw = const unsigned char*;

static Raw bytes(const char* p) {
    return reinterpret_cast<Raw>(p);
}

// The loose length of the character at p; the NUL and raw-byte marks of the line store
// (C0 80, C0 C0) are characters of two bytes.
static int charBytes(const char* p) {
    Raw b = bytes(p);
    if (b[0] == 0xC0 && (b[1] == 0x80 || b[1] == 0xC0)) return 2;
    return decodeUtf8(p).length.n;
}

// The code point of a packed character, decoded by its lead byte as UTF-8 would be.
static char32_t unpack(uint32_t v) {
    char b[4];
    int n = 0;
    for (int shift = 24; shift >= 0; shift -= 8)
        if (n || v >> shift & 0xFF || shift == 0) b[n++] = char(v >> shift & 0xFF);
    return decodeUtf8(b, Bytes(n)).code;
}

// E3 82 99 / E3 82 9A: the combining voiced and semi-voiced sound marks U+3099, U+309A.
static bool isSoundMark(Raw p) {
    return p[0] == 0xE3 && p[1] == 0x82 && (p[2] == 0x99 || p[2] == 0x9A);
}
static bool nfdMark(Raw p, const WidthRules& rules) {
    return rules.nfd && isSoundMark(p);
}

// EF B8 80-8F: a variation selector U+FE00-U+FE0F.
static bool isVariationSelector(Raw p) {
    return p[0] == 0xEF && p[1] == 0xB8 && p[2] >= 0x80 && p[2] <= 0x8F;
}

// F3 A0 84-87 xx: a supplementary variation selector U+E0100-U+E01FF.
static bool isSupplementarySelector(Raw p) {
    return p[0] == 0xF3 && p[1] == 0xA0 && p[2] >= 0x84 && p[2] <= 0x87 && p[3] >= 0x80;
}

// EF BD A1-BF, EF BE 80-9F: half-width katakana U+FF61-U+FF9F, one column each.
static bool isHalfWidthKana(Raw p) {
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

bool isZeroWidth(char32_t c) {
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
    // Terminals draw the narrow and ambiguous characters up here (U+FFFD, the half-width
    // forms, the mathematical letters) as the data says, not two columns wide.
    int lo = 0, hi = widthRangesAboveCount - 1;
    while (lo <= hi) {
        int mid = (lo + hi) / 2;
        const WidthRange& r = widthRangesAbove[mid];
        if (c < r.first)
            hi = mid - 1;
        else if (c > r.last)
            lo = mid + 1;
        else
            return r.letter;
    }
    return WidthNone;
}

bool isNarrow(uint32_t v, const WidthRules& rules) {
    if (v < 0x100) return true;
    char32_t c = unpack(v);
    if (c < 0x80) return true;
    int mode = rules.ambiguous;
    // The copyright and registered signs are emoji too, though they sit in the low table.
    if (mode == 2 && (c == 0xA9 || c == 0xAE)) return false;
    if (rules.narrowBoxDrawing && c >= 0x2500 && c <= 0x257F) return true;
    if (mode == 2 && inEmojiSet(c)) return false;
    switch (widthClass(c)) {
    case WidthNeutral:
    case WidthHalf:
        return true;
    case WidthAmbiguous:
        return mode == 0;
    default:
        return false;
    }
}

Bytes charLength(const char* text) {
    return Bytes(charBytes(text));
}

// ---- Clusters and widths ---------------------------------------------------------------------

Bytes clusterLength(const char* text, const WidthRules& rules) {
    Raw p = bytes(text);
    unsigned char b0 = p[0];
    if (!b0) return Bytes(0);
    if (b0 < 0xC0) return Bytes(1);
    int n = charBytes(text);
    if (b0 < 0xE0) {
        if (n < 2) return Bytes(n);
        return Bytes(isVariationSelector(p + 2) ? 5 : 2);
    }
    if (b0 < 0xF0) {
        if (n < 3) return Bytes(n);
        // A mark or selector standing at the start forms a cluster of its own.
        if (nfdMark(p, rules) || isVariationSelector(p)) return Bytes(3);
        if (nfdMark(p + 3, rules)) return Bytes(6);
        if (p[3] == 0xEF) return Bytes(isVariationSelector(p + 3) ? 6 : 3);
        if (isSupplementarySelector(p + 3)) return Bytes(7);
        return Bytes(3);
    }
    return Bytes(n);
}

const char* clusterStandIn(const char* text) {
    Raw p = bytes(text);
    if (p[0] < 0xC0) return nullptr;
    if (p[0] == 0xC0 && p[1] == 0x80) return "^@";
    if (p[0] == 0xC0 && p[1] == 0xC0) return "??"; // a raw byte of the file
    int n = charBytes(text);
    if (Bytes(n) < utf8LeadLength(p[0])) return "?";        // a broken character
    if (n == 2 && p[0] == 0xC2 && p[1] <= 0x9F) return "?"; // a C1 control
    // The line and paragraph separators U+2028, U+2029 are controls too: what a terminal
    // does with them differs from one to the next.
    if (n == 3 && p[0] == 0xE2 && p[1] == 0x80 && (p[2] == 0xA8 || p[2] == 0xA9)) return "?";
    char32_t c = decodeUtf8(text).code;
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

Columns clusterWidth(const char* text, Columns at, const WidthRules& rules) {
    Raw p = bytes(text);
    unsigned char b = p[0];
    if (!b) return Columns(0);
    if (b == '\t' && at.n >= 0) {
        // A tab stop below 1 would divide by zero; it counts as the usual 8.
        int ts = rules.tabStop >= 1 ? rules.tabStop : 8;
        return Columns(ts - at.n % ts);
    }
    // A control character is shown as a caret and a letter.
    if (b < 0x80) return Columns(std::iscntrl(b) ? 2 : 1);
    if (b < 0xC0) return Columns(1); // a stray continuation byte, shown as "?"
    if (const char* standIn = clusterStandIn(text)) return Columns(standInWidth(standIn));
    if (isHalfWidthKana(p)) return Columns(1);
    // Only the first character counts: a mark or selector absorbed into the cluster is drawn
    // on top of it, as terminals do.
    return Columns(isNarrow(packChar(text), rules) ? 1 : 2);
}
