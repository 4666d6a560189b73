// Dynamic libraries on Win32: LoadLibraryW and GetProcAddress.
#include "platform/dynlib.h"
#include "platform/win32/wide.h"

namespace plat {

void* libraryOpen(const char* name) {
    if (!name || !*name) return nullptr;
    // No message box for a library that cannot be loaded: the caller goes on without it.
    UINT before = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE lib = LoadLibraryW(widen(name).c_str());
    SetErrorMode(before);
    return reinterpret_cast<void*>(lib);
}

void* librarySymbol(void* lib, const char* name) {
    if (!lib || !name) return nullptr;
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name));
}

} // namespace plat
