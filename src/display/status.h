// The status line of a text pane: search-mark and mode flags, block flag, cursor position,
// optional character code and file size or a position bar, and the file information.
#pragma once

#include "display/panes.h"

// Spans of the current slot's status line for a pane w columns wide (nothing when no slot is
// current; one empty span when w is 34 or less).
void buildStatusLine(int width, SpanList& spans);
