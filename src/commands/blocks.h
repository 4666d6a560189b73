// What the block commands share with the rest of the editor: where block text goes for the
// clipboard.
#pragma once

#include <cstddef>

// Bytes of block text above which the clipboard is left alone (the yank buffer still gets it):
// a terminal receives the clipboard as one escape string.
constexpr size_t ClipboardLimit = size_t(1) << 20;
// Where block text goes for the clipboard: plat::clipboardSetText unless a test installs its
// own.
extern bool (*clipboardWriter)(const char* utf8, size_t n);
