// Whole words in a line's text.
#pragma once

#include "unicode/units.h"

// A letter, digit or "_" byte: what words are made of.
bool isWordByte(unsigned char c);
// Whether [start, end) of text is a whole word: no letter, digit or "_" byte right before it
// or right at its end.
bool isWholeWord(const char* text, Bytes start, Bytes end);
