"""Family joinery-spf: the physical-file field transfer of the schema module's entity classes.

Writes the definitions of the `inFields` / `outFields` pairs that joinery-model declares: for each
class with a pair, a constant row (guard locations, the ancestor's row, the positions of the whole
chain with the class's own last, and per position the kind,
OPTIONAL and not-first flags, member offset, the enumeration or aggregate operations, the attribute
name and, for an entity reference, the definition of the entity it names) and two
one-line bodies calling the hand-written engine of ifc4x2/spf. One unit per class range, the
ranges in listing order starting at RANGE_STARTS.
"""

from .joinery import source_inputs
from .templates import banner, c_string

FAMILY = "joinery-spf"
ENGINE_HEADER = "KvIfc4x2SpfEngine.h"
ENTITY_HEADER = "KvIfc4x2/KvIfc4x2Entities.h"
# First classes of the eight ranges, in listing order.
RANGE_STARTS = ("IfcActionRequest", "IfcCaissonFoundation", "IfcCurveStyleFontAndScaling",
                "IfcEvaporativeCoolerType", "IfcLightFixtureType", "IfcProcedure", "IfcRelSequence",
                "IfcSurfaceFeature")
PARTS = len(RANGE_STARTS)


def unit(i):
    return f"KvIfc4x2Spf{i}.cpp"


OUTPUTS = tuple(unit(i) for i in range(PARTS))

_KIND = {"string": "kString", "binary": "kBinary", "real": "kReal", "number": "kReal",
         "integer": "kInteger", "boolean": "kBoolean", "logical": "kLogical", "globalid": "kGlobalId",
         "entity": "kReference", "enumeration": "kEnumeration", "select": "kSelect",
         "aggregate": "kAggregate"}
_ELEMENT = {"integer": "std::int64_t", "real": "double", "number": "double", "string": "KvAnsiString",
            "entity": "KvDAIObjectId"}


def has_pair(e):
    """True for the 702 classes with their own pair: an explicit or inverse attribute declared, or
    a redeclaration without one (IfcMirroredProfileDef)."""
    return e.has_own_access or bool(e.redeclaring)


def pair_ancestor(e):
    """The nearest class ancestor with a pair whose transfer the class runs first, or None."""
    if e.redeclaring or not any(a.explicit for a in e.class_ancestors):
        return None
    return next(a for a in e.class_ancestors if has_pair(a))


def pair_classes(schema):
    return [e for e in schema.listing_order if has_pair(e)]


def ranges(schema):
    """The pair classes split at RANGE_STARTS, in listing order."""
    classes = pair_classes(schema)
    names = [e.name for e in classes]
    cuts = [names.index(n) for n in RANGE_STARTS] + [len(classes)]
    return [classes[cuts[i]:cuts[i + 1]] for i in range(PARTS)]


def element_type(r):
    if r.kind == "select":
        return r.target
    return _ELEMENT[r.kind]


def aggregate_ops(a):
    """The operations row of an aggregate attribute."""
    r = a.resolved
    if r.element.kind == "aggregate":
        return f"&spf::kList2dOps<{element_type(r.element.element)}>"
    if r.element.kind == "binary":
        return "&spf::kBinaryListOps"
    t = element_type(r.element)
    return {"LIST": f"&spf::kListOps<{t}>", "ARRAY": f"&spf::kArrayOps<{t}>",
            "SET": f"&spf::kSetOps<{t}>"}[r.aggregate]


def reference_check(schema, a):
    """The definition slot and name of the entity an entity reference attribute names, or
    ("nullptr", None)."""
    if a.kind != "entity":
        return "nullptr", None
    t = schema.entity[a.resolved.target]
    return f"&{t.name}::g_pExpEntityDef", t.name


def positions(schema, e):
    """(kind, optional, notFirst, attribute or None, enum ops, aggregate ops, (definition slot,
    entity name) of a reference) per position."""
    rows = []
    chained = pair_ancestor(e) is not None
    for index, (a, derived) in enumerate(schema.transfer_positions(e)):
        not_first = chained or index > 0
        if derived:
            rows.append(("kDerived", False, not_first, a, "nullptr", "nullptr", ("nullptr", None)))
            continue
        enum_ops = f"&spf::kEnumOps<{a.resolved.target}>" if a.kind == "enumeration" else "nullptr"
        aggr_ops = aggregate_ops(a) if a.kind == "aggregate" else "nullptr"
        rows.append((_KIND[a.kind], a.optional, not_first, a, enum_ops, aggr_ops,
                     reference_check(schema, a)))
    return rows


def _field(n, row):
    k, o, nf, a, eo, ao, (slot, type_name) = row
    target = c_string(type_name) if type_name else "nullptr"
    return (f"    {{spf::{k}, {str(o).lower()}, {str(nf).lower()}, offsetof({n}, m_{a.name}), {eo}, {ao}, "
            f"{slot}, {c_string(a.name)}, {target}}},\n")


def _unit(schema, classes, extern_rows):
    out = [banner(FAMILY, source_inputs(schema)),
           f"#include <{ENTITY_HEADER}>\n\n#include \"{ENGINE_HEADER}\"\n\n#include <cstddef>\n\n",
           "// Member offsets of the entity classes (single inheritance, no virtual bases).\n",
           "#pragma GCC diagnostic ignored \"-Winvalid-offsetof\"\n\n",
           "namespace KvIfc4x2 {\n\n"]
    for name in sorted(extern_rows):
        out.append(f"extern const spf::ClassRow kSpfRow{name};\n")
    out.append("\n")
    for e in classes:
        n = e.name
        rows = positions(schema, e)
        # The positions of the whole chain, the farthest ancestor's first: the class's own are
        # the last of them.
        chain = []
        c = e
        while c:
            chain.insert(0, c)
            c = pair_ancestor(c)
        body = "".join(_field(c.name, row) for c in chain for row in positions(schema, c))
        total = sum(len(positions(schema, c)) for c in chain)
        fields = all_fields = "nullptr"
        if total:
            out.append(f"static const spf::Field kSpfFields{n}[] = {{\n{body}}};\n")
            all_fields = f"kSpfFields{n}"
            fields = f"kSpfFields{n} + {total - len(rows)}"
        anc = pair_ancestor(e)
        ancestor = f"&kSpfRow{anc.name}" if anc else "nullptr"
        out.append(f"extern const spf::ClassRow kSpfRow{n};\n")
        out.append(f"const spf::ClassRow kSpfRow{n} = {{{c_string(f'KvIfc4x2::{n}::inFields')}, "
                   f"{c_string(f'KvIfc4x2::{n}::outFields')}, {ancestor}, {fields}, {len(rows)}, "
                   f"{all_fields}, {total}}};\n")
        out.append(f"KvResult {n}::inFields(KvDAI::KvSpfFilerBase* filer) {{ return spf::readFields(this, reinterpret_cast<char*>(this), kSpfRow{n}, filer); }}\n")
        out.append(f"KvResult {n}::outFields(KvDAI::KvSpfFilerBase* filer) {{ return spf::writeFields(this, reinterpret_cast<char*>(this), kSpfRow{n}, filer); }}\n\n")
    out.append("} // namespace KvIfc4x2\n")
    return "".join(out)


def emit(schema):
    files = {}
    for i, classes in enumerate(ranges(schema)):
        used = {pair_ancestor(e).name for e in classes if pair_ancestor(e)}
        files[unit(i)] = _unit(schema, classes, used)
    return files
