// Large blocks of memory for the editor's arenas, taken in one piece and marked so that the
// system may back them with huge pages: touching fresh 4 KiB pages one by one is what makes
// loading a big file slow, and huge pages cut that cost by an order of magnitude.
#pragma once

#include <cstddef>

namespace plat {

// The size of a transparent huge page: chunks of at least this size are aligned to it.
constexpr size_t HugePageBytes = size_t(2) << 20;

// A block of n bytes, advised for huge pages when n is at least HugePageBytes (and then aligned
// to it; smaller blocks are page-aligned); null when memory is out. The bytes are not cleared.
// The block is an ordinary heap block, so leak checkers see into it.
void* chunkAlloc(size_t n);
// Gives back a block from chunkAlloc (null is ignored).
void chunkFree(void* p);

}  // namespace plat
