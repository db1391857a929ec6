#!/usr/bin/env bash
# Kestrel's imports and frames beside their yardsticks, measured side by side: each pair runs
# in turn (A B A B ...) under /usr/bin/time -v, pinned to the same CPUs, and one table gives the
# medians, their ratio and the peak memory of each. Files come from our own generators (meshgen,
# pcgen) and are read from the page cache (one warm-up read each before the runs).
#
# Usage: bench/yardsticks.sh [BUILD_DIR]   (default: build)
# Environment: KESTREL_YARDSTICK_DIR keeps the generated files there (made once), otherwise a
# fresh temporary folder is used and removed; KESTREL_YARDSTICK_RUNS (default 5) runs of each;
# KESTREL_YARDSTICK_CPUS (default 0-3) the CPUs both sides are pinned to;
# KESTREL_YARDSTICK_ONLY a pattern of the work names to run (e.g. "STL").
# Installs what it needs with apt when missing: assimp-utils, python3-pandas, libosmesa6-dev.
set -euo pipefail

build=${1:-build}
bin="$build/bin"
runs=${KESTREL_YARDSTICK_RUNS:-5}
cpus=${KESTREL_YARDSTICK_CPUS:-0-3}
only=${KESTREL_YARDSTICK_ONLY:-}
py=/usr/bin/python3

for tool in lmtool meshgen pcgen; do
    [[ -x "$bin/$tool" ]] || { echo "yardsticks: $bin/$tool is missing (build first)"; exit 1; }
done

missing=()
for pkg in assimp-utils python3-pandas libosmesa6-dev; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed" ||
        missing+=("$pkg")
done
if ((${#missing[@]})); then
    echo "yardsticks: installing ${missing[*]}"
    sudo=()
    [[ $(id -u) -eq 0 ]] || sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}" > /dev/null
fi

if [[ -n "${KESTREL_YARDSTICK_DIR:-}" ]]; then
    dir=$KESTREL_YARDSTICK_DIR
    mkdir -p "$dir"
else
    dir=$(mktemp -d "${TMPDIR:-/tmp}/kestrel-yardsticks.XXXXXX")
    trap 'rm -rf "$dir"' EXIT
fi
rows="$dir/rows.tsv"
: > "$rows"

# The inputs, made once.
make_input() { # file command...
    local f=$1
    shift
    [[ -s "$dir/$f" ]] || "$@" "$dir/$f"
}
make_input bin768k.stl "$bin/meshgen" --triangles 768000
make_input bin2m.stl "$bin/meshgen" --triangles 2000000
make_input ascii768k.stl "$bin/meshgen" --triangles 768000 --ascii
make_input obj1m.obj "$bin/meshgen" --triangles 1000000 --normals
make_input points10m.xyz "$bin/pcgen" --points 10000000 --seed 1 --fields 6
make_input points10m.pts "$bin/pcgen" --points 10000000 --seed 1 --fields 7
make_input tiny.lsf "$bin/lmtool" demo
[[ -s "$dir/grid2m.lsf" ]] || "$bin/lmtool" convert "$dir/bin2m.stl" "$dir/grid2m.lsf"

mb() { awk -v s="$(stat -c %s "$1")" 'BEGIN { printf "%.0f MB", s / 1e6 }'; }

# One run: appends "seconds kilobytes" to the file; the command's output goes to $dir/last.out.
# The wall time is read from the clock in nanoseconds around the run (time's own figure has only
# hundredths of a second, too coarse for runs of some tens of milliseconds); time gives the peak.
run_once() { # result-file command...
    local res=$1 t0 t1
    shift
    t0=$(date +%s%N)
    if ! /usr/bin/time -v -o "$dir/time.txt" taskset -c "$cpus" "$@" > "$dir/last.out" 2>&1; then
        echo "yardsticks: failed: $*" >&2
        tail -5 "$dir/last.out" >&2
        echo "nan 0" >> "$res"
        return 0
    fi
    t1=$(date +%s%N)
    awk -F': ' -v ns=$((t1 - t0)) '/Maximum resident set size/ { k = $2 }
                END { printf "%.4f %d\n", ns / 1e9, k }' "$dir/time.txt" >> "$res"
}

median() { # file column
    sort -g -k"$2","$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
        if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# One table row: work, Kestrel median, yardstick median, ratio, peak memory of each.
add_row() { # work kestrel-seconds yardstick-seconds kestrel-kb yardstick-kb
    printf '%s\t%s\t%s\t%s\t%s\n' "$@" >> "$rows"
}

# A B A B ... `runs` times each; the row's ratio is yardstick / Kestrel.
pair() { # work check-pattern -- kestrel command -- yardstick command
    local work=$1 check=$2
    shift 3
    [[ -z "$only" || "$work" == *$only* ]] || return 0
    local a=() b=()
    while [[ $1 != -- ]]; do a+=("$1"); shift; done
    shift
    b=("$@")
    rm -f "$dir/a.txt" "$dir/b.txt"
    cat "${a[-1]}" > /dev/null 2>&1 || true
    for ((i = 0; i < runs; ++i)); do
        run_once "$dir/a.txt" "${a[@]}"
        if [[ -n "$check" ]] && ! grep -q -- "$check" "$dir/last.out"; then
            echo "yardsticks: $work: Kestrel's output lacks \"$check\"" >&2
        fi
        run_once "$dir/b.txt" "${b[@]}"
    done
    add_row "$work" "$(median "$dir/a.txt" 1)" "$(median "$dir/b.txt" 1)" \
        "$(median "$dir/a.txt" 2)" "$(median "$dir/b.txt" 2)"
}

pandas() { # file rows-to-skip
    echo "import pandas as pd
d = pd.read_csv('$1', sep=' ', header=None, skiprows=$2, engine='c')
print(len(d))"
}

echo "yardsticks: $(date -u '+%F %T UTC'), $(nproc) CPUs, pinned to $cpus, $runs runs each"
echo "load at start: $(uptime)"

f=$dir/bin768k.stl
pair "binary STL, 768k triangles ($(mb "$f"))" "triangles: 768000" -- \
    "$bin/lmtool" info "$f" -- assimp info "$f" --raw
f=$dir/bin2m.stl
pair "binary STL, 2.0M triangles ($(mb "$f"))" "triangles: 2000000" -- \
    "$bin/lmtool" info "$f" -- assimp info "$f" --raw
f=$dir/ascii768k.stl
pair "ASCII STL, 768k triangles ($(mb "$f"))" "triangles: 768000" -- \
    "$bin/lmtool" info "$f" -- assimp info "$f" --raw
f=$dir/obj1m.obj
pair "OBJ, 1M triangles with normals ($(mb "$f"))" "triangles: 1000000" -- \
    "$bin/lmtool" info "$f" -- assimp info "$f" --raw
f=$dir/points10m.xyz
pair ".xyz, 10M points with colours ($(mb "$f")), pandas.read_csv" "points: 10000000" -- \
    "$bin/lmtool" info "$f" -- $py -c "$(pandas "$f" 0)"
f=$dir/points10m.pts
pair ".pts, 10M points with colours ($(mb "$f")), pandas.read_csv" "points: 10000000" -- \
    "$bin/lmtool" info "$f" -- $py -c "$(pandas "$f" 1)"

# The scene stream: the read rate after start-up, from a 2M-triangle stream against a tiny one
# (the time of a run that reads almost nothing). No yardstick.
if [[ -z "$only" || "scene stream" == *$only* ]]; then
    rm -f "$dir/a.txt" "$dir/b.txt"
    cat "$dir/grid2m.lsf" > /dev/null
    for ((i = 0; i < runs; ++i)); do
        run_once "$dir/a.txt" "$bin/lmtool" info "$dir/grid2m.lsf"
        run_once "$dir/b.txt" "$bin/lmtool" info "$dir/tiny.lsf"
    done
    big=$(median "$dir/a.txt" 1) small=$(median "$dir/b.txt" 1)
    rate=$(awk -v s="$(stat -c %s "$dir/grid2m.lsf")" -v a="$big" -v b="$small" \
        'BEGIN { printf "%.2f", (a > b ? s / (a - b) / 1e9 : 0) }')
    add_row "scene stream read, 2M triangles ($(mb "$dir/grid2m.lsf")): $rate GB/s after start-up" \
        "$big" "-" "$(median "$dir/a.txt" 2)" "-"
fi

# Frame rows: LM_OrreryRasterBench draws the same scene at 1280 x 800 on both sides: Kestrel's
# device (scene walk and software renderer) and Mesa's llvmpipe through OSMesa with the same
# mesh, points and transforms (present when the program was built with OSMesa). Each side runs in
# a process of its own, in turn; a row gives the median frame time (each process draws an untimed
# first frame, then times frames) and the peak memory of the process, scene data included. The
# render-mode rows set 2D wireframe (mode 0) and hidden line (mode 2) beside the shaded frame
# (mode 4) of the same shell: their "yardstick" is Kestrel's own shaded frame.
frames=$bin/LM_OrreryRasterBench
frame_seconds() { # benchmark-json
    $py -c 'import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
print("%.6f" % (runs[0]["real_time"] * unit[runs[0]["time_unit"]]) if runs else "nan")' "$1"
}
frame_once() { # result-file benchmark-name
    local res=$1 name=$2
    if ! /usr/bin/time -v -o "$dir/time.txt" taskset -c "$cpus" "$frames" \
        --benchmark_filter="^$name/" --benchmark_out="$dir/last.json" \
        --benchmark_out_format=json > "$dir/last.out" 2>&1; then
        echo "yardsticks: failed: $frames --benchmark_filter=^$name/" >&2
        tail -5 "$dir/last.out" >&2
        echo "nan 0" >> "$res"
        return 0
    fi
    # A program without the benchmark (an older build) gives no run: the row says nan.
    local secs
    secs=$(frame_seconds "$dir/last.json" 2> /dev/null) || secs=
    if [[ -z "$secs" || "$secs" == nan ]]; then
        echo "yardsticks: no frame from $frames --benchmark_filter=^$name/" >&2
        echo "nan 0" >> "$res"
        return 0
    fi
    printf '%s %s\n' "$secs" \
        "$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$dir/time.txt")" >> "$res"
}
frame_pair() { # work kestrel-benchmark yardstick-benchmark
    local work=$1 ours=$2 theirs=$3
    [[ -z "$only" || "$work" == *$only* ]] || return 0
    local have=0
    "$frames" --benchmark_list_tests | grep -q "^$theirs/" && have=1
    rm -f "$dir/a.txt" "$dir/b.txt"
    for ((i = 0; i < runs; ++i)); do
        frame_once "$dir/a.txt" "$ours"
        ((have)) && frame_once "$dir/b.txt" "$theirs"
    done
    if ((have)); then
        add_row "$work" "$(median "$dir/a.txt" 1)" "$(median "$dir/b.txt" 1)" \
            "$(median "$dir/a.txt" 2)" "$(median "$dir/b.txt" 2)"
    else
        add_row "$work (llvmpipe not built: no OSMesa)" "$(median "$dir/a.txt" 1)" "-" \
            "$(median "$dir/a.txt" 2)" "-"
    fi
}
if [[ -x "$frames" ]]; then
    frame_pair "frame 1280x800, 1M-triangle Gouraud shell, beside llvmpipe" \
        Frame/Kestrel/Shell1M Frame/Llvmpipe/Shell1M
    frame_pair "frame 1280x800, 10M points, beside llvmpipe" \
        Frame/Kestrel/Cloud10M Frame/Llvmpipe/Cloud10M
    frame_pair "frame 1280x800, 1M-triangle shell, 2D wireframe (mode 0) beside shaded (mode 4)" \
        Frame/Kestrel/ShellMode/0 Frame/Kestrel/Shell1M
    frame_pair "frame 1280x800, 1M-triangle shell, hidden line (mode 2) beside shaded (mode 4)" \
        Frame/Kestrel/ShellMode/2 Frame/Kestrel/Shell1M
else
    echo "yardsticks: $frames is missing: no frame rows"
fi

echo "load at end:   $(uptime)"
echo
awk -F'\t' 'BEGIN {
    printf "| %s | %s | %s | %s | %s | %s |\n", "work", "Kestrel", "yardstick", "ratio",
        "Kestrel peak", "yardstick peak"
    print "|---|---|---|---|---|---|" }
function secs(v) { return v == "-" ? "-" : sprintf("%.3f s", v) }
function peak(v) { return v == "-" ? "-" : sprintf("%.0f MB", v / 1024) }
{
    ratio = ($3 == "-" || $2 == 0) ? "-" : sprintf("%.2f", $3 / $2)
    printf "| %s | %s | %s | %s | %s | %s |\n", $1, secs($2), secs($3), ratio, peak($4), peak($5)
}' "$rows"
