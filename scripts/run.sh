#!/usr/bin/env bash
# Builds a release zib in build/ and starts it with the arguments given.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/deps.sh"
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" --target zib >/dev/null
exec "$root/build/zib" "$@"
