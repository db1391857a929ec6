#!/usr/bin/env bash
# The sanitizer pass of CI: the tests labelled platform, pointcloud and viewer (platform libraries,
# scene toolkit with its rasteriser and tools, sdai, Trestle, the point-cloud module, lmtool, the
# viewer's libraries and widgets) built with AddressSanitizer and UBSan in build-asan/ (or
# $KESTREL_ASAN_BUILD_DIR).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KESTREL_ASAN_BUILD_DIR:-$root/build-asan}
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKESTREL_ASAN=ON \
    -DKESTREL_SANITIZE_GENERATED=OFF -DKESTREL_BUILD_BENCH=OFF
fi
targets=(BK_RootTests BK_GeTests sdaiTests TrestleTests LM_OrreryTests LM_OrreryGsTests
         LM_OrreryRasterTests LM_OrreryToolsTests PointCloud2OrreryTests
         PointCloud2OrreryModuleTests LmToolTests ViewerShellBaseTests ViewerOptionsTests
         ViewerDialogsTests ViewerViewportTests ViewerShellTests)
cmake --build "$build" --parallel "${KESTREL_JOBS:-$(nproc)}" --target "${targets[@]}"
cd "$build"
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS="suppressions=$root/tests/lsan.supp"
ctest --output-on-failure --parallel "${KESTREL_JOBS:-$(nproc)}" --timeout 600 \
  -L 'platform|pointcloud|viewer'
