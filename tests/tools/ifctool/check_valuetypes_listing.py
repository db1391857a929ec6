"""`ifctool valuetypes` against the committed schema model: every enumeration line gives the item
count and the first and last item in declaration order, every select of the schema has its select
and pointer lines, and the aggregates of selects held by explicit attributes have their array, set
or list lines. Exit code 0 when the listing agrees, 1 with the differences otherwise."""

import json
import subprocess
import sys


def expected_lines(model):
    enums = sorted(model["enumerations"], key=lambda e: e["name"].encode())
    lines = []
    for e in enums:
        name, items = e["name"], e["items"]
        lines.append(f"KvIfc4x2::{name} 4 {len(items)} KvIfc4x2::k{name}_{items[0]} "
                     f"KvIfc4x2::k{name}_{items[-1]}")
    selects = {s["name"] for s in model["selects"]}
    held = {}
    for entity in model["entities"]:
        for attribute in entity["explicit"]:
            t = attribute["type"]
            if isinstance(t, dict) and isinstance(t.get("of"), str) and t["of"] in selects:
                held[t["of"]] = "Set" if t["aggregate"] == "SET" else "List"
    return lines, selects, held


def main(ifctool, model_path):
    with open(model_path, encoding="utf-8") as f:
        model = json.load(f)
    run = subprocess.run([ifctool, "valuetypes"], capture_output=True, text=True, timeout=120)
    if run.returncode != 0:
        print(f"ifctool valuetypes exited with {run.returncode}: {run.stderr}")
        return 1
    listed = run.stdout.splitlines()
    enum_lines, selects, held = expected_lines(model)
    problems = []
    if len(listed) != 385:
        problems.append(f"{len(listed)} lines instead of 385")
    for i, line in enumerate(enum_lines):
        got = listed[i] if i < len(listed) else "(missing)"
        if got != line:
            problems.append(f"line {i + 1}: {got!r} instead of {line!r}")
    rest = set(listed[len(enum_lines):])
    wanted = set()
    for s in selects:
        wanted.add(f"KvIfc4x2::{s}* 8 0 - -")
    for s, kind in held.items():
        wanted.add(f"KvArray<KvIfc4x2::{s}> 8 0 - -")
        wanted.add(f"KvDAI::{kind}<KvIfc4x2::{s}> 8 0 - -")
    for line in sorted(wanted - rest):
        problems.append(f"no line {line!r}")
    select_names = {line.split(" ")[0] for line in rest if " " in line}
    for s in sorted(selects):
        if f"KvIfc4x2::{s}" not in select_names:
            problems.append(f"no select line for {s}")
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2]))
