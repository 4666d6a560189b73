#!/usr/bin/env bash
# Cross-builds zib.exe and the unit tests that need neither a console nor a pseudo-terminal for
# 64-bit Windows (mingw-w64), and runs them under wine in a fresh wine prefix of their own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-win"
jobs=$(nproc)

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchain-mingw64.cmake" \
      -DCMAKE_BUILD_TYPE=Release -DZIB_TESTS=ON -DZIB_WERROR=ON >/dev/null
cmake --build "$build" -j "$jobs" --target zib windows_tests

prefix=$(mktemp -d)
trap 'wineserver -k >/dev/null 2>&1 || true; rm -rf "$prefix"' EXIT
export WINEPREFIX="$prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
wineboot -i >/dev/null 2>&1

fail() {
  echo "test-win: $*" >&2
  exit 1
}

file "$build/zib.exe" | grep -q 'PE32+ executable (console) x86-64' ||
  fail "zib.exe is not a 64-bit console program: $(file -b "$build/zib.exe")"
dlls=$(x86_64-w64-mingw32-objdump -p "$build/zib.exe" | sed -n 's/^\s*DLL Name: //p' | sort -u)
for dll in $dlls; do
  case "${dll,,}" in
    kernel32.dll | user32.dll | msvcrt.dll | advapi32.dll | shell32.dll) ;;
    *) fail "zib.exe needs $dll beside the system's DLLs" ;;
  esac
done
version=$(wine "$build/zib.exe" --version 2>/dev/null | tr -d '\r')
[[ $version =~ ^zib\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "zib.exe --version printed '$version'"
echo "$version (wine)"

while read -r exe filter; do
  [[ -n $exe ]] || continue
  echo "running $exe under wine"
  wine "$build/tests/$exe" --gtest_brief=1 --gtest_filter="$filter" ||
    fail "$exe failed under wine"
done <"$build/tests/windows_tests.txt"
