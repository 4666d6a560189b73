// The fatal stop and the allocation wrappers that call it.
#include "platform/fatal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

void fatalStop(const char* routine) {
    fprintf(stderr, "%s\n", routine);
    fflush(stderr);
    exit(1);
}

void* xmalloc(size_t n) {
    // Zero bytes become one, so a null result can only mean an exhausted heap, never a legal empty
    // block.
    void* p = malloc(n ? n : 1);
    if (!p) fatalStop("malloc");
    return p;
}

void* xrealloc(void* p, size_t n) {
    // As in xmalloc, zero becomes one, so realloc never frees p and answers null for a zero size.
    void* q = realloc(p, n ? n : 1);
    if (!q) fatalStop("realloc");
    return q;
}

char* xstrdup(const char* s) {
    size_t n = strlen(s) + 1;
    char* p = static_cast<char*>(xmalloc(n));
    memcpy(p, s, n);
    return p;
}
