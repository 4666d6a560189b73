// Width classes: the East Asian Width class of a code point as the character metrics use it.
// Two tables, generated at build time from data/EastAsianWidth-16.0.0.txt by tools/gen_widths,
// cover U+0080-U+04FF and U+2000-U+2BEF, and a list of ranges the narrow, half-width and
// ambiguous code points above them (U+FFFD, the half-width Hangul, the enclosed alphanumerics,
// the mathematical letters, ...); everything else follows fixed rules (widthClass).
// The emoji set, which ambiguous mode 2 draws wide, is a bit set over U+2000-U+329F.
#pragma once

#include <cstdint>

// Class letters: 'N' neutral or narrow (N, Na), 'A' ambiguous, 'W' wide or full-width (W, F),
// 'H' half-width, '-' no class (unassigned, or cut from the table on purpose).
constexpr char WidthNeutral = 'N';
constexpr char WidthAmbiguous = 'A';
constexpr char WidthWide = 'W';
constexpr char WidthHalf = 'H';
constexpr char WidthNone = '-';

constexpr char32_t WidthLowFirst = 0x0080;  // first code point of the low table
constexpr char32_t WidthLowLast = 0x04FF;   // last code point of the low table
constexpr char32_t WidthHighFirst = 0x2000; // first code point of the high table
constexpr char32_t WidthHighLast = 0x2BEF;  // last code point of the high table
constexpr int WidthLowCount = WidthLowLast - WidthLowFirst + 1;    // 1152 entries
constexpr int WidthHighCount = WidthHighLast - WidthHighFirst + 1; // 3056 entries

// The generated tables: one class letter per code point, plus the string's terminating zero.
extern const char widthClassLow[WidthLowCount + 1];
extern const char widthClassHigh[WidthHighCount + 1];

// A run of code points of one class.
struct WidthRange {
    char32_t first, last; // the run, both ends included
    char letter;          // its class letter
};
// The runs of class N, A and H from U+2BF0 up, in order; the rest there is W or unassigned.
extern const WidthRange widthRangesAbove[];
extern const int widthRangesAboveCount;

// The class of any code point: the tables inside their ranges, 'N' below U+0080 and for
// U+0500-U+1FFF; above U+2BEF the class of its run in widthRangesAbove (the private-use
// ranges are 'A' there), '-' for every other code point (wide or unassigned).
char widthClass(char32_t c);

// True for the code points of the emoji set (U+2000-U+329F) that mode 2 forces wide.
bool inEmojiSet(char32_t c);
