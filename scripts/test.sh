#!/usr/bin/env bash
# Builds zib and its tests with AddressSanitizer and UndefinedBehaviorSanitizer, runs every
# unit and end-to-end test, cross-builds the Windows program and runs its unit tests under wine,
# then gives each fuzz target a short run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
jobs=$(nproc)

cmake -S "$root" -B "$root/build-test" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DZIB_SANITIZE=ON -DZIB_TESTS=ON -DZIB_WERROR=ON >/dev/null
cmake --build "$root/build-test" -j "$jobs"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir "$root/build-test" --output-on-failure -j "$jobs" --timeout 300
# The search tests once more with the regular-expression library hidden.
ZIB_NO_REGEX=1 "$root/build-test/tests/unit_search" --gtest_brief=1
# The Windows build and its unit tests under wine.
win_start=$SECONDS
"$root/scripts/test-win.sh"
echo "Windows build and tests under wine: $((SECONDS - win_start)) s"

if ls "$root"/fuzz/*_fuzz.cpp >/dev/null 2>&1; then
  CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DZIB_FUZZ=ON >/dev/null
  cmake --build "$root/build-fuzz" -j "$jobs"
  for f in "$root"/build-fuzz/fuzz/*_fuzz; do
    corpus="$root/fuzz/corpus/$(basename "$f")"
    mkdir -p "$root/build-fuzz/corpus-$(basename "$f")"
    echo "fuzzing $(basename "$f") for ${ZIB_FUZZ_SECONDS:-60}s"
    "$f" -max_total_time="${ZIB_FUZZ_SECONDS:-60}" -print_final_stats=0 \
         "$root/build-fuzz/corpus-$(basename "$f")" $( [ -d "$corpus" ] && echo "$corpus" ) 2>&1 | tail -n 3
  done
fi
