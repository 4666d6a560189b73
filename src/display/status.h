// The status line of a text pane: search-mark and mode flags, block flag, cursor position,
// optional character code and file size or a position bar, and the file information.
#pragma once

#include "display/panes.h"
#include "unicode/units.h"

// One letter per file encoding for the status line, indexed by the encoding number (EUC, JIS,
// Shift_JIS, UTF-8, UTF-8 with BOM, UTF-16LE, UTF-16BE).
constexpr char EncodingLetters[] = "EJSUuLB";
// One letter per line-end mode for the status line, indexed by the mode (LF, CRLF, CR).
constexpr char LineEndLetters[] = "L+C";

// Spans of the current slot's status line for a pane `width` columns wide (nothing when no
// slot is current; one empty span when it is 34 columns or less).
void buildStatusLine(Columns width, SpanList& spans);
