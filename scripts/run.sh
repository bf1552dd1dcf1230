#!/usr/bin/env bash
# Installs what is missing, builds Lumora (Release) into build/ and starts it
# with the bundled channel list.
set -euo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
"$repo/scripts/install-deps.sh" runtime+build
# Only the programs: the tests are scripts/test.sh's business.
cmake -S "$repo" -B "$repo/build" -DCMAKE_BUILD_TYPE=Release -DLUMORA_TESTS=OFF
cmake --build "$repo/build" --parallel "${LUMORA_JOBS:-$(nproc)}"

if [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
    echo "run.sh: built $repo/build/bin/lumora, but there is no display to show it on" >&2
    exit 1
fi
exec "$repo/build/bin/lumora"
