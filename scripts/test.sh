#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build, then one under AddressSanitizer and UBSan.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo
(cd "$root/build" && ctest --output-on-failure -j "$jobs")
"$root/scripts/build.sh" build-asan -DCMAKE_BUILD_TYPE=Debug -DORVO_SANITIZE=ON
(cd "$root/build-asan" && ctest --output-on-failure -j "$jobs")
