// The second look of encoding detection: when the pair and sequence counts of the detector
// (files/encoding.h) leave more than one encoding that reads the start of a file without an
// error, each of those readings is scored for how plausible it is as Japanese (or European)
// text, and the most plausible one is taken. An answer that only one encoding could give, a
// byte-order mark and the ISO-2022-JP escapes the counts already know stay as they were.
#pragma once

#include <cstddef>
#include <string>

// Bytes of the start of a file that the second look reads.
constexpr size_t DetectSampleBytes = size_t(64) << 10;

// How plausible a UTF-8 text is, in quarter points: hiragana, katakana, kanji of the Joyo list
// and Japanese punctuation count for it; kanji outside the list, half-width katakana that
// cannot start or follow where they stand, control characters and lone letters of other
// scripts count against it.
long plausibilityScore(const std::string& utf8);

// The encoding to use for a file, given the detector's answer (rulesAnswer, a FileEncoding) and
// the first bytes of the file (whole: they are the whole file; otherwise an incomplete last line
// is not looked at). Returns rulesAnswer unless several encodings read the bytes without error
// and another of them reads them as clearly more plausible text, or the bytes carry an escape
// that only ISO-2022-JP uses (ESC ( I, ESC ( J, ESC ( B, ESC $ ( D) and read as it.
int refineEncoding(int rulesAnswer, const unsigned char* bytes, size_t n, bool whole);

// The detector and the second look over a whole file's bytes.
int detectFileEncoding(const unsigned char* bytes, size_t n);
