"""Family joinery-test-tables: tables the Joinery tests walk over every class, member, select and
enumeration, reaching each class only through its exported members.

The member offsets line up with SchemaIndex::kAttributeRows (entities in registration order, each
entity's own explicit attributes in declaration order).

The rows compile in TABLE_PARTS translation units: part p holds the p-th range of every table, so
the parts weigh alike; KvIfc4x2TestTables.cpp joins the parts into the tables the tests index.
"""

from . import joinery_access_tests
from .joinery import ENTITY_HEADER, reference_attributes, source_inputs
from .templates import banner, c_string, header_file, split_ranges

FAMILY = "joinery-test-tables"
HEADER = "KvIfc4x2TestTables.h"
SOURCE = "KvIfc4x2TestTables.cpp"
TABLE_PARTS = 6


def part_source(index):
    return f"KvIfc4x2TestTables{index}.cpp"


OUTPUTS = ((HEADER, SOURCE) + tuple(part_source(i) for i in range(TABLE_PARTS))
           + joinery_access_tests.OUTPUTS)

# The tables: C++ row type, table name and the count constant of the header.
_TABLES = (("EntityRow", "kEntities", "kEntityCount"),
           ("MemberRow", "kMembers", "kAttributeCount"),
           ("EnumerationRow", "kEnumerations", "kEnumerationCount"),
           ("SelectLeafRow", "kSelectLeaves", "kSelectLeafCount"),
           ("ReferenceRow", "kReferences", "kReferenceCount"))


_HEADER_BODY = """class KvRxClass;
class KvRxObject;
class KvRxObjectPtr;
namespace KvDAI {
class Model;
}

namespace KvIfc4x2::TestTables {

/// One entity class, in registration order, reached through its exported static members.
struct EntityRow {
    const char* name;
    KvRxClass* (*desc)();
    KvRxObjectPtr (*pseudoConstructor)();
    KvRxObjectPtr (*create)();                    // null for abstract entities
    KvRxObjectPtr (*createInModel)(KvDAI::Model*); // null for abstract entities
    KvRxObjectPtr (*cast)(const KvRxObject*);
};

/// Where an explicit attribute lives in an instance and what its unset value is (the item count
/// of an enumeration, the alternative count of a select; 0 otherwise). Lined up with
/// SchemaIndex::kAttributeRows.
struct MemberRow {
    std::size_t offset;
    std::int32_t unset;
};

/// One enumeration with its item texts (the schema's, in order) and its text conversions.
struct EnumerationRow {
    const char* name;
    std::int32_t count;
    const char* const* items;
    const char* (*toString)(std::int32_t);
    std::int32_t (*toValue)(const char*);
    std::int32_t (*construct)(std::int32_t); // the value a value-constructed object holds
};

/// One select alternative: the select, its lower-case name and its index.
struct SelectLeafRow {
    const char* select;
    const char* leaf;
    std::int32_t index;
    std::int32_t (*lookup)(const char*); // the select's underlyingTypeByName
    std::int32_t (*unsetDiscriminator)(); // _d() of a default-constructed select
    std::int32_t count;
};

/// One reference accessor: declaring class position, attribute name, target position, and the
/// accessor called on an instance of the declaring class (the instance's own class as created).
struct ReferenceRow {
    std::int32_t entity;
    const char* attribute;
    std::int32_t target;
    KvRxObjectPtr (*read)(const KvRxObject* instance);
    void (*store)(KvRxObject* instance, const KvRxObject* referenced);
};

inline constexpr int kEntityCount = @ENTITIES@;
inline constexpr int kAttributeCount = @ATTRIBUTES@;
inline constexpr int kEnumerationCount = @ENUMS@;
inline constexpr int kSelectLeafCount = @LEAVES@;
inline constexpr int kReferenceCount = @REFS@;

extern const std::array<EntityRow, kEntityCount> kEntities;
extern const std::array<MemberRow, kAttributeCount> kMembers;
extern const std::array<EnumerationRow, kEnumerationCount> kEnumerations;
extern const std::array<SelectLeafRow, kSelectLeafCount> kSelectLeaves;
extern const std::array<ReferenceRow, kReferenceCount> kReferences;

} // namespace KvIfc4x2::TestTables
"""


def _rows(schema):
    """The row texts of each table, in table order, with the item arrays some rows point to."""
    order = schema.registration_order
    entities = []
    for e in order:
        n = e.name
        create = "nullptr"
        in_model = "nullptr"
        if e.instantiable:
            create = f"[]() {{ return KvRxObjectPtr({n}::createObject()); }}"
            in_model = f"[](KvDAI::Model* m) {{ return KvRxObjectPtr({n}::createObject(m)); }}"
        entities.append((f"    {{{c_string(n)}, &{n}::desc, &{n}::pseudoConstructor, {create}, {in_model}, "
                         f"[](const KvRxObject* o) {{ return KvRxObjectPtr({n}::cast(o)); }}}},\n", ""))
    members = []
    for e in order:
        for a in e.explicit:
            unset = 0
            if a.kind == "enumeration":
                unset = schema.enumeration[a.resolved.target].count
            elif a.kind == "select":
                unset = schema.select[a.resolved.target].count
            members.append((f"    {{offsetof({e.name}, m_{a.name}), {unset}}},\n", ""))
    enums = []
    for en in sorted(schema.enumerations, key=lambda x: x.name):
        items = (f"static const char* const kItems{en.name}[] = "
                 f"{{{', '.join(c_string(t) for t in en.items)}}};\n")
        enums.append((f"    {{{c_string(en.name)}, {en.count}, kItems{en.name}, "
                      f"[](std::int32_t v) {{ return {en.name}::toString({en.name}_(v)); }}, "
                      f"[](const char* t) {{ return std::int32_t({en.name}::toValue(t)); }}, "
                      f"[](std::int32_t v) {{ return {en.name}({en.name}_(v)).value(); }}}},\n", items))
    leaves = []
    for s in sorted(schema.selects, key=lambda x: x.name):
        for i, leaf in enumerate(s.leaves):
            leaves.append((f"    {{{c_string(s.name)}, {c_string(leaf.lower())}, {i}, "
                           f"[](const char* t) {{ {s.name} v; return std::int32_t(v.underlyingTypeByName(KvAnsiString(t))); }}, "
                           f"[]() {{ {s.name} v; return v._d(); }}, {s.count}}},\n", ""))
    refs = []
    for e in order:
        for a in reference_attributes(e):
            t = schema.entity[a.resolved.target]
            refs.append((
                f"    {{{e.position - 1}, {c_string(a.name)}, {t.position - 1}, "
                f"[](const KvRxObject* o) {{ return KvRxObjectPtr(static_cast<const {e.name}*>(o)->{a.name}()); }}, "
                f"[](KvRxObject* o, const KvRxObject* r) {{ static_cast<{e.name}*>(o)->m_{a.name} = "
                f"static_cast<const KvDAI::ApplicationInstance*>(static_cast<const KvIfc::KvIfcEntity*>(r))->ownObjectId(); }}}},\n",
                ""))
    return (entities, members, enums, leaves, refs)


def emit(schema):
    inputs = source_inputs(schema)
    tables = _rows(schema)
    # parts[p][t]: the rows of table t in part p.
    split = [split_ranges(rows, TABLE_PARTS) for rows in tables]
    parts = [[split[t][p] if p < len(split[t]) else [] for t in range(len(tables))]
             for p in range(TABLE_PARTS)]
    files = {}
    declarations = []
    for p in range(TABLE_PARTS):
        out = [banner(FAMILY, inputs), f'#include "{HEADER}"\n\n#include <{ENTITY_HEADER}>\n\n',
               "#include <cstddef>\n\n#pragma GCC diagnostic ignored \"-Winvalid-offsetof\"\n\n",
               "namespace KvIfc4x2::TestTables {\n\n"]
        for (row_type, name, _), rows in zip(_TABLES, parts[p]):
            declarations.append(f"extern const {row_type} {name}{p}[{max(len(rows), 1)}];\n")
            out.extend(extra for _, extra in rows if extra)
            body = "".join(text for text, _ in rows) or "    {},\n"
            out.append(f"extern const {row_type} {name}{p}[{max(len(rows), 1)}] = {{\n{body}}};\n\n")
        out.append("} // namespace KvIfc4x2::TestTables\n")
        files[part_source(p)] = "".join(out)
    joined = [banner(FAMILY, inputs),
              f'#include "{HEADER}"\n\n#include <algorithm>\n#include <initializer_list>\n#include <span>\n\n',
              "namespace KvIfc4x2::TestTables {\n\n", "// The rows of each part, defined in the part's own unit.\n",
              *declarations, "\nnamespace {\n",
              "template <class Row, std::size_t N>\n"
              "std::array<Row, N> join(std::initializer_list<std::span<const Row>> parts) {\n"
              "    std::array<Row, N> rows{};\n"
              "    auto at = rows.begin();\n"
              "    for (std::span<const Row> part : parts)\n"
              "        at = std::copy(part.begin(), part.end(), at);\n"
              "    return rows;\n"
              "}\n} // namespace\n\n"]
    for t, (row_type, name, count) in enumerate(_TABLES):
        spans = ", ".join(f"std::span({name}{p}, {len(parts[p][t])})" for p in range(TABLE_PARTS))
        joined.append(f"const std::array<{row_type}, {count}> {name} =\n"
                      f"    join<{row_type}, {count}>({{{spans}}});\n")
    joined.append("\n} // namespace KvIfc4x2::TestTables\n")
    files[SOURCE] = "".join(joined)
    header = (_HEADER_BODY.replace("@ENTITIES@", str(len(tables[0])))
              .replace("@ATTRIBUTES@", str(len(tables[1])))
              .replace("@ENUMS@", str(len(tables[2])))
              .replace("@LEAVES@", str(len(tables[3])))
              .replace("@REFS@", str(len(tables[4]))))
    files[HEADER] = header_file(FAMILY, inputs, header, includes=("<array>", "<cstddef>", "<cstdint>"))
    files.update(joinery_access_tests.emit(schema, inputs))
    return files
