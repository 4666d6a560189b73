// Character metrics: how UTF-8 text is walked and measured. A cluster is one character with a
// combining voiced-sound mark or variation selector that follows it; widths follow East Asian
// Width with the Ambiguous, emoji and box-drawing settings. Nothing here allocates or keeps
// state; the functions read settings.NFD, settings.widthMode and the current slot's tabStop.
#pragma once

#include <cstdint>

// Bytes of the UTF-8 character whose lead byte is b: C0-DF 2, E0-EF 3, F0-FF 4, else 1.
int leadLength(unsigned char b);
// The bytes of the character at p packed into one value, first byte most significant.
uint32_t packChar(const char* p);

int clusterLength(const char* p);
// Display width of the cluster at p; column -1 when not known (a TAB then counts 2).
int clusterWidth(const char* p, int column);
int isNarrow(uint32_t packed);
int textWidth(const char* s);
int snapColumn(int col, const char* s);
int byteAtColumn(int col, const char* s);
int fitText(char* dst, const char* src, int maxBytes, int maxCols, int pad);
int copyColumns(char* dst, const char* src, int cols);
int nextWordStart(const char* s, int pos, int skip);
int prevWordStart(const char* s, int pos, int skip);

// Word classes: of one ASCII byte (1 blank, 2 other, 8 word; 0 for the end of the text) and of
// a packed multibyte character (16 hiragana, 32 katakana, 64 other, 128 full-width alnum,
// 256 ideograph).
int asciiClass(unsigned char b);
int multibyteClass(uint32_t packed);
// The tab stop the metrics use: the current slot's, or settings.TabStop without one.
int metricsTabStop();
