#!/usr/bin/env bash
# Fresh machine to a running viewer: installs what is missing, builds, starts KestrelViewer with
# the given files.  Usage: scripts/run.sh [FILE...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh" --viewer
"$root/scripts/build.sh"
build=${KESTREL_BUILD_DIR:-$root/build}
viewer="$build/bin/KestrelViewer"
if [[ -x "$viewer" ]]; then
  exec "$viewer" "$@"
fi
echo "KestrelViewer is not built yet; built so far in $build/bin:"
ls "$build/bin"
