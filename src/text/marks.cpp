// The tag line: the file name and line number a line of compiler or grep output names.
#include "text/marks.h"

#include <climits>
#include <cstring>

#include "text/lines.h"
#include "unicode/utf8.h"

// Characters that end the file name of a tag line.
static const char TagSeparators[] = "*?\"'():";

int clampLineNumber(long long n) {
    return n < 0 ? 0 : n > INT_MAX ? INT_MAX : int(n);
}

TagTarget parseTagLine(const char* text) {
    TagTarget t;
    size_t n = strcspn(text, TagSeparators);
    if (n > size_t(LineLimit)) {
        n = size_t(charStartAt(text, Bytes(LineLimit)).n);
    }
    t.name.assign(text, n);
    const char* p = text + n;
    while (*p && (*p < '0' || *p > '9'))
        p++;
    long long v = 0;
    for (; *p >= '0' && *p <= '9'; p++)
        if (v <= INT_MAX) v = v * 10 + (*p - '0');
    t.line = clampLineNumber(v);
    return t;
}
