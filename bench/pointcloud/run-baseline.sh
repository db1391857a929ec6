#!/bin/sh
# Generates seeded 1M and 10M point files, then measures in one run: the reader path (one core),
# the whole import through lmtool (points/s, peak memory) and the same files parsed by
# numpy.loadtxt and pandas.read_csv. Usage: run-baseline.sh BUILD_DIR [SIZES]. The files and the
# outputs go to a fresh temporary folder, or to $KESTREL_PC_BASELINE_DIR (kept, so the files are
# generated once).
set -eu
build=${1:?usage: run-baseline.sh BUILD_DIR [SIZES]}
sizes=${2:-"1000000 10000000"}
bin="$build/bin"
py=/usr/bin/python3
if [ -n "${KESTREL_PC_BASELINE_DIR:-}" ]; then
    out=$KESTREL_PC_BASELINE_DIR
    mkdir -p "$out"
else
    out=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-pc-baseline.XXXXXX")
    trap 'rm -rf "$out"' EXIT
fi

measure() { # name points command...
    name=$1 points=$2
    shift 2
    /usr/bin/time -v "$@" > "$out/$name.out" 2> "$out/$name.time" || {
        echo "$name: failed"; cat "$out/$name.time"; return 0; }
    wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$out/$name.time")
    rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$out/$name.time")
    awk -v n="$name" -v p="$points" -v w="$wall" -v r="$rss" 'BEGIN {
        k = split(w, t, ":"); s = 0; for (i = 1; i <= k; ++i) s = s * 60 + t[i];
        printf "%-28s %6.2f s %8.2f Mpoints/s %7.0f MB peak\n", n, s, p / s / 1e6, r / 1024 }'
}

inner() { # name points: the parse time the Python run printed, without interpreter start-up
    awk -v n="$1" -v p="$2" '{ printf "%-28s %6.2f s %8.2f Mpoints/s (parse call only)\n",
        "  " n, $2, p / $2 / 1e6 }' "$out/$1.out"
}

"$bin/PointCloud2OrreryBench" --benchmark_filter='BM_Reader' 2>/dev/null | grep BM_

for n in $sizes; do
    for ext in pts xyz; do
        f="$out/points-$n.$ext"
        [ -f "$f" ] || "$bin/pcgen" --points "$n" --seed 1 "$f"
        skip=0
        [ "$ext" = pts ] && skip=1
        measure "import $ext $n" "$n" "$bin/lmtool" info "$f"
        grep -q "^points: $n\$" "$out/import $ext $n.out" || echo "  (point count differs)"
        measure "pandas.read_csv $ext $n" "$n" $py -c "import time, pandas as pd
t = time.perf_counter()
d = pd.read_csv('$f', sep=' ', header=None, skiprows=$skip, engine='c')
print(len(d), time.perf_counter() - t)"
        inner "pandas.read_csv $ext $n" "$n"
        measure "numpy.loadtxt $ext $n" "$n" $py -c "import time, numpy as np
t = time.perf_counter()
d = np.loadtxt('$f', skiprows=$skip)
print(len(d), time.perf_counter() - t)"
        inner "numpy.loadtxt $ext $n" "$n"
    done
done
