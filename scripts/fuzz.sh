#!/usr/bin/env bash
# Builds the libFuzzer targets of the readers (clang, address and undefined-behaviour checks)
# into build-fuzz/ (or $KESTREL_FUZZ_BUILD_DIR) and runs each for SECONDS, two at a time
# ($KESTREL_FUZZ_PARALLEL). Every target starts from seeds: the readers' fixtures and the
# inputs of tests/data/fuzz/<target>/ (small compacted storages for VhFuzzPsf, records for
# VhFuzzRecords, a library and an OBJ for LmFuzzObjMtl), each within the target's input cap.
# Corpora grow in <build>/corpus/<target>; an input that crashes, hangs (over 10 s) or runs out
# of memory is kept in <build>/findings/<target>/ — copy it to tests/data/fuzz/<target>/ and the
# ordinary test run replays it through its reader.
# Usage: scripts/fuzz.sh SECONDS [TARGET...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?usage: scripts/fuzz.sh SECONDS [TARGET...]}
shift
build=${KESTREL_FUZZ_BUILD_DIR:-$root/build-fuzz}
parallel=${KESTREL_FUZZ_PARALLEL:-2}
all=(LmFuzzStl LmFuzzObj LmFuzzObjMtl LmFuzzLsf LmFuzzLsfStructure PcFuzzPts PcFuzzXyz SpfFuzz
  VhFuzzRecords VhFuzzPsf)
targets=("${@:-${all[@]}}")

if [[ ! -f "$build/build.ninja" ]]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DKESTREL_FUZZ=ON -DKESTREL_ASAN=ON -DKESTREL_BUILD_VIEWER=OFF -DKESTREL_BUILD_BENCH=OFF
fi
cmake --build "$build" --parallel "${KESTREL_JOBS:-$(nproc)}" --target "${targets[@]}"

# Seeds: the fixtures of the readers, the regression inputs, and a scene stream the structure
# target writes.
seeds() {
  case $1 in
    LmFuzzStl) ls "$root"/tests/data/*/*.stl ;;
    LmFuzzObj) ls "$root"/tests/data/*/*.obj ;;
    PcFuzzPts) ls "$root"/tests/data/*/*.pts ;;
    PcFuzzXyz) ls "$root"/tests/data/*/*.xyz ;;
    SpfFuzz) ls "$root"/tests/data/*/*.ifc ;;
  esac 2>/dev/null || true
  ls -d "$root/tests/data/fuzz/$1"/* 2>/dev/null || true
}
# The largest input a target is given: a storage of a few revisions takes some 5 to 15 KB even
# compacted (pages of 512 bytes), the other readers' inputs less.
maxLen() {
  case $1 in
    VhFuzzPsf) echo 131072 ;;
    *) echo 65536 ;;
  esac
}
for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$build/findings/$t"
  while read -r f; do
    [[ -n "$f" ]] && cp -n "$f" "$build/corpus/$t/" || true
  done < <(seeds "$t")
  if [[ $t == LmFuzzLsf || $t == LmFuzzLsfStructure ]]; then
    empty=$(mktemp -d)
    KESTREL_FUZZ_SEED="$build/corpus/$t/seed.lsf" "$build/bin/LmFuzzLsfStructure" -runs=0 \
      "$empty" >/dev/null 2>&1 || true
    rmdir "$empty"
  fi
done

run() {
  local t=$1
  "$build/bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$(maxLen "$t")" \
    -print_final_stats=1 -artifact_prefix="$build/findings/$t/" "$build/corpus/$t" \
    >"$build/findings/$t.log" 2>&1 || true
  local runs
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/findings/$t.log" |
    grep -o '[0-9]*$' | tail -n1)
  local found
  found=$(find "$build/findings/$t" -type f | wc -l)
  echo "$t: ${runs:-0} runs, $found findings (log: $build/findings/$t.log)"
}
active=0
for t in "${targets[@]}"; do
  run "$t" &
  active=$((active + 1))
  if ((active >= parallel)); then
    wait -n
    active=$((active - 1))
  fi
done
wait
# Any finding fails the run.
! find "${targets[@]/#/$build/findings/}" -type f | grep -q .
