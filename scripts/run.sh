#!/usr/bin/env bash
# Sets up, builds and runs the emulator: run.sh [kyt options...]
# It builds the tree that test.sh builds and tests, with the same options.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_WERROR=ON
exec "$root/build/kyt" "$@"
