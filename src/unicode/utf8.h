// UTF-8: the one decoder and encoder of the editor, and the walk from character to character.
// Every piece of code that turns bytes into code points (the terminal input, the encoders, the
// metrics, the line input) goes through decodeUtf8, so they agree on where a character starts
// and ends. The decoder reads at most the bytes it is given and never past a NUL that ends the
// text inside a character.
#pragma once

#include "unicode/units.h"

#include <cstdint>
#include <string>

// One character as decodeUtf8 finds it. Two readings are given at once, because the editor
// needs both: the loose one walks text that may hold broken bytes without ever losing sync
// (the metrics, the cursor), the strict one decides what is valid UTF-8 (the encoders, the
// terminal input, the shell's output).
struct Utf8Char {
    char32_t code = 0;  // the code point the loose reading gives (the bits as they stand)
    Bytes length;       // loose length: the bytes the lead byte announces (80-BF 1, C0-DF 2,
                        // E0-EF 3, F0-FF 4), cut short at a byte that is no continuation byte
                        // or at the end of the text; 0 only for empty text
    Bytes wellFormed;   // strict length: when valid, the whole character; otherwise the
                        // longest start that could still begin a valid character, at least 1
    bool valid = false; // a well-formed character: shortest form, no surrogate, <= U+10FFFF
    bool cut = false;   // not valid only because the text ended inside the character
};

// Decodes the character at the start of text, reading at most `available` bytes.
Utf8Char decodeUtf8(const char* text, Bytes available);
// The same on zero-terminated text.
Utf8Char decodeUtf8(const char* text);

// Bytes of the character a lead byte announces: C0-DF 2, E0-EF 3, F0-FF 4, anything else 1.
constexpr Bytes utf8LeadLength(unsigned char lead) {
    return Bytes(lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1);
}
// Whether b continues a character (10xxxxxx) rather than starting one.
constexpr bool isContinuationByte(unsigned char b) {
    return b >= 0x80 && b < 0xC0;
}

// Writes the UTF-8 form of c (at most 4 bytes) to out and returns its length. A value that is
// no character (a surrogate, above U+10FFFF) is written as it stands; callers that take code
// points from outside replace those first.
constexpr Bytes encodeUtf8(char32_t c, char* out);
// Appends the UTF-8 form of c to out.
void appendUtf8(std::string& out, char32_t c);

// The character's bytes packed into one value, first byte most significant (the loose
// length's bytes); 0 at the end of zero-terminated text. Ranges of characters compare as
// ranges of packed values.
uint32_t packChar(const char* text);
// The packed value of a code point's UTF-8 form.
constexpr uint32_t packCodePoint(char32_t c);

// The offset of the character after the one at pos in text of len bytes: continuation bytes
// are stepped over, so a search restarted there never begins inside a character. At or past
// the end it is one past pos, which ends a scan that runs while the offset is <= len.
Bytes nextCharStart(const char* text, Bytes len, Bytes pos);
// The start of the character that holds byte pos (pos itself when a character starts there).
Bytes charStartAt(const char* text, Bytes pos);
// The start of the character before pos (never below 0).
Bytes prevCharStart(const char* text, Bytes pos);
// The first character start at or after pos in text of len bytes.
Bytes charStartFrom(const char* text, Bytes len, Bytes pos);

// The longest start of zero-terminated text that is made of whole characters (as their lead
// bytes announce them) and fits into max bytes: where text may be cut to fit a buffer.
Bytes wholeCharsWithin(const char* text, Bytes max);

// ---- Inline definitions of the constexpr encoder ---------------------------------------------

constexpr Bytes encodeUtf8(char32_t c, char* out) {
    if (c < 0x80) {
        out[0] = char(c);
        return Bytes(1);
    }
    if (c < 0x800) {
        out[0] = char(0xC0 | c >> 6);
        out[1] = char(0x80 | (c & 0x3F));
        return Bytes(2);
    }
    if (c < 0x10000) {
        out[0] = char(0xE0 | c >> 12);
        out[1] = char(0x80 | (c >> 6 & 0x3F));
        out[2] = char(0x80 | (c & 0x3F));
        return Bytes(3);
    }
    out[0] = char(0xF0 | c >> 18);
    out[1] = char(0x80 | (c >> 12 & 0x3F));
    out[2] = char(0x80 | (c >> 6 & 0x3F));
    out[3] = char(0x80 | (c & 0x3F));
    return Bytes(4);
}

constexpr uint32_t packCodePoint(char32_t c) {
    char b[4] = {};
    Bytes n = encodeUtf8(c, b);
    uint32_t v = 0;
    for (int i = 0; i < n.n; i++)
        v = v << 8 | static_cast<unsigned char>(b[i]);
    return v;
}
