// Dynamic libraries on POSIX: dlopen and dlsym.
#include "platform/dynlib.h"

#include <dlfcn.h>

namespace plat {

void* libraryOpen(const char* name) {
    if (!name || !*name) return nullptr;
    return dlopen(name, RTLD_NOW | RTLD_LOCAL);
}

void* librarySymbol(void* lib, const char* name) {
    if (!lib || !name) return nullptr;
    return dlsym(lib, name);
}

}  // namespace plat
