# Cross-building zib.exe for 64-bit Windows with mingw-w64 (Debian: g++-mingw-w64-x86-64).
# The -posix compilers carry the winpthreads threading model, which <thread> and <mutex> need.
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-mingw64.cmake
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ZIB_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ZIB_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZIB_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ZIB_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ZIB_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Programs run on the build machine (the test runner's discovery) go through wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
