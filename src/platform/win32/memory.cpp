// Arena chunks on Win32: aligned heap blocks (large pages need a privilege that an editor
// does not have, so there is no huge-page hint here).
#include "platform/memory.h"

#include <malloc.h>

namespace plat {

void* chunkAlloc(size_t n) {
    return _aligned_malloc(n ? n : 1, n >= HugePageBytes ? HugePageBytes : 4096);
}

void chunkFree(void* p) {
    _aligned_free(p);
}

} // namespace plat
