// Character metrics: how UTF-8 text is walked and measured. A cluster is one character with a
// combining voiced-sound mark or variation selector that follows it; widths follow East Asian
// Width with the Ambiguous, emoji and box-drawing settings. clusterWidth is the only width rule
// of the editor (see there); everything that measures or places text goes through it. Nothing
// here allocates or keeps state; the functions read settings.NFD, settings.widthMode and the
// current slot's tabStop.
#pragma once

#include <cstdint>

// Bytes of the UTF-8 character whose lead byte is b: C0-DF 2, E0-EF 3, F0-FF 4, else 1.
int leadLength(unsigned char b);
// The bytes of the character at p packed into one value, first byte most significant.
uint32_t packChar(const char* p);

int clusterLength(const char* p);
// Display width of the cluster at p; column -1 when not known (a TAB then counts 2). This is
// the one width rule of the editor: the renderer, the cursor column, the status line, the
// panes and the virtual screen's cells all take it from here, so they place every cell at the
// same column. It is the rule terminals follow: a cluster is as wide as its first character,
// and a mark or selector absorbed into it (U+FE0F after a base, a voiced sound mark with NFD)
// is drawn on top of it and adds nothing. A character that a terminal would draw with no width
// of its own on top of whatever stands before it (a combining mark, a joiner such as the ZWJ
// of an emoji sequence, a lone variation selector) is never sent to the terminal alone: it is
// drawn as the stand-in clusterStandIn gives, and is as wide as that. Control characters
// count 2 ("^A"), a TAB the distance to the next tab stop. (Terminals that draw a character
// two columns wide when U+FE0F follows it are met by the emoji mode of Ambiguous, which makes
// those characters wide by themselves.)
int clusterWidth(const char* p, int column);
// The text drawn in place of the cluster at p, or null when the cluster is drawn as it is:
// "?" for a lone zero-width character, a broken character or a C1 control; the spacing forms
// U+309B / U+309C for a lone combining sound mark; "^@" for the NUL mark and "??" for the
// raw-C0 mark of the line store.
const char* clusterStandIn(const char* p);
int isNarrow(uint32_t packed);
// Width of a message, prompt or label: the sum of its clusters' widths (controls as their
// visible "^A" form, a TAB as 2).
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
