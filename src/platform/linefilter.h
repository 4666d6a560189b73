// Taking the closing editor's lines out of the lock file's text, for both implementations of
// removeLinesSignalSafe. Only src/platform/ includes this header.
#pragma once

#include <cstddef>

namespace plat {

// Copies the lines of in[0..n) to out (room for n bytes), leaving out each line equal to one
// of lines[0..count) (a CR before the LF is not part of the line); the lines kept keep their
// line ends as they were. Returns the number of bytes kept. Async-signal-safe.
size_t keepOtherLines(const char* in, size_t n, char* out, const char* const* lines, int count);

} // namespace plat
