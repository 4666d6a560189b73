// Arena chunks on POSIX: aligned heap blocks with a transparent-huge-page hint.
#include "platform/memory.h"

#include <cstdlib>
#include <sys/mman.h>

namespace plat {

void* chunkAlloc(size_t n) {
    void* p = nullptr;
    bool huge = n >= HugePageBytes;
    if (posix_memalign(&p, huge ? HugePageBytes : 4096, n) != 0) return nullptr;
#ifdef MADV_HUGEPAGE
    // Only a hint: without transparent huge pages the call fails and nothing changes.
    if (huge) madvise(p, n, MADV_HUGEPAGE);
#endif
    return p;
}

void chunkFree(void* p) { free(p); }

}  // namespace plat
