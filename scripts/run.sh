#!/usr/bin/env bash
# Sets up, builds and runs the emulator: run.sh [kyt options...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=Release
exec "$root/build/kyt" "$@"
