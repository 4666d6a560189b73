// What the block commands share with the rest of the editor: where block text goes for the
// clipboard.
#pragma once

#include <cstddef>

#include "platform/platform.h"

// Bytes of block text above which the clipboard is left alone (the yank buffer still gets it):
// a terminal receives the clipboard as one escape string.
constexpr size_t ClipboardLimit = size_t(1) << 20;
// Where block text goes for the clipboard: one record for the whole program.
struct BlockClipboard {
    // plat::clipboardSetText unless a test installs its own; null sends nothing.
    bool (*writer)(const char* utf8, size_t n) = plat::clipboardSetText;

    void reset() { *this = BlockClipboard{}; }
};
extern BlockClipboard blockClipboard;

// Copies the marked block (or the cursor's line) to the yank buffer and the clipboard and ends
// the marking; the text stays (op_block_yanc).
void copyBlockToYank();
// Inserts the newest yank entry at the cursor and keeps it on the yank stack (op_block_copy).
void pasteKeepingYank();
