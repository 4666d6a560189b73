// One line of a filer window: the entry's name, its extension in a column of its own, the size
// (or "<DIR>") and the modification time, fitted to the window's width.
#pragma once

#include <cstdint>
#include <string>

#include "filer/listing.h"

// The size column for a file: the size in full while it fits (5 columns in a narrow window,
// 7 otherwise), else divided by 1000 until at most 9999 and followed by its unit letter
// (K, M, G, T, P, E).
std::string sizeColumn(int64_t size, bool narrow);
// The text of an entry's line in a window paneWidth columns wide (the line is four columns
// narrower, six with double-width frames). A window too narrow to show six columns of the name
// beside the time leaves the time out and gives its columns to the name. Control characters of
// the name appear in their visible form.
std::string entryLine(const FilerEntry& entry, int paneWidth);
