#!/usr/bin/env python3
"""Writes an IFC4X2 physical file of small instances of every instantiable entity, about the given
size, the same bytes for the same seed. The entities, their attributes, types and bounds come from
the committed schema model (ifc4x2/schema/IFC4X2.model.json). Rounds of one instance of each entity
follow each other until the size is reached: required attributes get a short value of their type
(a reference to an instance of the round of a fitting entity, a typed value for a select, the fewest
members an aggregate may have), optional ones a value four times in five, redeclared derived
ones *. One record in about two thousand gives a required attribute as $, so a read reports some
warnings.

    spf_generate_kinds.py OUT.ifc SIZE_MB [--seed N] [--model MODEL.json]
"""

import argparse
import json
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
MODEL = os.path.join(HERE, "..", "..", "ifc4x2", "schema", "IFC4X2.model.json")
GUID_CHARS = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz_$"
SIMPLE = {"REAL", "INTEGER", "NUMBER", "STRING", "BOOLEAN", "LOGICAL", "BINARY"}


class Schema:
    def __init__(self, model):
        self.defined = {d["name"]: d["underlying"] for d in model["definedTypes"]}
        self.defined.update({d["name"]: d["underlying"] for d in model["aggregationTypes"]})
        self.enums = {e["name"]: e["items"] for e in model["enumerations"]}
        self.selects = {s["name"]: s["members"] for s in model["selects"]}
        self.entities = {e["name"]: e for e in model["entities"]}
        self.concrete = [e["name"] for e in model["entities"] if not e["abstract"]]
        # The instantiable entities that are each entity or one of its subtypes.
        self.fitting = {name: [] for name in self.entities}
        self.cache = {}
        for name in self.concrete:
            t = name
            while t:
                self.fitting[t].append(name)
                t = self.entities[t]["supertype"]

    def positions(self, name):
        """(attribute, optional, type, derived) of every parameter, the root's first."""
        if name not in self.cache:
            self.cache[name] = self.find_positions(name)
        return self.cache[name]

    def find_positions(self, name):
        chain = []
        t = name
        while t:
            chain.append(self.entities[t])
            t = self.entities[t]["supertype"]
        chain.reverse()
        out = [[a["name"], a["optional"], a["type"], False, e["name"]] for e in chain for a in e["explicit"]]
        for e in chain:
            for d in e["derived"]:
                for p in out:
                    if d["redeclares"] and p[0] == d["name"] and p[4] == d["redeclares"]:
                        p[3] = True
        return [tuple(p[:4]) for p in out]

    def simple_kind(self, t):
        """The simple type a defined type rests on, or None."""
        for _ in range(16):
            if isinstance(t, str) and t.startswith("STRING"):
                return "STRING"
            if t in SIMPLE:
                return t
            if isinstance(t, str) and t in self.defined and isinstance(self.defined[t], str):
                t = self.defined[t]
                continue
            return None
        return None


class Writer:
    def __init__(self, schema, rnd):
        self.s = schema
        self.rnd = rnd
        self.numbers = {}  # entity of the round -> its instance number

    def guid(self):
        return "'" + "".join(self.rnd.choice(GUID_CHARS) for _ in range(22)) + "'"

    def simple(self, kind, type_name):
        if type_name == "IfcGloballyUniqueId":
            return self.guid()
        if kind == "REAL" or kind == "NUMBER":
            return self.rnd.choice(("0.", "1.", "2.5", "0.25", "100.", "1250.5", "-0.125", "3.E-05"))
        if kind == "INTEGER":
            return str(self.rnd.randint(1, 3))
        if kind == "STRING":
            return self.rnd.choice(("'a'", "'Name'", "'Level 2'", "''", "'Generated item'", "'M-20'"))
        if kind == "BOOLEAN":
            return self.rnd.choice((".T.", ".F."))
        if kind == "LOGICAL":
            return self.rnd.choice((".T.", ".F.", ".U."))
        return '"0A"'

    def reference(self, entity):
        return "#%d" % self.numbers[self.rnd.choice(self.s.fitting[entity])]

    def select(self, name, depth):
        members = self.s.selects[name]
        for _ in range(8):
            m = self.rnd.choice(members)
            if m in self.s.entities:
                if self.s.fitting[m]:
                    return self.reference(m)
                continue
            if m in self.s.selects:
                if depth < 4:
                    return self.select(m, depth + 1)
                continue
            inner = self.value(m, depth + 1)
            if inner is not None:
                return m.upper() + "(" + inner + ")"
        return None

    def aggregate(self, agg, depth):
        lower = max(1, agg["lower"])
        upper = agg["upper"]
        count = lower if upper == "?" else min(lower, upper)
        if agg["aggregate"] == "ARRAY" and upper != "?":
            count = upper - agg["lower"] + 1  # an ARRAY holds a value at every index
        members = []
        for _ in range(count):
            v = self.value(agg["of"], depth + 1)
            if v is None:
                return None
            members.append(v)
        if agg["aggregate"] == "SET" and len(set(members)) < len(members):
            # Members of a SET differ: pick again a few times, else write what is distinct.
            for _ in range(8):
                members = list(dict.fromkeys(members))
                if len(members) >= lower:
                    break
                v = self.value(agg["of"], depth + 1)
                if v is not None:
                    members.append(v)
        return "(" + ",".join(members) + ")"

    def value(self, t, depth=0):
        """The text of one value of type t, or None when none can be made."""
        if depth > 6:
            return None
        if isinstance(t, dict):
            return self.aggregate(t, depth)
        if t in self.s.entities:
            return self.reference(t) if self.s.fitting[t] else None
        if t in self.s.enums:
            return "." + self.s.enums[t][0] + "."
        if t in self.s.selects:
            return self.select(t, depth)
        if t in self.s.defined and isinstance(self.s.defined[t], dict):
            return self.aggregate(self.s.defined[t], depth)
        kind = self.s.simple_kind(t)
        return self.simple(kind, t) if kind else None

    def record(self, name, broken):
        params = []
        for attribute, optional, t, derived in self.s.positions(name):
            if derived:
                params.append("*")
            elif optional and self.rnd.random() < 0.2:
                params.append("$")
            elif broken and not optional:
                params.append("$")
                broken = False
            else:
                v = self.value(t)
                params.append("$" if v is None else v)
        return name.upper() + "(" + ",".join(params) + ")"


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("size_mb", type=float)
    ap.add_argument("--seed", type=int, default=31)
    ap.add_argument("--model", default=MODEL)
    a = ap.parse_args()
    with open(a.model, encoding="utf-8") as f:
        schema = Schema(json.load(f))
    rnd = random.Random(a.seed)
    w = Writer(schema, rnd)
    target = int(a.size_mb * 1e6)
    with open(a.out, "w", newline="\n", encoding="ascii") as f:
        head = ("ISO-10303-21;\nHEADER;\nFILE_DESCRIPTION(('ViewDefinition [ReferenceView]'),'2;1');\n"
                "FILE_NAME('kinds.ifc','2026-01-01T00:00:00',('Kestrel'),('Kestrel'),"
                f"'spf_generate_kinds seed {a.seed}','Kestrel','');\n"
                "FILE_SCHEMA(('IFC4X2'));\nENDSEC;\nDATA;\n")
        f.write(head)
        size = len(head)
        n = 0
        while size < target:
            w.numbers = {name: n + 1 + i for i, name in enumerate(schema.concrete)}
            chunk = []
            for name in schema.concrete:
                n += 1
                chunk.append("#%d=%s;\n" % (n, w.record(name, rnd.random() < 0.0005)))
            text = "".join(chunk)
            f.write(text)
            size += len(text)
        f.write("ENDSEC;\nEND-ISO-10303-21;\n")


if __name__ == "__main__":
    main()
