#!/usr/bin/env bash
# Configures (once) and builds Kestrel into build/ (or $KESTREL_BUILD_DIR).
# Extra arguments go to the first CMake configure, e.g. -DKESTREL_ASAN=ON.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTREL_BUILD_DIR:-$root/build}
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release "$@"
fi
jobs=${KESTREL_JOBS:-$(nproc)}
cmake --build "$build" --parallel "$jobs"
