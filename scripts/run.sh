#!/usr/bin/env bash
# Fresh machine to a running viewer: installs what is missing, builds the viewer and the import
# modules it loads, starts KestrelViewer with the given files.  Usage: scripts/run.sh [FILE...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --viewer
build=${KESTREL_BUILD_DIR:-$root/build}
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
fi
targets=(KestrelViewer)
# Import modules are loaded by name from the program's folder: build those that exist.
for module in PointCloud2Orrery; do
  if ninja -C "$build" -t targets all 2>/dev/null | grep -q "^$module:"; then
    targets+=("$module")
  fi
done
cmake --build "$build" --parallel "${KESTREL_JOBS:-$(nproc)}" --target "${targets[@]}"
exec "$build/bin/KestrelViewer" "$@"
