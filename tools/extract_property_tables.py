#!/usr/bin/env python3
"""Extracts the member and setter tables of the attribute properties from the documents that list them
into tests/data/ifc4x2/properties (run once; its output is committed).

usage: extract_property_tables.py FIRST SECOND THIRD OUT_DIR

FIRST, SECOND and THIRD are the documents of the three class ranges, in that order; the setter
table comes from FIRST.

members.tsv: range, entity, form (inline or factory), index, attribute, declared type,
placement category (empty for the inline form and the collections). The declared types of
the inline string properties that one document gives as KvAnsiString are written as KvString,
the type their getters yield and their setters accept.
setters.tsv: entity, attribute, variant, element type (aggregates only).
"""

import os
import re
import sys

_WORDS = {
    "wide text": "KvString", "real": "double", "integer": "int", "boolean": "KvDAI::Boolean",
    "logical": "KvDAI::Logical", "reference": "KvDAIObjectId", "references": "KvArray<KvDAIObjectId>",
    "reals": "KvArray<double>", "integers": "KvArray<int>", "texts": "KvArray<KvAnsiString>",
    "integer lists": "KvArray<KvArray<int>>", "real lists": "KvArray<KvArray<double>>",
    "reference lists": "KvArray<KvArray<KvDAIObjectId>>",
}
_SINGLE_STRING = "KvString"


def _rows(path, pattern, members_of):
    """(entity, form, members) of each line of `path` that `pattern` matches: its groups are the
    entity, the form and the text `members_of` turns into the (name, type) pairs."""
    rows = []
    for line in open(path, encoding="utf-8"):
        m = re.match(pattern, line.rstrip())
        if m:
            entity, form, body = m.groups()
            rows.append((entity, form, members_of(body)))
    return rows


def _first_range(path):
    """Lines like: - `IfcX` (factory; placement "IfcX", weight 1): `A` `T`; `B` `T`."""
    return _rows(path, r"- `(Ifc\w+)` \((inline|factory)[^)]*\): (.*)\.$",
                 lambda body: [re.match(r"`(\w+)` `([^`]+)`", p.strip()).groups() for p in body.split(";")])


def _word_type(text):
    text = text.strip()
    if text in _WORDS:
        return _WORDS[text]
    if text.startswith("selects "):
        return f"KvArray<{text.split('`')[1]}>"
    if text.startswith("select "):
        return f"{text.split('`')[1]}*"
    return text.strip("`")


def _second_range(path):
    """Table rows: | `IfcX` | factories | `A`: word; `B` (inverse): word |."""
    def members_of(body):
        return [(name.split("`")[1], _word_type(word))
                for name, word in (p.split(":", 1) for p in body.split("; "))]

    rows = _rows(path, r"\| `(Ifc\w+)` \| (inline|factories) \| (.*) \|$", members_of)
    return [(entity, "factory" if form == "factories" else "inline", members) for entity, form, members in rows]


def _one_type(text):
    """The type of a cell such as "KvAnsiString" or "KvArray<KvDAIObjectId>; collection form ..."."""
    text = text.split(";")[0].strip()
    return _SINGLE_STRING if text == "KvAnsiString" else text


def _third_range(path):
    """Table rows: | `IfcX` | factory | `A` (T), `B` (T) |."""
    return _rows(path, r"\| `(Ifc\w+)` \| (inline|factory) \| (.*) \|$",
                 lambda body: [(n, _one_type(t)) for n, t in re.findall(r"`(\w+)` \(([^)]*)\)", body)])


def _setters(paths):
    rows = []
    for path in paths:
        for line in open(path, encoding="utf-8"):
            m = re.match(r"- `(Ifc\w+)`: (.*)\.$", line.rstrip())
            if not m or "`" not in m.group(2):
                continue
            entity, body = m.groups()
            for p in body.split("; "):
                sm = re.match(r"`(\w+)` (aggregate of `([^`]+)`|\w+)$", p.strip())
                if not sm:
                    break
                name, variant, element = sm.groups()
                rows.append((entity, name, "aggregate" if element else variant, element or ""))
    return rows


def main(argv):
    if len(argv) != 5:
        print(__doc__, file=sys.stderr)
        return 2
    documents, out = argv[1:4], argv[4]
    ranges = [(1, _first_range(documents[0])), (2, _second_range(documents[1])), (3, _third_range(documents[2]))]
    os.makedirs(out, exist_ok=True)
    with open(os.path.join(out, "members.tsv"), "w", encoding="utf-8") as f:
        for number, rows in ranges:
            for entity, form, members in rows:
                for index, (name, declared) in enumerate(members):
                    if declared == "KvAnsiString":
                        declared = _SINGLE_STRING
                    category = entity if form == "factory" else ""
                    if (entity, name) in (("IfcObjectDefinition", "IsDecomposedBy"),
                                          ("IfcSpatialElement", "ContainsElements")):
                        category = ""
                    f.write(f"{number}\t{entity}\t{form}\t{index}\t{name}\t{declared}\t{category}\n")
    with open(os.path.join(out, "setters.tsv"), "w", encoding="utf-8") as f:
        setter_paths = [documents[0]]
        for entity, name, variant, element in _setters(setter_paths):
            f.write(f"{entity}\t{name}\t{variant}\t{element}\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
