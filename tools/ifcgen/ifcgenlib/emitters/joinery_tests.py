"""Family joinery-test-tables: tables the Joinery tests walk over every class, member, select and
enumeration, reaching each class only through its exported members.

The member offsets line up with SchemaIndex::kAttributeRows (entities in registration order, each
entity's own explicit attributes in declaration order).
"""

from . import joinery_access_tests
from .joinery import ENTITY_HEADER, reference_attributes, source_inputs
from .templates import banner, c_string, header_file

FAMILY = "joinery-test-tables"
HEADER = "KvIfc4x2TestTables.h"
SOURCE = "KvIfc4x2TestTables.cpp"
OUTPUTS = (HEADER, SOURCE) + joinery_access_tests.OUTPUTS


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

extern const EntityRow kEntities[kEntityCount];
extern const MemberRow kMembers[kAttributeCount];
extern const EnumerationRow kEnumerations[kEnumerationCount];
extern const SelectLeafRow kSelectLeaves[kSelectLeafCount];
extern const ReferenceRow kReferences[kReferenceCount];

} // namespace KvIfc4x2::TestTables
"""


def emit(schema):
    inputs = source_inputs(schema)
    order = schema.registration_order
    out = [banner(FAMILY, inputs), f'#include "{HEADER}"\n\n#include <{ENTITY_HEADER}>\n\n',
           "#include <cstddef>\n\n#pragma GCC diagnostic ignored \"-Winvalid-offsetof\"\n\n",
           "namespace KvIfc4x2::TestTables {\n\n"]
    rows = []
    for e in order:
        n = e.name
        create = "nullptr"
        in_model = "nullptr"
        if e.instantiable:
            create = f"[]() {{ return KvRxObjectPtr({n}::createObject()); }}"
            in_model = f"[](KvDAI::Model* m) {{ return KvRxObjectPtr({n}::createObject(m)); }}"
        rows.append(f"    {{{c_string(n)}, &{n}::desc, &{n}::pseudoConstructor, {create}, {in_model}, "
                    f"[](const KvRxObject* o) {{ return KvRxObjectPtr({n}::cast(o)); }}}},\n")
    out.append(f"const EntityRow kEntities[kEntityCount] = {{\n{''.join(rows)}}};\n\n")
    members = []
    for e in order:
        for a in e.explicit:
            unset = 0
            if a.kind == "enumeration":
                unset = schema.enumeration[a.resolved.target].count
            elif a.kind == "select":
                unset = schema.select[a.resolved.target].count
            members.append(f"    {{offsetof({e.name}, m_{a.name}), {unset}}},\n")
    out.append(f"const MemberRow kMembers[kAttributeCount] = {{\n{''.join(members)}}};\n\n")
    enums = sorted(schema.enumerations, key=lambda x: x.name)
    for en in enums:
        out.append(f"static const char* const kItems{en.name}[] = {{{', '.join(c_string(t) for t in en.items)}}};\n")
    erows = "".join(
        f"    {{{c_string(en.name)}, {en.count}, kItems{en.name}, "
        f"[](std::int32_t v) {{ return {en.name}::toString({en.name}_(v)); }}, "
        f"[](const char* t) {{ return std::int32_t({en.name}::toValue(t)); }}, "
        f"[](std::int32_t v) {{ return {en.name}({en.name}_(v)).value(); }}}},\n" for en in enums)
    out.append(f"\nconst EnumerationRow kEnumerations[kEnumerationCount] = {{\n{erows}}};\n\n")
    leaves = []
    for s in sorted(schema.selects, key=lambda x: x.name):
        for i, leaf in enumerate(s.leaves):
            leaves.append(f"    {{{c_string(s.name)}, {c_string(leaf.lower())}, {i}, "
                          f"[](const char* t) {{ {s.name} v; return std::int32_t(v.underlyingTypeByName(KvAnsiString(t))); }}, "
                          f"[]() {{ {s.name} v; return v._d(); }}, {s.count}}},\n")
    out.append(f"const SelectLeafRow kSelectLeaves[kSelectLeafCount] = {{\n{''.join(leaves)}}};\n\n")
    refs = []
    for e in order:
        for a in reference_attributes(e):
            t = schema.entity[a.resolved.target]
            refs.append(
                f"    {{{e.position - 1}, {c_string(a.name)}, {t.position - 1}, "
                f"[](const KvRxObject* o) {{ return KvRxObjectPtr(static_cast<const {e.name}*>(o)->{a.name}()); }}, "
                f"[](KvRxObject* o, const KvRxObject* r) {{ static_cast<{e.name}*>(o)->m_{a.name} = "
                f"static_cast<const KvDAI::ApplicationInstance*>(static_cast<const KvIfc::KvIfcEntity*>(r))->ownObjectId(); }}}},\n")
    out.append(f"const ReferenceRow kReferences[kReferenceCount] = {{\n{''.join(refs)}}};\n\n")
    out.append("} // namespace KvIfc4x2::TestTables\n")
    header = (_HEADER_BODY.replace("@ENTITIES@", str(len(order)))
              .replace("@ATTRIBUTES@", str(len(members)))
              .replace("@ENUMS@", str(len(enums)))
              .replace("@LEAVES@", str(len(leaves)))
              .replace("@REFS@", str(len(refs))))
    return {HEADER: header_file(FAMILY, inputs, header, includes=("<cstddef>", "<cstdint>")),
            SOURCE: "".join(out), **joinery_access_tests.emit(schema, inputs)}
