#!/usr/bin/env bash
# Configures and builds one build tree: build.sh <dir> [cmake options...] [-- targets...]
# Without targets it builds every target, the tests among them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$1
shift
options=()
while [ $# -gt 0 ] && [ "$1" != "--" ]; do
    options+=("$1")
    shift
done
targets=()
if [ $# -gt 0 ]; then
    shift
    for t in "$@"; do
        targets+=(--target "$t")
    done
fi
cmake -S "$root" -B "$root/$dir" -G Ninja "${options[@]}" >/dev/null
cmake --build "$root/$dir" -j "$(nproc)" "${targets[@]}"
