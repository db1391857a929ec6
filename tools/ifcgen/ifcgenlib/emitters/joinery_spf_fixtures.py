"""Family joinery-spf-fixtures: physical files for the field transfer tests.

`KvIfc4x2SpfFull.ifc` holds one instance of every instantiable entity (records numbered in byte
order of the names) with every explicit attribute set: per-kind values, references to instances of
a fitting type, select alternatives taken in turn, aggregates of two or three members within their
bounds, enumeration items in turn. `KvIfc4x2SpfSparse.ifc` is the same with every OPTIONAL
attribute "$". The first line is the generator's banner as a comment. Every value is written in
the form the writer gives it (SET members in the order a read set keeps them), so reading a fixture
and writing it again gives the same bytes.
"""

from .joinery import source_inputs
from .templates import banner

FAMILY = "joinery-spf-fixtures"
FULL = "KvIfc4x2SpfFull.ifc"
SPARSE = "KvIfc4x2SpfSparse.ifc"
OUTPUTS = (FULL, SPARSE)

_REALS = ("1.5", "0.25", "2.", "-3.75", "1.E-07", "1234.5", "0.", "-0.")
_INTS = ("3", "7", "-2", "0", "42")
_STRINGS = ("'Text'", "'it''s'", "'caf\\X\\E9'", "'a\\\\b'", "''")


class _Maker:
    def __init__(self, schema, sparse):
        self.s = schema
        self.sparse = sparse
        self.numbers = {}
        order = sorted((e for e in schema.entities if e.instantiable), key=lambda e: e.name)
        for i, e in enumerate(order):
            self.numbers[e.name] = i + 1
        self.order = order
        self.selects = {x.name: x for x in schema.selects}
        self.turn = 0

    def next(self, n):
        self.turn += 1
        return self.turn % n

    def candidates(self, target):
        """Record numbers of the instances that are of `target` or a subtype, ascending."""
        t = self.s.entity[target]
        return sorted(self.numbers[e.name] for e in self.order if e is t or t in e.ancestors)

    def ref(self, target):
        c = self.candidates(target)
        return f"#{c[self.next(len(c))]}" if c else "$"

    def simple(self, kind, target=None):
        if kind in ("real", "number"):
            return _REALS[self.next(len(_REALS))]
        if kind == "integer":
            return _INTS[self.next(len(_INTS))]
        if kind == "string":
            return _STRINGS[self.next(len(_STRINGS))]
        if kind == "binary":
            return '"0A1"'
        if kind == "boolean":
            return (".T.", ".F.")[self.next(2)]
        if kind == "logical":
            return (".T.", ".F.", ".U.")[self.next(3)]
        if kind == "globalid":
            return "'0123456789abcdefABCD_$'"
        if kind == "enumeration":
            items = self.s.enumeration[target].items
            return f".{items[self.next(len(items))]}."
        raise ValueError(kind)

    def count(self, r, distinct=None):
        lower = r.lower if isinstance(r.lower, int) else 0
        upper = r.upper if isinstance(r.upper, int) else None
        n = max(lower, 2)
        if upper is not None:
            n = min(n, upper)
        if r.aggregate == "ARRAY" and isinstance(r.upper, int) and isinstance(r.lower, int):
            n = r.upper - r.lower + 1
        if distinct is not None:
            n = min(n, distinct)
        return max(n, 1)

    def aggregate(self, r):
        e = r.element
        if e.kind == "aggregate":
            return "(" + ",".join(self.aggregate(e) for _ in range(self.count(r))) + ")"
        if e.kind == "entity":
            c = self.candidates(e.target)
            if r.aggregate == "SET":
                n = self.count(r, len(c))
                start = self.next(len(c))
                picked = sorted({c[(start + i) % len(c)] for i in range(n)})
                return "(" + ",".join(f"#{x}" for x in picked) + ")"
            return "(" + ",".join(self.ref(e.target) for _ in range(self.count(r))) + ")"
        if e.kind == "select":
            sel = self.selects[e.target]
            if r.aggregate == "SET":
                if sel.entity_leaves:
                    c = sorted({x for leaf in sel.leaves[:sel.entity_leaves] for x in self.candidates(leaf)})
                    n = self.count(r, len(c))
                    start = self.next(len(c))
                    picked = sorted({c[(start + i) % len(c)] for i in range(n)})
                    return "(" + ",".join(f"#{x}" for x in picked) + ")"
                return "(" + self.select(e.target) + ")"
            return "(" + ",".join(self.select(e.target) for _ in range(self.count(r))) + ")"
        if r.aggregate == "SET":
            values = sorted({int(v) for v in ("1", "15", "3")})[: self.count(r)]
            return "(" + ",".join(str(v) for v in values) + ")"
        return "(" + ",".join(self.simple(e.kind, e.target) for _ in range(self.count(r))) + ")"

    def select(self, name):
        sel = self.selects[name]
        leaf = sel.leaves[self.next(sel.count)]
        r = self.s.leaf_kind(leaf)
        if r.kind == "entity":
            return self.ref(leaf)
        if r.kind == "aggregate":
            return f"{leaf.upper()}({self.aggregate(r)})"
        return f"{leaf.upper()}({self.simple(r.kind, r.target)})"

    def value(self, a):
        if self.sparse and a.optional:
            return "$"
        r = a.resolved
        if r.kind == "entity":
            return self.ref(r.target)
        if r.kind == "select":
            return self.select(r.target)
        if r.kind == "aggregate":
            return self.aggregate(r)
        return self.simple(r.kind, r.target)

    def record(self, e):
        if e.redeclaring:
            positions = self.s.transfer_positions(e)
        else:
            positions = [(a, False) for a in e.all_explicit]
        params = ",".join("*" if derived else self.value(a) for a, derived in positions)
        return f"#{self.numbers[e.name]}={e.name.upper()}({params});\n"

    def file(self, title):
        line = banner(FAMILY, source_inputs(self.s)).rstrip("\n")
        out = ["/* " + line[3:] + " */\n", "ISO-10303-21;\nHEADER;\n",
               f"FILE_DESCRIPTION(('{title}'),'2;1');\n",
               "FILE_NAME('','',(''),(''),'Kestrel','Kestrel','');\n",
               "FILE_SCHEMA(('IFC4X2'));\nENDSEC;\nDATA;\n"]
        out.extend(self.record(e) for e in self.order)
        out.append("ENDSEC;\nEND-ISO-10303-21;\n")
        return "".join(out)


def emit(schema):
    return {FULL: _Maker(schema, False).file("every entity, every attribute"),
            SPARSE: _Maker(schema, True).file("every entity, OPTIONAL attributes unset")}
