"""The accessor rows of the family joinery-test-tables: one row per explicit attribute (in the order
of SchemaIndex::kAttributeRows) and one per inverse getter, each with its kind, an instantiable
class that inherits the accessor and thunks that call the exported getter and setters through the
hand-written Probe of tests/ifc4x2/JoineryAccessProbe.h. The later access families extend these
rows instead of writing tests per class.

The rows compile in ROW_PARTS units (each thunk is a body of its own); KvIfc4x2AccessRows.cpp
joins them into the table the tests index.
"""

from .. import accessors as A
from .joinery import ENTITY_HEADER
from .templates import banner, c_string, header_file, split_ranges

HEADER = "KvIfc4x2AccessRows.h"
SOURCE = "KvIfc4x2AccessRows.cpp"
ROW_PARTS = 3


def part_source(index):
    return f"KvIfc4x2AccessRows{index}.cpp"


OUTPUTS = (HEADER, SOURCE) + tuple(part_source(i) for i in range(ROW_PARTS))

_KIND = {"string": "kString", "guid": "kGlobalId", "real": "kReal", "int": "kInteger",
         "enum": "kEnumeration", "ref": "kReference", "select": "kSelect", "aggregate": "kAggregate",
         "nested": "kNested", "bool": "kBoolean", "logical": "kLogical"}
_ELEMENT = {None: "kNone", "int": "kInteger", "real": "kReal", "string": "kString",
            "ref": "kReference", "select": "kSelect"}
_AGGREGATE = {None: "kNone", "LIST": "kList", "SET": "kSet", "ARRAY": "kArray"}

_HEADER_BODY = """class KvRxObject;

namespace KvIfc4x2::TestTables {

struct Probe;

enum class AccessKind : std::uint8_t {
    kString, kGlobalId, kReal, kInteger, kEnumeration, kReference, kSelect, kAggregate, kNested,
    kBoolean, kLogical, kInverseAggregate, kInverseSingle,
};
/// Element of an aggregate (the innermost one of a nested list).
enum class ElementKind : std::uint8_t { kNone, kInteger, kReal, kString, kReference, kSelect };
/// Kind of an aggregate (the outer one of a nested list).
enum class AggregateKind : std::uint8_t { kNone, kList, kSet, kArray };

/// One accessor: an explicit attribute's getter and setters, or an inverse getter. Positions are
/// registration positions (0-based, as kEntities).
struct AccessRow {
    std::int32_t entity;       // the class that declares the accessor
    std::int32_t declaring;    // the entity that declares the attribute in the schema
    const char* attribute;     // the schema's spelling
    AccessKind kind;
    ElementKind element;
    AggregateKind aggregate;
    bool optional;             // OPTIONAL in the schema (false for inverse attributes)
    std::int32_t unset;        // item count of an enumeration, alternative count of a select, else 0
    std::int32_t instantiable; // an instantiable class that inherits the accessor
    std::int32_t target;       // an instantiable class the pointer setter takes, else -1
    void (*get)(const KvRxObject*, Probe&);
    void (*set)(KvRxObject*, const Probe&);        // null for inverse attributes
    void (*setInstance)(KvRxObject*, KvRxObject*); // the pointer overload, else null
};

inline constexpr int kExplicitAccessorCount = @EXPLICIT@;
inline constexpr int kAccessorCount = @ALL@;

/// Explicit attributes first (row k is SchemaIndex::kAttributeRows[k]), then inverse getters.
extern const std::array<AccessRow, kAccessorCount> kAccessors;

} // namespace KvIfc4x2::TestTables
"""


def _instantiable(schema, e):
    """The first instantiable class in registration order that is `e` or stands below it in the
    class tree."""
    for x in schema.registration_order[e.position - 1:]:
        if x.instantiable and (x is e or e in x.class_ancestors):
            return x.position - 1
    raise ValueError(f"no instantiable class inherits the accessors of {e.name}")


def _row(schema, entity, declaring, name, kind, element, aggregate, optional, unset, get, put,
         target, put_instance):
    return (f"    {{{entity.position - 1}, {declaring.position - 1}, {c_string(name)}, AccessKind::{kind}, "
            f"ElementKind::{_ELEMENT[element]}, AggregateKind::{_AGGREGATE[aggregate]}, "
            f"{'true' if optional else 'false'}, {unset}, {_instantiable(schema, entity)}, {target}, "
            f"{get}, {put}, {put_instance}}},\n")


def _explicit_row(schema, a):
    e, n = a.owner, a.owner.name
    kind = A.access_kind(a)
    element = A.element(a)
    unset = 0
    if kind == "enum":
        unset = schema.enumeration[a.resolved.target].count
    elif kind == "select":
        unset = schema.select[a.resolved.target].count
    target, put_instance = -1, "nullptr"
    setter = f"&{n}::set{a.name}"
    if A.pointer_target(a):
        t = schema.entity[A.pointer_target(a)]
        target = _instantiable(schema, t)
        setter = f"static_cast<void ({n}::*)(KvDAIObjectId)>(&{n}::set{a.name})"
        put_instance = (f"&Thunk::writeInstance<static_cast<void ({n}::*)({t.name}*)>"
                        f"(&{n}::set{a.name})>")
    return _row(schema, e, e, a.name, _KIND[kind], element[0] if element else None, A.aggregate_kind(a),
                a.optional, unset, f"&Thunk::read<&{n}::get{a.name}>", f"&Thunk::write<{setter}>",
                target, put_instance)


def _inverse_row(schema, carrier, i):
    kind = "kInverseSingle" if i.single_valued else "kInverseAggregate"
    aggregate = None if i.single_valued else "SET"
    element = None if i.single_valued else "ref"
    return _row(schema, carrier, i.owner, i.name, kind, element, aggregate, False, 0,
                f"&Thunk::read<&{carrier.name}::getInv{i.name}>", "nullptr", -1, "nullptr")


def emit(schema, inputs):
    rows = [_explicit_row(schema, a) for _, a in A.explicit_rows(schema)]
    explicit = len(rows)
    rows += [_inverse_row(schema, carrier, i) for _, carrier, i in A.inverse_rows(schema)]
    files, declarations, spans = {}, [], []
    for p, part in enumerate(split_ranges(rows, ROW_PARTS)):
        declarations.append(f"extern const AccessRow kAccessors{p}[{len(part)}];\n")
        spans.append(f"std::span(kAccessors{p}, {len(part)})")
        files[part_source(p)] = "".join([
            banner("joinery-test-tables", inputs),
            f'#include "{HEADER}"\n\n#include "JoineryAccessProbe.h"\n\n',
            f"#include <{ENTITY_HEADER}>\n\nnamespace KvIfc4x2::TestTables {{\n\n",
            f"extern const AccessRow kAccessors{p}[{len(part)}] = {{\n", *part, "};\n\n",
            "} // namespace KvIfc4x2::TestTables\n"])
    files[SOURCE] = "".join([
        banner("joinery-test-tables", inputs),
        f'#include "{HEADER}"\n\n#include <algorithm>\n#include <span>\n\n',
        "namespace KvIfc4x2::TestTables {\n\n", *declarations,
        "\nconst std::array<AccessRow, kAccessorCount> kAccessors = [] {\n",
        "    std::array<AccessRow, kAccessorCount> rows{};\n    auto at = rows.begin();\n",
        f"    for (std::span<const AccessRow> part : {{{', '.join(spans)}}})\n",
        "        at = std::copy(part.begin(), part.end(), at);\n    return rows;\n}();\n\n",
        "} // namespace KvIfc4x2::TestTables\n"])
    header = _HEADER_BODY.replace("@EXPLICIT@", str(explicit)).replace("@ALL@", str(len(rows)))
    files[HEADER] = header_file("joinery-test-tables", inputs, header, includes=("<array>", "<cstdint>"))
    return files
