#!/usr/bin/env bash
# Fresh machine to green tests: installs what is missing, builds, runs the whole test suite.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$@"
build=${KESTREL_BUILD_DIR:-$root/build}
cd "$build"
export QT_QPA_PLATFORM=offscreen
# The benchmarks' smoke runs (label bench) are CI's step of their own (scripts/bench-smoke.sh).
ctest --output-on-failure --parallel "${KESTREL_JOBS:-$(nproc)}" --timeout 600 -LE bench
