#!/usr/bin/env bash
# Sets up, builds and runs the emulator: run.sh [kyt options...]
# It builds only kyt and the demo ROM (and what they need: the generated CPU handlers), in the
# tree that test.sh builds and tests and with the same options; test.sh builds the rest.
# When no Kickstart image is named (no -r, no options file, no "kickstart_rom_file" setting,
# no .kytrc and no kick.rom in the current directory), kyt runs the demo ROM of the build tree.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVO_WERROR=ON -- kyt demo_rom
kickstart_named=no
if [ -e kick.rom ] || [ -e .kytrc ]; then
    kickstart_named=yes
fi
for arg in "$@"; do
    case "$arg" in
        -r*|-f*|-config=*|*kickstart_rom_file*) kickstart_named=yes ;;
    esac
done
if [ "$kickstart_named" = no ]; then
    echo "No Kickstart image: running the demo ROM (kyt -r $root/build/demo/demo.rom)" >&2
    exec "$root/build/kyt" -r "$root/build/demo/demo.rom" "$@"
fi
exec "$root/build/kyt" "$@"
