// Clusters and display widths. A cluster is one character with a combining voiced-sound mark
// or variation selector that follows it; widths follow East Asian Width with the Ambiguous,
// emoji and box-drawing rules the caller passes in a WidthRules. clusterWidth is the only
// width rule of the editor (see there); everything that measures or places text goes through
// it. Nothing here allocates or keeps state.
//
// The text may hold the two marks of the editor's line store, which stand for bytes that UTF-8
// text cannot carry: C0 80 for a NUL byte and C0 C0 for a raw byte of the file. Each is one
// character of two bytes here.
#pragma once

#include "unicode/units.h"

#include <cstdint>

// The settings a width depends on, passed by the caller.
struct WidthRules {
    int tabStop = 8;               // columns from one tab stop to the next (1 or more)
    int ambiguous = 0;             // East Asian Ambiguous: 0 narrow, 1 wide, 2 wide + emoji set
    bool narrowBoxDrawing = false; // box drawing U+2500-U+257F one column whatever the mode
    bool nfd = false;              // a combining sound mark joins the character before it
};

// Bytes of the character at the start of zero-terminated text: its loose UTF-8 length
// (decodeUtf8), or 2 for a mark of the line store.
Bytes charLength(const char* text);
// Bytes of the cluster at the start of zero-terminated text (0 at its end).
Bytes clusterLength(const char* text, const WidthRules& rules);
// Display width of the cluster at text standing at column `at`; at a column below 0 (not
// known) a TAB counts 2. This is the one width rule of the editor: the renderer, the cursor
// column, the status line, the panes and the virtual screen's cells all take it from here, so
// they place every cell at the same column. It is the rule terminals follow: a cluster is as
// wide as its first character, and a mark or selector absorbed into it (U+FE0F after a base,
// a voiced sound mark with NFD) is drawn on top of it and adds nothing. A character that a
// terminal would draw with no width of its own on top of whatever stands before it (a
// combining mark, a joiner such as the ZWJ of an emoji sequence, a lone variation selector) is
// never sent to the terminal alone: it is drawn as the stand-in clusterStandIn gives, and is
// as wide as that. Control characters count 2 ("^A"), a TAB the distance to the next tab stop.
// (Terminals that draw a character two columns wide when U+FE0F follows it are met by the
// emoji mode of Ambiguous, which makes those characters wide by themselves.)
Columns clusterWidth(const char* text, Columns at, const WidthRules& rules);
// The text drawn in place of the cluster at text, or null when the cluster is drawn as it is:
// "?" for a lone zero-width character, a broken character, a C1 control or a line or paragraph
// separator (U+2028, U+2029); the spacing forms U+309B / U+309C for a lone combining sound
// mark; "^@" for the NUL mark and "??" for the raw-byte mark of the line store.
const char* clusterStandIn(const char* text);
// Whether the character packed as by packChar is one column wide under rules.
bool isNarrow(uint32_t packed, const WidthRules& rules);
// Whether a terminal draws c with no width of its own, on top of the cell before it.
bool isZeroWidth(char32_t c);
