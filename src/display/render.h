// Text rendering: the text area of a slot, one screen row per line from the pane's top line,
// with line numbers, tab, control-character, full-width-space, line-end and end-of-file marks,
// horizontal scrolling, the block highlight, keyword and search colours and C comments.
// Scrolling becomes one line-shift request so the flush moves rows instead of repainting.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Line;

// Draws the current slot's text rows in its pane; active marks the pane with the cursor.
void drawSlotText(bool active);
// Draws the text of the current slot, or of both slots when split; clears the screen when no
// slot is current.
void redrawSlots();

// Expands a line's text into what the screen shows and a per-byte attribute array (tabs,
// control characters as "^A", the full-width space mark). srcToShown maps each source byte
// offset (and the end) to its offset in the shown text. Stops at 2048 bytes.
void expandLine(const char* text, int tabStop, std::string& shown, std::vector<uint16_t>& attrs,
                std::vector<int>& srcToShown);
