// Character metrics: how UTF-8 text is measured and walked word by word. Column and byte
// conversions are built on the clusters and widths of unicode/width.h, with the width settings
// (tab stop, Ambiguous, NFD) passed in by the caller. Nothing here allocates or keeps state.
#pragma once

#include "unicode/units.h"
#include "unicode/width.h"

#include <cstdint>

// Width of a message, prompt or label: the sum of its clusters' widths (controls as their
// visible "^A" form, a TAB as 2).
Columns textWidth(const char* s, const WidthRules& rules);
// The column col moved back to the start of the cluster that covers it.
Columns snapColumn(Columns col, const char* s, const WidthRules& rules);
// The byte offset of the first cluster that starts at or after column col.
Bytes byteAtColumn(Columns col, const char* s, const WidthRules& rules);
// Copies the whole clusters of src that fit in maxBytes bytes and maxCols columns to dst
// (zero-terminated), padded with blanks to maxCols when pad is set; returns the columns used.
Columns fitText(char* dst, const char* src, Bytes maxBytes, Columns maxCols, bool pad,
                const WidthRules& rules);
// Copies whole clusters of src to dst until cols columns are covered; returns the columns.
Columns copyColumns(char* dst, const char* src, Columns cols, const WidthRules& rules);
// The start of the next / previous word from byte pos; with skip a run of blanks or
// punctuation after the word is crossed too.
Bytes nextWordStart(const char* s, Bytes pos, bool skip);
Bytes prevWordStart(const char* s, Bytes pos, bool skip);

// Word classes: of one ASCII byte (1 blank, 2 other, 8 word; 0 for the end of the text) and of
// a packed multibyte character (16 hiragana, 32 katakana, 64 other, 128 full-width alnum,
// 256 ideograph).
int asciiClass(unsigned char b);
int multibyteClass(uint32_t packed);
