#!/usr/bin/env python3
"""Converts the DATA section of a physical file into JSON of about the same size: one array per
record, [number, "NAME", parameters...], with strings, numbers and nested lists; enumerations,
references, "$" and "*" as strings, typed values as ["TYPE", value]. The yardstick's input.

    spf_to_json.py IN.ifc OUT.json
"""

import json
import re
import sys

TOKEN = re.compile(r"""\s*(?:
    (?P<str>'(?:[^']|'')*')
  | (?P<bin>"[0-9A-F]*")
  | (?P<num>[+-]?\d+(?:\.\d*)?(?:[Ee][+-]?\d+)?)
  | (?P<ref>\#\d+)
  | (?P<enum>\.[A-Za-z0-9_]+\.)
  | (?P<name>[A-Za-z_][A-Za-z0-9_]*)
  | (?P<p>[(),$*])
)""", re.X)


def parse(params):
    stack = [[]]
    pending = None
    for m in TOKEN.finditer(params):
        kind = m.lastgroup
        text = m.group(kind)
        if kind == "p":
            if text == "(":
                new = []
                if pending is not None:
                    stack[-1].append([pending, new])
                    pending = None
                else:
                    stack[-1].append(new)
                stack.append(new)
            elif text == ")":
                stack.pop()
            elif text in "$*":
                stack[-1].append(text)
        elif kind == "str":
            stack[-1].append(text[1:-1].replace("''", "'"))
        elif kind == "num":
            stack[-1].append(float(text) if ("." in text or "E" in text or "e" in text) else int(text))
        elif kind == "name":
            pending = text
        else:
            stack[-1].append(text)
    return stack[0]


def main():
    src, dst = sys.argv[1], sys.argv[2]
    with open(src, encoding="utf-8", errors="surrogateescape") as f:
        data = f.read()
    body = data[data.index("DATA;") + 5:data.rindex("ENDSEC;")]
    record = re.compile(r"#(\d+)\s*=\s*([A-Z0-9_]+)\s*\((.*)\);\s*$")
    out = ["["]
    first = True
    for line in body.split(";\n"):
        line = line.strip()
        if not line:
            continue
        m = record.match(line + ");" if not line.endswith(")") else line + ";")
        if not m:
            continue
        row = [int(m.group(1)), m.group(2)] + parse(m.group(3))
        out.append(("" if first else ",\n") + json.dumps(row, separators=(",", ":")))
        first = False
    out.append("]\n")
    with open(dst, "w") as f:
        f.write("".join(out))


if __name__ == "__main__":
    main()
