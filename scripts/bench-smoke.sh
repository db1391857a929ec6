#!/usr/bin/env bash
# Runs every benchmark of the build once on small inputs (the tests of label bench): a benchmark
# that crashes, hangs or reports an error fails. Builds first, as scripts/test.sh does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/build.sh" "$@"
build=${KESTREL_BUILD_DIR:-$root/build}
cd "$build"
ctest --output-on-failure --parallel "${KESTREL_JOBS:-$(nproc)}" -L bench
