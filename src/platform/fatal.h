// The fatal stop: the editor's only answer to an exhausted heap.
#pragma once

#include <cstddef>

// Writes the routine name and a line end to standard error and ends the process with status 1.
[[noreturn]] void fatalStop(const char* routine);

// malloc/realloc that end the program with "malloc" / "realloc" when memory runs out.
void* xmalloc(size_t n);
void* xrealloc(void* p, size_t n);
char* xstrdup(const char* s);
