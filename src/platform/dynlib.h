// Dynamic libraries: opening a shared library by name at run time and looking up its entry
// points, for optional features whose library may be missing (regular expressions).
#pragma once

namespace plat {

// Opens a shared library by file name ("libonig.so.5"); null when it cannot be loaded. The
// library stays loaded for the rest of the run.
void* libraryOpen(const char* name);
// The address of an entry point of an opened library; null when the name is not there.
void* librarySymbol(void* lib, const char* name);

}  // namespace plat
