#!/bin/sh
# Measures zib beside the common terminal editors in one run: installs the peers (vim, joe, ne,
# nano, mg, micro) from Debian packages when they are missing, builds zib and the benchmark
# programs in Release, then runs open_big in its peers mode, which prints one table with every
# editor's figures, zib against the best peer, and the targets.
#
#     bench/peers.sh [--build DIR] [--no-install] [open_big options: --runs N --lines N ...]
#
# Everything after the script's own options goes to open_big (for example --lines 300000 for a
# quicker run on a loaded machine). The test suite never runs this script. A byte row of a
# peer reads n/a when term_bytes saw no real redraw of the file (its first screen did not show
# the first line, a typed character did not come back): such a figure is no peer's best.
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build"
install=1
while [ $# -gt 0 ]; do
    case "$1" in
    --build) build=$2; shift 2 ;;
    --no-install) install=0; shift ;;
    *) break ;;
    esac
done

peers="vim joe ne nano mg micro"
if [ "$install" = 1 ]; then
    missing=""
    for p in $peers; do
        command -v "$p" >/dev/null 2>&1 || missing="$missing $p"
    done
    if [ -n "$missing" ]; then
        echo "installing:$missing"
        sudo=""
        [ "$(id -u)" = 0 ] || sudo="sudo"
        $sudo apt-get update -qq
        # shellcheck disable=SC2086
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq $missing >/dev/null
    fi
fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
targets="zib open_big"
# term_bytes counts the bytes each editor sends; without it those rows read n/a.
if [ -f "$root/bench/term_bytes.cpp" ]; then targets="$targets term_bytes"; fi
# shellcheck disable=SC2086
cmake --build "$build" --target $targets

list=""
for p in $peers; do
    command -v "$p" >/dev/null 2>&1 && list="$list${list:+,}$p"
done

# The editors run in a scratch directory of their own: some leave files where they run (joe
# its DEADJOE and a "#name#" copy of what it had open), and those go with the directory.
scratch=$(mktemp -d "${TMPDIR:-/tmp}/zib-peers.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
status=0
(cd "$scratch" && "$build/open_big" --zib "$build/zib" --term-bytes "$build/term_bytes" \
    --dir "$root/bench/out" --peers "$list" "$@") || status=$?
exit "$status"
