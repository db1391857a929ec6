"""Family joinery-valuetypes: the runtime value types of the schema module Joinery.

For every enumeration class, select class and aggregate of selects the module defines and exports
KvRxValueType::Desc<T>::value() and del() (and, for the types values are made from, the KvRxValue
constructor), each as one instantiation line over the hand-written templates of ifc4x2/properties.
The 385 lines are split into UNITS translation units of about equal weight. One table lists the
385 value types in the order the module's unload removes them: the 217 enumerations in byte order
of their class names, then the 168 select and aggregate types in a fixed order.
"""

import os

from ..errors import GenError
from .joinery import select_aggregate_attributes
from .templates import banner, header_file, split_ranges

FAMILY = "joinery-valuetypes"
UNITS = 10
HEADER = "KvIfc4x2/KvIfc4x2ValueTypes.h"
TABLE_SOURCE = "KvIfc4x2ValueTypeTable.cpp"


def unit_source(i):
    return f"KvIfc4x2ValueTypes{i}.cpp"


OUTPUTS = (HEADER, TABLE_SOURCE) + tuple(unit_source(i) for i in range(UNITS))

# The order in which the unload removes the 16 array value types, and then their set or list types
# with the pointer forms; carried as a table, no rule of the schema gives it.
AGGREGATE_REMOVAL_ORDER = (
    "IfcActorSelect", "IfcValue", "IfcClassificationSelect", "IfcLayeredItem", "IfcFillStyleSelect",
    "IfcSurfaceStyleElementSelect", "IfcPresentationStyleSelect", "IfcSegmentIndexSelect",
    "IfcTrimmingSelect", "IfcGeometricSetSelect", "IfcShell", "IfcStyleAssignmentSelect",
    "IfcResourceObjectSelect", "IfcBendingParameterSelect", "IfcDefinitionSelect", "IfcUnit")

# Kind of a row: (enumerator of KvIfc4x2::ValueTypeKind, instantiation macro, C++ type, name).
KINDS = {
    "enumeration": ("kEnumeration", "KV_IFC4X2_ENUM_VALUE_TYPE",
                    "KvIfc4x2::{0}", "KvIfc4x2::{0}"),
    "select": ("kSelect", "KV_IFC4X2_SELECT_VALUE_TYPE", "KvIfc4x2::{0}", "KvIfc4x2::{0}"),
    "select pointer": ("kSelectPointer", "KV_IFC4X2_SELECT_POINTER_VALUE_TYPE",
                       "KvIfc4x2::{0}*", "KvIfc4x2::{0}*"),
    "array": ("kArray", "KV_IFC4X2_ARRAY_VALUE_TYPE",
              "KvArray<KvIfc4x2::{0}>", "KvArray<KvIfc4x2::{0}>"),
    "set": ("kSet", "KV_IFC4X2_SET_VALUE_TYPE",
            "KvDAI::Set<KvIfc4x2::{0}>", "KvDAI::Set<KvIfc4x2::{0}>"),
    "set pointer": ("kSetPointer", "KV_IFC4X2_SET_POINTER_VALUE_TYPE",
                    "KvDAI::Set<KvIfc4x2::{0}>*", "KvDAI::Set<KvIfc4x2::{0}>"),
    "list": ("kList", "KV_IFC4X2_LIST_VALUE_TYPE",
             "KvDAI::List<KvIfc4x2::{0}>", "KvDAI::List<KvIfc4x2::{0}>"),
    "list pointer": ("kListPointer", "KV_IFC4X2_LIST_POINTER_VALUE_TYPE",
                     "KvDAI::List<KvIfc4x2::{0}>*", "KvDAI::List<KvIfc4x2::{0}>"),
}
# The kinds whose values are made from a C++ value: the module exports their KvRxValue
# constructor.
CONSTRUCTED_KINDS = ("enumeration", "select pointer", "array", "set pointer", "list pointer")


class ValueType:
    """One value type: its kind, the class it describes (enumeration or select) and derived texts."""

    def __init__(self, kind, cls):
        self.kind, self.cls = kind, cls
        enumerator, self.macro, cpp, name = KINDS[kind]
        self.enumerator, self.cpp, self.name = enumerator, cpp.format(cls), name.format(cls)


def select_aggregates(schema):
    """{select name: "SET" or "LIST"}: the element selects of the explicit one-level aggregates of
    selects, with the aggregate each is held in."""
    kinds = {}
    for e in schema.entities:
        for a in select_aggregate_attributes(e):
            kinds.setdefault(a.resolved.element.target, set()).add(a.resolved.aggregate)
    mixed = sorted(s for s, k in kinds.items() if len(k) != 1)
    if mixed:
        raise GenError(f"selects held both in sets and in lists: {', '.join(mixed)}")
    return {s: k.pop() for s, k in kinds.items()}


def value_types(schema):
    """The 385 value types in the order the module's unload removes them."""
    aggregates = select_aggregates(schema)
    if sorted(AGGREGATE_REMOVAL_ORDER) != sorted(aggregates):
        raise GenError("the removal order of the aggregate value types does not name exactly the "
                       f"{len(aggregates)} selects held in aggregates: {sorted(aggregates)}")
    rows = [ValueType("enumeration", e.name) for e in sorted(schema.enumerations, key=lambda x: x.name)]
    rows += [ValueType("array", s) for s in AGGREGATE_REMOVAL_ORDER]
    for s in AGGREGATE_REMOVAL_ORDER:
        kind = "set" if aggregates[s] == "SET" else "list"
        rows += [ValueType(kind, s), ValueType(kind + " pointer", s)]
    selects = sorted(s.name for s in schema.selects)
    rows += [ValueType("select pointer", s) for s in selects]
    rows += [ValueType("select", s) for s in selects]
    return rows


def source_inputs(schema):
    return [os.path.basename(schema.model_path)]


def _header(schema, rows):
    inputs = source_inputs(schema)
    enums = sorted(e.name for e in schema.enumerations)
    selects = sorted(s.name for s in schema.selects)
    out = ["namespace KvIfc4x2 {\n\n"]
    out.extend(f"class {n};\n" for n in enums + selects)
    n_enum = sum(r.kind == "enumeration" for r in rows)
    out.append(f"""
/// The kinds of the module's value types.
enum class ValueTypeKind : std::int32_t {{
    kEnumeration,
    kSelect,
    kSelectPointer,
    kArray,
    kSet,
    kSetPointer,
    kList,
    kListPointer,
}};

/// One value type of the module: its name, kind and descriptor operations.
struct ValueTypeRow {{
    const char16_t* name;
    ValueTypeKind kind;
    const KvRxValueType& (*value)();
    void (*del)();
}};

inline constexpr int kEnumValueTypeCount = {n_enum};
inline constexpr int kSelectValueTypeCount = {len(rows) - n_enum};
inline constexpr int kValueTypeCount = {len(rows)};
/// Every value type of the module in the order the unload removes them: the enumerations in byte
/// order of their class names, then the select and aggregate types.
JOINERY_EXPORT extern const ValueTypeRow kValueTypes[kValueTypeCount];

}} // namespace KvIfc4x2

/// The descriptor of T (and, with _CONSTRUCTED, the exported KvRxValue constructor from a T).
#define KV_IFC4X2_DECLARE_VALUE_TYPE(T) KV_RX_DECLARE_VALUE_TYPE(T, JOINERY_EXPORT)
#define KV_IFC4X2_DECLARE_CONSTRUCTED_VALUE_TYPE(T)                                                \\
    KV_RX_DECLARE_VALUE_TYPE(T, JOINERY_EXPORT)                                                    \\
    template <>                                                                                    \\
    JOINERY_EXPORT KvRxValue::KvRxValue(T const& value);

""")
    for r in rows:
        decl = ("KV_IFC4X2_DECLARE_CONSTRUCTED_VALUE_TYPE" if r.kind in CONSTRUCTED_KINDS
                else "KV_IFC4X2_DECLARE_VALUE_TYPE")
        out.append(f"{decl}({r.cpp})\n")
    return header_file(FAMILY, inputs, "".join(out),
                       includes=("<BK_Root/KvArray.h>", "<BK_Root/KvRxValue.h>",
                                 "<Joinery/JoineryExport.h>", "<sdai/Aggr.h>", "", "<cstdint>"))


def _table(schema, rows):
    out = [banner(FAMILY, source_inputs(schema)), f"#include <{HEADER}>\n\n",
           "namespace KvIfc4x2 {\n\nconst ValueTypeRow kValueTypes[kValueTypeCount] = {\n"]
    for r in rows:
        out.append(f"    {{u\"{r.name}\", ValueTypeKind::{r.enumerator}, "
                   f"&KvRxValueType::Desc<{r.cpp}>::value, &KvRxValueType::Desc<{r.cpp}>::del}},\n")
    out.append("};\n\n} // namespace KvIfc4x2\n")
    return "".join(out)


# Relative compile cost of one line of a kind, as measured (CPU time per line at -O2): a set or
# list type or its pointer form about 0.5 s, an array or an enumeration 0.2 s, a select 0.1 s, a
# select pointer 0.08 s. Ten units keep each near the 10 s rule.
_WEIGHT = {"enumeration": 20, "select": 10, "select pointer": 8, "array": 24, "set": 49,
           "set pointer": 49, "list": 49, "list pointer": 49}


def _unit(schema, rows):
    out = [banner(FAMILY, source_inputs(schema)), "#include \"KvIfc4x2ValueTypeSupport.h\"\n\n"]
    out.extend(f"{r.macro}({r.cls})\n" for r in rows)
    return "".join(out)


def emit(schema):
    rows = value_types(schema)
    files = {HEADER: _header(schema, rows), TABLE_SOURCE: _table(schema, rows)}
    for i, part in enumerate(split_ranges(rows, UNITS, weight=lambda r: _WEIGHT[r.kind])):
        files[unit_source(i)] = _unit(schema, part)
    return files
