// The lock file's line filter: plain byte work, safe in a signal handler.
#include "platform/linefilter.h"

#include <cstring>

namespace plat {

size_t keepOtherLines(const char* in, size_t n, char* out, const char* const* lines, int count) {
    size_t o = 0;
    for (size_t start = 0; start < n;) {
        size_t end = start;
        while (end < n && in[end] != '\n')
            end++;
        size_t len = end - start;
        // A trailing CR is left out of the compared length only; the copy below still writes it.
        if (len > 0 && in[start + len - 1] == '\r') len--;
        bool drop = false;
        for (int i = 0; i < count && !drop; i++)
            drop = std::strlen(lines[i]) == len && std::memcmp(lines[i], in + start, len) == 0;
        if (!drop) {
            // The LF is copied only where one ended the line, so an unterminated last line stays
            // unterminated.
            size_t keep = end - start + (end < n ? 1 : 0);
            std::memcpy(out + o, in + start, keep);
            o += keep;
        }
        // With no LF left, end is n and start jumps past it, ending the loop.
        start = end + 1;
    }
    return o;
}

} // namespace plat
