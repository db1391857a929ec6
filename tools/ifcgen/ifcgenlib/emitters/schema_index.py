"""Family schema-index: the entity and explicit-attribute tables in registration order.

A first table family for the schema module: the rows hand-written runtime code walks (name,
lower-case key, host ids, supertype and class parent, abstractness, explicit attributes with
kind and optional flag, inverse attributes with their ids and whether they are single-valued). Row indices are registration positions minus one, so a supertype always
has a smaller index than its subtypes.
"""

import os

from ..facts import ATTRIBUTE_TABLE, ENTITY_TYPE_TABLE
from .templates import banner, c_string, doc_comment, header_file

FAMILY = "schema-index"
HEADER = "KvIfc4x2SchemaIndex.h"
SOURCE = "KvIfc4x2SchemaIndex.cpp"
OUTPUTS = (HEADER, SOURCE)

KINDS = ("string", "binary", "globalid", "integer", "real", "number", "boolean", "logical",
         "enumeration", "entity", "select", "aggregate")
_KIND_ENUMERATORS = {k: "k" + ("GlobalId" if k == "globalid" else k.capitalize()) for k in KINDS}


def _header():
    kinds = "".join(f"    {_KIND_ENUMERATORS[k]},\n" for k in KINDS)
    return f"""namespace KvIfc4x2::SchemaIndex {{

{doc_comment("Member kind of an explicit attribute after defined types are replaced by their underlying types.")}enum class AttributeKind : std::uint8_t {{
{kinds}}};

{doc_comment("One entity: names, host entity type id, and the indices of its supertype and of the class it derives from (-1: none, or the host entity base).")}struct EntityRow {{
    const char* name;
    const char* key;
    std::int32_t typeId;
    std::int16_t supertype;
    std::int16_t classParent;
    bool abstract;
    std::uint16_t firstAttribute;
    std::uint16_t attributeCount;
    std::uint16_t firstInverse;
    std::uint16_t inverseCount;
}};

{doc_comment("One explicit attribute of an entity, in declaration order.")}struct AttributeRow {{
    const char* name;
    const char* key;
    std::int32_t attributeId;
    AttributeKind kind;
    bool optional;
}};

{doc_comment("One inverse attribute an entity declares, in declaration order: its lower-case key is the name of its dynamic attribute.")}struct InverseAttributeRow {{
    const char* name;
    const char* key;
    std::int32_t attributeId;
    bool single;
}};

inline constexpr int kEntityCount = @ENTITIES@;
inline constexpr int kAttributeCount = @ATTRIBUTES@;
inline constexpr int kInverseAttributeCount = @INVERSES@;

{doc_comment("The entities in registration order (pre-order of the supertype forest, siblings in byte order of their names).")}extern const EntityRow kEntityRows[kEntityCount];
{doc_comment("The explicit attributes, entity by entity in the order of kEntityRows.")}extern const AttributeRow kAttributeRows[kAttributeCount];
{doc_comment("The inverse attributes, entity by entity in the order of kEntityRows.")}extern const InverseAttributeRow kInverseAttributeRows[kInverseAttributeCount];

}} // namespace KvIfc4x2::SchemaIndex
"""


def emit(schema):
    model = os.path.basename(schema.model_path)
    inputs = [model, ENTITY_TYPE_TABLE, ATTRIBUTE_TABLE]
    order = schema.registration_order
    index = {e.name: i for i, e in enumerate(order)}
    entity_rows, attribute_rows, inverse_rows = [], [], []
    for e in order:
        first = len(attribute_rows)
        first_inverse = len(inverse_rows)
        for i in e.inverse:
            inverse_rows.append(f"    {{{c_string(i.name)}, {c_string(i.key)}, {i.attribute_id}, "
                                f"{'true' if i.single_valued else 'false'}}},\n")
        for a in e.explicit:
            attribute_rows.append(
                f"    {{{c_string(a.name)}, {c_string(a.key)}, {a.attribute_id}, "
                f"AttributeKind::{_KIND_ENUMERATORS[a.kind]}, {'true' if a.optional else 'false'}}},\n")
        sup = index[e.supertype.name] if e.supertype else -1
        parent = index[e.class_parent.name] if e.class_parent else -1
        entity_rows.append(
            f"    {{{c_string(e.name)}, {c_string(e.key)}, {e.type_id}, {sup}, {parent}, "
            f"{'true' if e.abstract else 'false'}, {first}, {len(e.explicit)}, {first_inverse}, "
            f"{len(e.inverse)}}},\n")
    header = _header()
    for mark, rows in (("@ENTITIES@", entity_rows), ("@ATTRIBUTES@", attribute_rows), ("@INVERSES@", inverse_rows)):
        header = header.replace(mark, str(len(rows)))
    source = "".join([
        banner(FAMILY, inputs),
        f'#include "{HEADER}"\n\n',
        "namespace KvIfc4x2::SchemaIndex {\n\n",
        "const EntityRow kEntityRows[kEntityCount] = {\n", *entity_rows, "};\n\n",
        "const AttributeRow kAttributeRows[kAttributeCount] = {\n", *attribute_rows, "};\n\n",
        "const InverseAttributeRow kInverseAttributeRows[kInverseAttributeCount] = {\n", *inverse_rows,
        "};\n\n",
        "} // namespace KvIfc4x2::SchemaIndex\n",
    ])
    return {HEADER: header_file(FAMILY, inputs, header, includes=("<cstdint>",)), SOURCE: source}
