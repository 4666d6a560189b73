// Putting text into the virtual screen by columns: exact-width runs for panes and text rows,
// and the visible form of control characters so that no raw control byte from a file name or
// a message reaches the terminal.
#pragma once

#include <string>

#include "unicode/units.h"

// Writes exactly `width` columns at the write position: whole clusters while they fit (a wide
// character that does not fit becomes a blank), then blanks.
void putColumns(const char* text, Columns width);
// The text with control characters made visible: C0 controls and DEL as "^A" .. "^_", "^?",
// the NUL mark as "^@", C1 controls (U+0080..U+009F) and the line and paragraph separators
// (U+2028, U+2029) as "?". Its width (textWidth) is the width of the text itself: the
// metrics count every control as what it is shown as.
std::string visibleText(const std::string& text);
