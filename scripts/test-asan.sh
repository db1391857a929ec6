#!/usr/bin/env bash
# The sanitizer pass of CI: the whole suite but the generator's Python tests, built with
# AddressSanitizer and UBSan in build-asan/ (or $KESTREL_ASAN_BUILD_DIR). The generated schema
# units are compiled plain (tables and one-line bodies); every hand-written unit is instrumented.
# When the plain build folder of scripts/test.sh exists ($KESTREL_BUILD_DIR or build/), the
# sanitizer build links its objects of the generated units instead of compiling them again.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTREL_ASAN_BUILD_DIR:-$root/build-asan}
plain=${KESTREL_BUILD_DIR:-$root/build}
if [[ ! -f "$build/build.ninja" ]]; then
  shared=()
  if [[ -f "$plain/build.ninja" ]] && grep -qx "KESTREL_ASAN:BOOL=OFF" "$plain/CMakeCache.txt" &&
    grep -qx "KESTREL_TSAN:BOOL=OFF" "$plain/CMakeCache.txt"; then
    shared=(-DKESTREL_GENERATED_OBJECTS_FROM="$plain")
  fi
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTREL_ASAN=ON \
    -DKESTREL_SANITIZE_GENERATED=OFF -DKESTREL_BUILD_BENCH=OFF "${shared[@]}"
fi
cmake --build "$build" --parallel "${KESTREL_JOBS:-$(nproc)}"
cd "$build"
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
ctest --output-on-failure --parallel "${KESTREL_JOBS:-$(nproc)}" --timeout 600 -LE ifcgen
