// The whole-word test that the search and the keyword colouring share.
#include "text/words.h"

#include <cctype>

bool isWordByte(unsigned char c) {
    return isalnum(c) || c == '_';
}

bool isWholeWord(const char* text, Bytes start, Bytes end) {
    if (start.n > 0 && isWordByte(static_cast<unsigned char>(text[start.n - 1]))) return false;
    unsigned char after = static_cast<unsigned char>(text[end.n]);
    return after == 0 || !isWordByte(after);
}
