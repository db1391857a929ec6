#!/usr/bin/env bash
# Kestrel's imports and frames beside their yardsticks, measured side by side: each pair runs
# in turn (A B A B ...) under /usr/bin/time, pinned to the same CPUs, on one, two and four CPUs,
# and one table gives for each the medians of wall, user and system time, the ratio of the wall
# medians, the spread of Kestrel's runs (slowest / fastest), its system time against its wall
# time and the peak memory of each. Files come from our own generators (meshgen, pcgen) and are
# read from the page cache (one warm-up read each before the runs).
#
# Usage: bench/yardsticks.sh [BUILD_DIR]   (default: build)
# The build folder is only read: the script never configures or builds it (build it first).
# Environment: KESTREL_YARDSTICK_DIR keeps the generated files there (made once), otherwise a
# fresh temporary folder is used and removed; KESTREL_YARDSTICK_RUNS (default 5) runs of each;
# KESTREL_YARDSTICK_CPUS (default "0 0-1 0-3") the CPU sets, one after the other, that both sides
# are pinned to; KESTREL_YARDSTICK_ONLY a pattern of the work names to run (e.g. "STL");
# KESTREL_YARDSTICK_LLVMPIPE a frame benchmark built with OSMesa in a folder of its own, for the
# llvmpipe side of the frame rows when the build's own was built without it (the script prints
# how to make one).
# Installs what it needs with apt when missing: assimp-utils, python3-pandas; web-ifc with npm
# (see the physical-file rows).
set -euo pipefail

build=${1:-build}
bin="$build/bin"
runs=${KESTREL_YARDSTICK_RUNS:-5}
read -r -a cpu_sets <<< "${KESTREL_YARDSTICK_CPUS:-0 0-1 0-3}"
cpus=${cpu_sets[0]}
only=${KESTREL_YARDSTICK_ONLY:-}
py=/usr/bin/python3

for tool in lmtool meshgen pcgen ifctool; do
    [[ -x "$bin/$tool" ]] || { echo "yardsticks: $bin/$tool is missing (build first)"; exit 1; }
done

missing=()
for pkg in assimp-utils python3-pandas; do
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
make_input obj1m-plain.obj "$bin/meshgen" --triangles 1000000
make_input points10m.xyz "$bin/pcgen" --points 10000000 --seed 1 --fields 6
make_input points10m.pts "$bin/pcgen" --points 10000000 --seed 1 --fields 7
make_input tiny.lsf "$bin/lmtool" demo
[[ -s "$dir/grid2m.lsf" ]] || "$bin/lmtool" convert "$dir/bin2m.stl" "$dir/grid2m.lsf"
[[ -s "$dir/spf128.ifc" ]] || $py "$(dirname "$0")/ifc4x2/spf_generate.py" "$dir/spf128.ifc" 128
[[ -s "$dir/spf128-webifc.ifc" ]] ||
    sed '0,/IFC4X2/s//IFC4X3_ADD2/' "$dir/spf128.ifc" > "$dir/spf128-webifc.ifc"
[[ -s "$dir/kinds128.ifc" ]] ||
    $py "$(dirname "$0")/ifc4x2/spf_generate_kinds.py" "$dir/kinds128.ifc" 128
[[ -s "$dir/kinds128-webifc.ifc" ]] ||
    sed '0,/IFC4X2/s//IFC4X3_ADD2/' "$dir/kinds128.ifc" > "$dir/kinds128-webifc.ifc"

mb() { awk -v s="$(stat -c %s "$1")" 'BEGIN { printf "%.0f MB", s / 1e6 }'; }

# One run: appends "seconds user system kilobytes" to the file; the command's output goes to
# $dir/last.out. The wall time is read from the clock in nanoseconds around the run (time's own
# figure has only hundredths of a second, too coarse for runs of some tens of milliseconds); time
# gives the user and system time and the peak.
run_once() { # result-file command...
    local res=$1 t0 t1
    shift
    t0=$(date +%s%N)
    if ! /usr/bin/time -f "%U %S %M" -o "$dir/time.txt" taskset -c "$cpus" "$@" \
        > "$dir/last.out" 2>&1; then
        echo "yardsticks: failed: $*" >&2
        tail -5 "$dir/last.out" >&2
        echo "nan nan nan 0" >> "$res"
        return 0
    fi
    t1=$(date +%s%N)
    awk -v ns=$((t1 - t0)) 'END { printf "%.4f %s %s %d\n", ns / 1e9, $1, $2, $3 }' \
        "$dir/time.txt" >> "$res"
}

median() { # file column ("-" for a column without figures)
    sort -g -k"$2","$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END {
        if (v[1] == "-") print "-"
        else if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Slowest over fastest of a column.
spread() { # file column
    awk -v c="$2" 'NR == 1 || $c < lo { lo = $c } NR == 1 || $c > hi { hi = $c }
        END { if (lo > 0) printf "%.2f", hi / lo; else print "-" }' "$1"
}

# The CPUs of a set such as 0-3 or 0,2.
cores_of() { # cpu-set
    awk -v s="$1" 'BEGIN { n = split(s, part, ","); c = 0
        for (i = 1; i <= n; ++i) { if (split(part[i], r, "-") == 2) c += r[2] - r[1] + 1; else ++c }
        print c }'
}

# One table row: work, cores, then for Kestrel and the yardstick the medians of wall, user and
# system time and of the peak, and Kestrel's spread ("-" where a side has no figure).
add_row() { # work kestrel-file yardstick-file|-
    local k=$2 y=$3
    local ky=("$(median "$k" 1)" "$(median "$k" 2)" "$(median "$k" 3)")
    local yy=(- - -) ykb=-
    if [[ "$y" != - ]]; then
        yy=("$(median "$y" 1)" "$(median "$y" 2)" "$(median "$y" 3)")
        ykb=$(median "$y" 4)
    fi
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$1" "$(cores_of "$cpus")" \
        "${ky[@]}" "${yy[@]}" "$(median "$k" 4)" "$ykb" "$(spread "$k" 1)" >> "$rows"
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
    add_row "$work" "$dir/a.txt" "$dir/b.txt"
}

pandas() { # file rows-to-skip
    echo "import pandas as pd
d = pd.read_csv('$1', sep=' ', header=None, skiprows=$2, engine='c')
print(len(d))"
}

# One import (`lmtool info`) beside assimp's (`assimp info --raw`) or pandas'
# (`pandas.read_csv` after skipping rows) reading of the same file.
import_pair() { # work check-pattern file assimp|pandas [rows-to-skip]
    local f=$3
    if [[ $4 == assimp ]]; then
        pair "$1 ($(mb "$f"))" "$2" -- "$bin/lmtool" info "$f" -- assimp info "$f" --raw
    else
        pair "$1 ($(mb "$f")), pandas.read_csv" "$2" -- \
            "$bin/lmtool" info "$f" -- $py -c "$(pandas "$f" "$5")"
    fi
}

# The imports beside assimp and pandas.
import_rows() {
    import_pair "binary STL, 768k triangles" "triangles: 768000" "$dir/bin768k.stl" assimp
    import_pair "binary STL, 2.0M triangles" "triangles: 2000000" "$dir/bin2m.stl" assimp
    import_pair "ASCII STL, 768k triangles" "triangles: 768000" "$dir/ascii768k.stl" assimp
    import_pair "OBJ, 1M triangles with normals" "triangles: 1000000" "$dir/obj1m.obj" assimp
    # Without normals: the vertices at one position are welded for shading.
    import_pair "OBJ, 1M triangles without normals" "triangles: 1000000" "$dir/obj1m-plain.obj" \
        assimp
    import_pair ".xyz, 10M points with colours" "points: 10000000" "$dir/points10m.xyz" pandas 0
    import_pair ".pts, 10M points with colours" "points: 10000000" "$dir/points10m.pts" pandas 1
}

# The scene stream: the read rate after start-up, from a 2M-triangle stream against a tiny one
# (the time of a run that reads almost nothing). No yardstick.
stream_row() {
    [[ -z "$only" || "scene stream" == *$only* ]] || return 0
    rm -f "$dir/a.txt" "$dir/b.txt"
    cat "$dir/grid2m.lsf" > /dev/null
    for ((i = 0; i < runs; ++i)); do
        run_once "$dir/a.txt" "$bin/lmtool" info "$dir/grid2m.lsf"
        run_once "$dir/b.txt" "$bin/lmtool" info "$dir/tiny.lsf"
    done
    local big small rate
    big=$(median "$dir/a.txt" 1) small=$(median "$dir/b.txt" 1)
    rate=$(awk -v s="$(stat -c %s "$dir/grid2m.lsf")" -v a="$big" -v b="$small" \
        'BEGIN { printf "%.2f", (a > b ? s / (a - b) / 1e9 : 0) }')
    add_row "scene stream read, 2M triangles ($(mb "$dir/grid2m.lsf")): $rate GB/s after start-up" \
        "$dir/a.txt" -
}

# Physical files: `ifctool stats` (a full read: every record parsed and checked against the
# schema's rules, its references and inverses linked) beside web-ifc's OpenModel (npm package
# web-ifc under the system's node, installed outside the repository into $KESTREL_WEBIFC_DIR, by
# default /tmp/kestrel-webifc), both as whole processes on the seeded 128 MB IFC4X2 files, one of
# buildings and one of small instances of every entity (their schema named IFC4X3_ADD2 for
# web-ifc); then
# `ifctool copy` with its write rate from its time less that of `ifctool stats` (the same read).
# Without node or npm, or when web-ifc cannot be installed, the script says so and gives the read
# row without its yardstick.
webifc=${KESTREL_WEBIFC_DIR:-/tmp/kestrel-webifc}
webifc_ready() {
    if ! command -v node > /dev/null || ! command -v npm > /dev/null; then
        echo "yardsticks: node or npm is missing: the physical-file read has no web-ifc yardstick"
        return 1
    fi
    if [[ ! -d "$webifc/node_modules/web-ifc" ]]; then
        echo "yardsticks: installing web-ifc into $webifc"
        mkdir -p "$webifc"
        if ! (cd "$webifc" && npm install --no-save --no-audit --no-fund web-ifc > npm.log 2>&1); then
            echo "yardsticks: npm could not install web-ifc (see $webifc/npm.log): no yardstick"
            return 1
        fi
    fi
    cat > "$webifc/open-model.js" << 'JS'
const fs = require('fs');
const WebIFC = require('web-ifc');
(async () => {
    const api = new WebIFC.IfcAPI();
    await api.Init();
    const model = api.OpenModel(new Uint8Array(fs.readFileSync(process.argv[2])));
    console.log('lines ' + api.GetAllLines(model).size());
    api.CloseModel(model);
})();
JS
}
physical_file_rows() {
    [[ -z "$only" || "physical-file" == *$only* ]] || return 0
    local f=$dir/spf128.ifc w=$dir/spf128-webifc.ifc
    local work="physical-file read, ifctool stats ($(mb "$f"))"
    if webifc_ready; then
        cat "$w" > /dev/null
        pair "$work beside web-ifc OpenModel" "errors 0" -- "$bin/ifctool" stats "$f" -- \
            node "$webifc/open-model.js" "$w"
        cat "$dir/kinds128-webifc.ifc" > /dev/null
        pair "physical-file read, every entity, ifctool stats ($(mb "$dir/kinds128.ifc")) beside \
web-ifc OpenModel" "errors 0" -- "$bin/ifctool" stats "$dir/kinds128.ifc" -- \
            node "$webifc/open-model.js" "$dir/kinds128-webifc.ifc"
    else
        rm -f "$dir/a.txt"
        cat "$f" > /dev/null
        for ((i = 0; i < runs; ++i)); do run_once "$dir/a.txt" "$bin/ifctool" stats "$f"; done
        add_row "$work, no web-ifc" "$dir/a.txt" -
    fi
    rm -f "$dir/a.txt" "$dir/b.txt"
    for ((i = 0; i < runs; ++i)); do
        run_once "$dir/a.txt" "$bin/ifctool" copy "$f" "$dir/spf128-copy.ifc"
        run_once "$dir/b.txt" "$bin/ifctool" stats "$f"
    done
    rm -f "$dir/spf128-copy.ifc"
    local rate
    rate=$(awk -v s="$(stat -c %s "$f")" -v a="$(median "$dir/a.txt" 1)" \
        -v b="$(median "$dir/b.txt" 1)" 'BEGIN { printf "%.0f", (a > b ? s / (a - b) / 1e6 : 0) }')
    add_row "physical-file write, ifctool copy ($(mb "$f")): $rate MB/s beyond stats" \
        "$dir/a.txt" -
}

# Frame rows: LM_OrreryRasterBench draws the same scene at 1280 x 800 on both sides: Kestrel's
# device (scene walk and software renderer) and Mesa's llvmpipe through OSMesa with the same
# mesh, points and transforms (present when the program was built with OSMesa; else the
# llvmpipe side comes from $KESTREL_YARDSTICK_LLVMPIPE, or the rows go without it). Each side runs in
# a process of its own, in turn; a row gives the median frame time (each process draws an untimed
# first frame, then times frames) and the peak memory of the process, scene data included. The
# render-mode rows set 2D wireframe (mode 0) and hidden line (mode 2) beside the shaded frame
# (mode 4) of the same shell: their "yardstick" is Kestrel's own shaded frame.
frames=$bin/LM_OrreryRasterBench
llvmpipe=${KESTREL_YARDSTICK_LLVMPIPE:-}
frame_seconds() { # benchmark-json
    $py -c 'import json, sys
runs = [b for b in json.load(open(sys.argv[1]))["benchmarks"] if b.get("run_type") == "iteration"]
unit = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}
print("%.6f" % (runs[0]["real_time"] * unit[runs[0]["time_unit"]]) if runs else "nan")' "$1"
}
frame_once() { # result-file program benchmark-name
    local res=$1 program=$2 name=$3
    if ! /usr/bin/time -v -o "$dir/time.txt" taskset -c "$cpus" "$program" \
        --benchmark_filter="^$name/" --benchmark_out="$dir/last.json" \
        --benchmark_out_format=json > "$dir/last.out" 2>&1; then
        echo "yardsticks: failed: $program --benchmark_filter=^$name/" >&2
        tail -5 "$dir/last.out" >&2
        echo "nan - - 0" >> "$res"
        return 0
    fi
    # A program without the benchmark (an older build) gives no run: the row says nan.
    local secs
    secs=$(frame_seconds "$dir/last.json" 2> /dev/null) || secs=
    if [[ -z "$secs" || "$secs" == nan ]]; then
        echo "yardsticks: no frame from $program --benchmark_filter=^$name/" >&2
        echo "nan - - 0" >> "$res"
        return 0
    fi
    # The frame's time; the process's user and system time would be the scene's making too.
    printf '%s - - %s\n' "$secs" \
        "$(awk -F': ' '/Maximum resident set size/ { print $2 }' "$dir/time.txt")" >> "$res"
}
frame_pair() { # work kestrel-benchmark yardstick-benchmark
    local work=$1 ours=$2 theirs=$3
    [[ -z "$only" || "$work" == *$only* ]] || return 0
    # The yardstick side from the build's program, else from $llvmpipe, when either lists it.
    local other=
    if lists "$frames" "$theirs"; then
        other=$frames
    elif [[ -n "$llvmpipe" ]] && lists "$llvmpipe" "$theirs"; then
        other=$llvmpipe
    fi
    rm -f "$dir/a.txt" "$dir/b.txt"
    for ((i = 0; i < runs; ++i)); do
        frame_once "$dir/a.txt" "$frames" "$ours"
        [[ -n "$other" ]] && frame_once "$dir/b.txt" "$other" "$theirs"
    done
    if [[ -n "$other" ]]; then
        add_row "$work" "$dir/a.txt" "$dir/b.txt"
    else
        add_row "$work (no llvmpipe frame benchmark)" "$dir/a.txt" -
    fi
}
frame_rows() {
    if [[ ! -x "$frames" ]]; then
        echo "yardsticks: $frames is missing: no frame rows"
        return 0
    fi
    frame_pair "frame 1280x800, 1M-triangle Gouraud shell, beside llvmpipe" \
        Frame/Kestrel/Shell1M Frame/Llvmpipe/Shell1M
    frame_pair "frame 1280x800, 10M points, beside llvmpipe" \
        Frame/Kestrel/Cloud10M Frame/Llvmpipe/Cloud10M
    frame_pair "frame 1280x800, 1M-triangle shell, 2D wireframe (mode 0) beside shaded (mode 4)" \
        Frame/Kestrel/ShellMode/0 Frame/Kestrel/Shell1M
    frame_pair "frame 1280x800, 1M-triangle shell, hidden line (mode 2) beside shaded (mode 4)" \
        Frame/Kestrel/ShellMode/2 Frame/Kestrel/Shell1M
}

# Whether a frame benchmark program lists a benchmark.
lists() { # program benchmark
    [[ -x "$1" ]] && "$1" --benchmark_list_tests 2> /dev/null | grep -q "^$2/"
}

# A frame benchmark built without OSMesa has no llvmpipe side. The build folder is not touched:
# the script says how to build one with OSMesa in a folder of its own and runs the rows it can.
if [[ -x "$frames" ]] && ! lists "$frames" Frame/Llvmpipe/Shell1M &&
    ! lists "$llvmpipe" Frame/Llvmpipe/Shell1M; then
    root=$(cd "$(dirname "$0")/.." && pwd)
    echo "yardsticks: $frames has no llvmpipe side (built without OSMesa), nor has" \
        "\$KESTREL_YARDSTICK_LLVMPIPE: the frame rows go without it. For them:"
    echo "  apt-get install -y libosmesa6-dev"
    echo "  cmake -S $root -B $root/build-osmesa -G Ninja -DCMAKE_BUILD_TYPE=Release" \
        "-DKESTREL_BUILD_TESTS=OFF -DKESTREL_BUILD_VIEWER=OFF"
    echo "  cmake --build $root/build-osmesa --target LM_OrreryRasterBench"
    echo "  KESTREL_YARDSTICK_LLVMPIPE=$root/build-osmesa/bin/LM_OrreryRasterBench $0 $*"
fi

echo "yardsticks: $(date -u '+%F %T UTC'), $(nproc) CPUs, pinned to ${cpu_sets[*]} in turn," \
    "$runs runs each"
for cpus in "${cpu_sets[@]}"; do
    echo "CPUs $cpus, load at start: $(uptime)"
    import_rows
    stream_row
    physical_file_rows
    frame_rows
done
echo "load at end:   $(uptime)"
echo
awk -F'\t' 'BEGIN {
    printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", "work", "CPUs",
        "Kestrel wall (user, system)", "yardstick wall (user, system)", "ratio",
        "Kestrel slowest / fastest", "Kestrel system / wall", "Kestrel peak", "yardstick peak"
    print "|---|---|---|---|---|---|---|---|---|" }
function num(v) { return v != "-" && v != "nan" }
function secs(v) { return num(v) ? sprintf("%.3f s", v) : v }
function times(w, u, s) {
    return num(u) ? sprintf("%s (%s, %s)", secs(w), secs(u), secs(s)) : secs(w) }
function peak(v) { return num(v) ? sprintf("%.0f MB", v / 1024) : "-" }
{
    ratio = (num($3) && num($6) && $3 > 0) ? sprintf("%.2f", $6 / $3) : "-"
    sys = (num($5) && num($3) && $3 > 0) ? sprintf("%.2f", $5 / $3) : "-"
    printf "| %s | %s | %s | %s | %s | %s | %s | %s | %s |\n", $1, $2, times($3, $4, $5),
        times($6, $7, $8), ratio, $11, sys, peak($9), peak($10)
}' "$rows"
