"""Family joinery-dictionary: the tables of the schema dictionary's fill.

One constant table per step of the filler (constrained string types, simple defined types,
enumerations with their items, entities with their derived, explicit and inverse attributes,
selects with their member names, aggregation types), in the step's order of definition, holding
every name, key, flag, bound and recorded text as a literal. Hand-written loops in
ifc4x2/dictionary walk them, one loop per step, so the generated code is data only.

Entity rows are in registration order, the same order and index as the module's class table, so
row i defines the entity of class row i. Select rows are in byte order, the order of the class
table's select type slots.
"""

import os

from ..errors import GenError
from ..schema import INT_MAX, SIMPLE_KINDS, DefinedType, Entity, Select
from .templates import banner, c_string, doc_comment, header_file

FAMILY = "joinery-dictionary"
HEADER = "KvIfc4x2DictionaryTables.h"
TYPES_SOURCE = "KvIfc4x2DictionaryTypes.cpp"
ENTITIES_SOURCE = "KvIfc4x2DictionaryEntities.cpp"
OUTPUTS = (HEADER, TYPES_SOURCE, ENTITIES_SOURCE)

_AGGREGATION_KINDS = {"ARRAY": "kArray", "LIST": "kList", "SET": "kSet"}


def _bool(value):
    return "true" if value else "false"


def _u16(text):
    return "u" + c_string(text)


# -- what the steps define -------------------------------------------------------------------------
def string_type_name(t):
    """The constrained string type a STRING defined type stands on ("STRING(255)"), or None."""
    if t.underlying != "STRING" or t.width is None:
        return None
    return f"STRING({t.width}){'FIXED' if t.fixed else ''}"


def string_types(schema):
    """(name, fixed, width) of each constrained string type, in byte order of the names."""
    found = {}
    for t in schema.defined_types:
        if t.width is not None and t.underlying != "STRING":
            raise GenError(f"{t.name}: a width on {t.underlying} is not supported")
        name = string_type_name(t)
        if name:
            found[name] = (t.fixed, t.width)
    return [(n, *found[n]) for n in sorted(found)]


def simple_types(schema):
    """(name, recorded underlying name) of each simple defined type: first those over a built-in
    or constrained string type, then those over another defined type, each group in byte order."""
    rows = []
    for t in schema.defined_types:
        if t.underlying in SIMPLE_KINDS:
            string = string_type_name(t)
            rows.append((0, t.name, string.lower() if string else t.underlying.lower()))
        elif isinstance(schema.by_name.get(t.underlying), DefinedType):
            rows.append((1, t.name, t.underlying.lower()))
        else:
            raise GenError(f"{t.name}: underlying type {t.underlying} is no simple or defined type")
    return [(name, under) for _, name, under in sorted(rows)]


def select_members(schema, select):
    """The member names the dictionary records for a select: nested selects replaced where they
    stand by their own members (members in byte order), then the non-entities first and the
    entities after, each group keeping that order."""
    def flatten(s, stack):
        if s.name in stack:
            raise GenError(f"select {s.name} contains itself")
        out = []
        for m in sorted(s.members):
            item = schema.by_name[m]
            out.extend(flatten(item, stack + [s.name]) if isinstance(item, Select) else [m])
        return out

    flat = flatten(select, [])
    others = [m for m in flat if not isinstance(schema.by_name[m], Entity)]
    entities = [m for m in flat if isinstance(schema.by_name[m], Entity)]
    return others + entities


def upper_bound(row):
    """(kind, value) of an aggregation type's upper bound."""
    if row.upper == "?":
        return "kUnbounded", 0
    if isinstance(row.upper, int):
        return "kInteger", row.upper
    return "kPopulationDependent", 0


# -- text --------------------------------------------------------------------------------------
def _header(counts):
    c = counts
    return f"""namespace KvIfc4x2::DictionaryTables {{

{doc_comment("A constrained string type (anonymous-type dictionary).")}struct StringTypeRow {{
    const char* name;
    const char* key;
    bool fixed;
    std::int32_t width;
}};

{doc_comment("A simple defined type (named-type dictionary) and the lower-case name of its underlying type.")}struct SimpleTypeRow {{
    const char* name;
    const char* key;
    const char* underlying;
}};

{doc_comment("An enumeration (named-type dictionary; the key also names its enumeration type) and its items in kEnumerationItems.")}struct EnumerationRow {{
    const char* name;
    const char* key;
    std::uint16_t firstItem;
    std::uint16_t itemCount;
}};

{doc_comment("An entity in definition order; its attributes are the given ranges of the attribute tables, and row i belongs to the class of row i of the module's class table.")}struct EntityRow {{
    const char* name;
    const char* key;
    {doc_comment("The supertype's key, or null for a root.", "    ").strip()}
    const char16_t* supertypeKey;
    bool instantiable;
    std::uint16_t firstDerived;
    std::uint8_t derivedCount;
    std::uint8_t inverseCount;
    std::uint16_t firstInverse;
    std::uint16_t firstExplicit;
    std::uint8_t explicitCount;
}};

{doc_comment("A derived attribute: domain text, the supertype whose attribute it redeclares (or empty) and whether it redeclares.")}struct DerivedRow {{
    const char* name;
    const char* domain;
    const char* redeclaredEntity;
    bool redeclares;
}};

{doc_comment("An explicit attribute and its domain text.")}struct ExplicitRow {{
    const char* name;
    const char* domain;
    bool optional;
}};

{doc_comment("An inverse attribute: its bounds (2147483647 for an unbounded maximum, and for both when single-valued) and the lower-case names of the referring entity and of the attribute it inverts.")}struct InverseRow {{
    const char* name;
    const char* entity;
    const char* attribute;
    std::int32_t min;
    std::int32_t max;
}};

{doc_comment("A select (named-type dictionary) and its member names in kSelectMembers.")}struct SelectRow {{
    const char* name;
    const char* key;
    std::uint16_t firstMember;
    std::uint16_t memberCount;
}};

enum class AggregationKind : std::uint8_t {{ kArray, kList, kSet }};
enum class UpperBound : std::uint8_t {{ kInteger, kUnbounded, kPopulationDependent }};

{doc_comment("An aggregation type: named ones go to the named-type dictionary, the others to the anonymous-type dictionary; element is the lower-case name of the element type.")}struct AggregationRow {{
    const char* name;
    const char* key;
    const char* element;
    std::int32_t lower;
    std::int32_t upper;
    AggregationKind kind;
    UpperBound upperKind;
    bool named;
}};

inline constexpr int kStringTypeCount = {c['string']};
inline constexpr int kSimpleTypeCount = {c['simple']};
inline constexpr int kEnumerationCount = {c['enumeration']};
inline constexpr int kEnumerationItemCount = {c['item']};
inline constexpr int kEntityCount = {c['entity']};
inline constexpr int kDerivedCount = {c['derived']};
inline constexpr int kExplicitCount = {c['explicit']};
inline constexpr int kInverseCount = {c['inverse']};
inline constexpr int kSelectCount = {c['select']};
inline constexpr int kSelectMemberCount = {c['member']};
inline constexpr int kAggregationCount = {c['aggregation']};

extern const StringTypeRow kStringTypes[kStringTypeCount];
extern const SimpleTypeRow kSimpleTypes[kSimpleTypeCount];
extern const EnumerationRow kEnumerations[kEnumerationCount];
extern const char* const kEnumerationItems[kEnumerationItemCount];
extern const EntityRow kEntities[kEntityCount];
extern const DerivedRow kDerived[kDerivedCount];
extern const ExplicitRow kExplicit[kExplicitCount];
extern const InverseRow kInverse[kInverseCount];
extern const SelectRow kSelects[kSelectCount];
extern const char* const kSelectMembers[kSelectMemberCount];
extern const AggregationRow kAggregations[kAggregationCount];

}} // namespace KvIfc4x2::DictionaryTables
"""


def _table(decl, rows):
    return [f"const {decl} = {{\n", *rows, "};\n\n"]


def emit(schema):
    inputs = [os.path.basename(schema.model_path)]
    s = c_string

    strings = [f"    {{{s(n)}, {s(n.lower())}, {_bool(fixed)}, {width}}},\n"
               for n, fixed, width in string_types(schema)]
    simples = [f"    {{{s(n)}, {s(n.lower())}, {s(u)}}},\n" for n, u in simple_types(schema)]
    enums, items = [], []
    for en in sorted(schema.enumerations, key=lambda e: e.name):
        enums.append(f"    {{{s(en.name)}, {s(en.key)}, {len(items)}, {en.count}}},\n")
        items.extend(f"    {s(i)},\n" for i in en.items)
    selects, members = [], []
    for sel in sorted(schema.selects, key=lambda x: x.name):
        names = select_members(schema, sel)
        selects.append(f"    {{{s(sel.name)}, {s(sel.key)}, {len(members)}, {len(names)}}},\n")
        members.extend(f"    {s(m.lower())},\n" for m in names)
    aggregations = []
    for r in schema.aggregation_types:
        kind, upper = upper_bound(r)
        aggregations.append(
            f"    {{{s(r.name)}, {s(r.key)}, {s(r.element_key)}, {r.lower}, {upper}, "
            f"AggregationKind::{_AGGREGATION_KINDS[r.kind]}, UpperBound::{kind}, {_bool(r.named)}}},\n")

    entities, derived, explicit, inverse = [], [], [], []
    for e in schema.registration_order:
        sup = _u16(e.supertype.key) if e.supertype else "nullptr"
        entities.append(
            f"    {{{s(e.name)}, {s(e.key)}, {sup}, {_bool(e.instantiable)}, {len(derived)}, "
            f"{len(e.derived)}, {len(e.inverse)}, {len(inverse)}, {len(explicit)}, {len(e.explicit)}}},\n")
        for d in e.derived:
            redeclared = d.redeclares.lower() if d.redeclares else ""
            derived.append(f"    {{{s(d.name)}, {s(d.domain)}, {s(redeclared)}, {_bool(d.redeclares)}}},\n")
        for a in e.explicit:
            explicit.append(f"    {{{s(a.name)}, {s(a.domain)}, {_bool(a.optional)}}},\n")
        for i in e.inverse:
            inverse.append(f"    {{{s(i.name)}, {s(i.entity.lower())}, {s(i.for_attribute.lower())}, "
                           f"{i.lower}, {i.upper}}},\n")
    for e in schema.entities:
        if len(e.derived) > 255 or len(e.inverse) > 255 or len(e.explicit) > 255:
            raise GenError(f"{e.name}: more attributes of one kind than an entity row holds")

    counts = {"string": len(strings), "simple": len(simples), "enumeration": len(enums),
              "item": len(items), "entity": len(entities), "derived": len(derived),
              "explicit": len(explicit), "inverse": len(inverse), "select": len(selects),
              "member": len(members), "aggregation": len(aggregations)}
    if INT_MAX != 2147483647:  # the tables write the bound as the number itself
        raise GenError("unexpected unbounded marker")

    def source(*tables):
        out = [banner(FAMILY, inputs), f'#include "{HEADER}"\n\n',
               "namespace KvIfc4x2::DictionaryTables {\n\n"]
        for t in tables:
            out.extend(t)
        out.append("} // namespace KvIfc4x2::DictionaryTables\n")
        return "".join(out)

    types = source(_table("StringTypeRow kStringTypes[kStringTypeCount]", strings),
                   _table("SimpleTypeRow kSimpleTypes[kSimpleTypeCount]", simples),
                   _table("EnumerationRow kEnumerations[kEnumerationCount]", enums),
                   _table("char* const kEnumerationItems[kEnumerationItemCount]", items),
                   _table("SelectRow kSelects[kSelectCount]", selects),
                   _table("char* const kSelectMembers[kSelectMemberCount]", members),
                   _table("AggregationRow kAggregations[kAggregationCount]", aggregations))
    ents = source(_table("EntityRow kEntities[kEntityCount]", entities),
                  _table("DerivedRow kDerived[kDerivedCount]", derived),
                  _table("ExplicitRow kExplicit[kExplicitCount]", explicit),
                  _table("InverseRow kInverse[kInverseCount]", inverse))
    return {HEADER: header_file(FAMILY, inputs, _header(counts), includes=("<cstdint>",)),
            TYPES_SOURCE: types, ENTITIES_SOURCE: ents}
