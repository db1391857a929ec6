#!/usr/bin/env python3
"""Physical-file figures against their yardsticks, measured in one run on one, two and four CPUs.

Generates the seeded files (10 MB and 100 MB by default), converts each once to JSON, then takes,
for each CPU set in turn, 5 runs of: the plain sequential read of the file from the page cache,
the lexer alone, the full read into a model and the write (JoinerySpfBench; the read and the
write use as many threads as the set has CPUs), Python's json.loads on the JSON with its garbage
collector off, and `ifctool stats` / `ifctool copy` as a user runs them (process start, module
load, peak memory, user and system time, slowest / fastest run). Prints seconds, MB/s of the
.ifc bytes and instances per second as medians with min-max, each against its target for the
set's CPU count: the read (and `ifctool stats`) at 100 / 150 / 200 MB/s on 1 / 2 / 4 CPUs, the
write at 150 / 200 / 300 MB/s, and `ifctool copy`, which reads then writes, within the sum of the
two. The phases of the copy process (start and module load, read, write, exit) come from further
runs under `strace --seccomp-bpf`, which stops the process only at the few system calls that
bound them: the open of IN, the creation of the temporary OUT file, the rename onto OUT and the
exit.

    spf_bench.py BUILD_BIN_DIR [--work DIR] [--sizes 10,100] [--runs 5] [--cpus "0 0-1 0-3"]
"""

import argparse
import gc
import json
import os
import re
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
# Bytes per second by CPU count (a count between two takes the lower one's).
READ_TARGETS = {1: 100e6, 2: 150e6, 4: 200e6}
WRITE_TARGETS = {1: 150e6, 2: 200e6, 4: 300e6}


def cpu_count(cpus):
    """The CPUs of a set such as 0-3 or 0,2."""
    count = 0
    for part in cpus.split(","):
        lo, _, hi = part.partition("-")
        count += int(hi or lo) - int(lo) + 1
    return count


def target(targets, cpus):
    return targets[max(c for c in targets if c <= max(1, cpu_count(cpus)))]


def median_range(values):
    return statistics.median(values), min(values), max(values)


def fmt(name, seconds, size, instances):
    med, lo, hi = median_range(seconds)
    mbs = size / 1e6 / med
    ips = instances / med if instances else 0
    return (f"{name:<22} {med:8.3f} s ({lo:.3f}-{hi:.3f})  {mbs:8.1f} MB/s "
            f"({size / 1e6 / hi:.1f}-{size / 1e6 / lo:.1f})  {ips / 1e6:6.2f} M inst/s")


def against(seconds, budget):
    med = statistics.median(seconds)
    return f"  {med / budget * 100:3.0f}% of {budget:.3f} s" + ("" if med <= budget else " OVER")


def bench_cpp(binary, path, runs, cpu):
    env = dict(os.environ, KESTREL_SPF_BENCH_FILE=path)
    out = subprocess.run(["taskset", "-c", cpu, binary, f"--benchmark_repetitions={runs}",
                          "--benchmark_format=json"], env=env, capture_output=True, text=True,
                         check=True, cwd=os.path.dirname(binary)).stdout
    results = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        results.setdefault(b["run_name"], []).append(b["real_time"] / 1000.0)  # ms -> s
    return results


def timed(cmd, cpu):
    t = time.perf_counter()
    p = subprocess.run(["/usr/bin/time", "-f", "%M %U %S", "taskset", "-c", cpu] + cmd,
                       capture_output=True, text=True)
    elapsed = time.perf_counter() - t
    peak_kb, user, system = p.stderr.strip().splitlines()[-1].split()
    return elapsed, int(peak_kb), p.returncode, p.stdout, float(user), float(system)


STRACE_LINE = re.compile(r"^(?:\d+ +)?(\d+\.\d+) (.*)$")


def copy_phases(ifctool, src, dst, cpu):
    """Seconds of start, read, write and exit of one `ifctool copy` under strace; None when the
    trace lacks a boundary."""
    with tempfile.NamedTemporaryFile(mode="r", suffix=".strace") as log:
        subprocess.run(["taskset", "-c", cpu, "strace", "-f", "--seccomp-bpf", "-ttt", "-o", log.name,
                        "-e", "trace=execve,openat,rename,renameat,renameat2,exit_group",
                        ifctool, "copy", src, dst], capture_output=True, check=False)
        events = [m.groups() for m in map(STRACE_LINE.match, log.read().splitlines()) if m]
    marks = {}
    for stamp, call in events:
        t = float(stamp)
        if call.startswith("execve(") and "start" not in marks:
            marks["start"] = t
        elif call.startswith("openat(") and f'"{src}"' in call and "read" not in marks:
            marks["read"] = t
        elif call.startswith("openat(") and f'"{dst}.' in call and "O_CREAT" in call:
            marks["write"] = t
        elif call.startswith("rename") and f'"{dst}"' in call:
            marks["renamed"] = t
        elif call.startswith("exit_group("):  # the process's end (its threads end with exit)
            marks.setdefault("end", t)
    if len(marks) != 5:
        return None
    return (marks["read"] - marks["start"], marks["write"] - marks["read"],
            marks["renamed"] - marks["write"], marks["end"] - marks["renamed"])


def measure(a, binary, ifctool, path, jpath, nbytes, instances, cpus):
    print(f"\nCPUs {cpus} ({cpu_count(cpus)}), load average {os.getloadavg()[0]:.1f}")
    cpp = bench_cpp(binary, path, a.runs, cpus)
    print(fmt("plain read (ceiling)", cpp["BM_SpfPlainRead"], nbytes, instances))
    print(fmt("lexer alone", cpp["BM_SpfLexer"], nbytes, instances))
    read_budget = nbytes / target(READ_TARGETS, cpus)
    write_budget = nbytes / target(WRITE_TARGETS, cpus)
    print(fmt("full read", cpp["BM_SpfRead"], nbytes, instances) +
          against(cpp["BM_SpfRead"], read_budget))
    print(fmt("write", cpp["BM_SpfWrite"], nbytes, instances) +
          against(cpp["BM_SpfWrite"], write_budget))
    copy = path + ".copy"
    for name, cmd, budget in (("ifctool stats", [ifctool, "stats", path], read_budget),
                              ("ifctool copy", [ifctool, "copy", path, copy],
                               read_budget + write_budget)):
        runs = [timed(cmd, cpus) for _ in range(a.runs)]
        walls = [r[0] for r in runs]
        peak = max(r[1] for r in runs) / 1024
        user = statistics.median(r[4] for r in runs)
        system = statistics.median(r[5] for r in runs)
        print(fmt(name, walls, nbytes, instances) +
              f"  peak {peak:.0f} MB, exit {runs[0][2]}" + against(walls, budget) +
              f"  (user {user:.2f} s, system {system:.2f} s, system / wall "
              f"{system / statistics.median(walls):.2f}, slowest / fastest "
              f"{max(walls) / min(walls):.2f})")
    phases = [p for p in (copy_phases(ifctool, path, copy, cpus) for _ in range(a.runs)) if p]
    if phases:
        print(f"ifctool copy phases under strace ({len(phases)} runs):")
        for i, (name, budget) in enumerate((("start and module load", None),
                                            ("read", read_budget), ("write", write_budget),
                                            ("exit", None))):
            seconds = [p[i] for p in phases]
            if budget:
                print(fmt(f"  {name}", seconds, nbytes, instances) + against(seconds, budget))
            else:
                med, lo, hi = median_range(seconds)
                print(f"  {name:<20} {med:8.3f} s ({lo:.3f}-{hi:.3f})")
    if os.path.exists(copy):
        os.unlink(copy)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("bin")
    ap.add_argument("--work", default=None)
    ap.add_argument("--sizes", default="10,100")
    ap.add_argument("--runs", type=int, default=5)
    ap.add_argument("--cpus", default="0 0-1 0-3")
    a = ap.parse_args()
    work = a.work or tempfile.mkdtemp(prefix="spf-bench-")
    binary = os.path.join(os.path.abspath(a.bin), "JoinerySpfBench")
    ifctool = os.path.join(os.path.abspath(a.bin), "ifctool")
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores; CPU sets {a.cpus}")
    for size in [float(s) for s in a.sizes.split(",")]:
        path = os.path.join(work, f"generated-{size:g}MB.ifc")
        if not os.path.exists(path):
            subprocess.run([sys.executable, os.path.join(HERE, "spf_generate.py"), path, str(size)],
                           check=True)
        jpath = path[:-4] + ".json"
        if not os.path.exists(jpath):
            subprocess.run([sys.executable, os.path.join(HERE, "spf_to_json.py"), path, jpath],
                           check=True)
        nbytes = os.path.getsize(path)
        stats = subprocess.run([ifctool, "stats", path], capture_output=True, text=True).stdout
        instances = int(re.search(r"instances (\d+)", stats).group(1))
        print(f"\n{os.path.basename(path)}: {nbytes / 1e6:.1f} MB, {instances} instances, "
              f"JSON {os.path.getsize(jpath) / 1e6:.1f} MB")
        with open(jpath) as f:
            text = f.read()
        loads = []
        for _ in range(a.runs):
            gc.disable()
            t = time.perf_counter()
            json.loads(text)
            loads.append(time.perf_counter() - t)
            gc.enable()
        print(fmt("json.loads (gc off)", loads, nbytes, instances))
        del text
        for cpus in a.cpus.split():
            measure(a, binary, ifctool, path, jpath, nbytes, instances, cpus)


if __name__ == "__main__":
    main()
