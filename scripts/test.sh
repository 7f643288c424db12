#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build (the one run.sh runs), then one under
# AddressSanitizer and UBSan. Both treat warnings as errors.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
jobs=$(nproc)
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_WERROR=ON
(cd "$root/build" && ctest --output-on-failure -j "$jobs")
"$root/scripts/build.sh" build-asan -DCMAKE_BUILD_TYPE=Debug -DORVO_SANITIZE=ON -DORVO_WERROR=ON
(cd "$root/build-asan" && ctest --output-on-failure -j "$jobs")
