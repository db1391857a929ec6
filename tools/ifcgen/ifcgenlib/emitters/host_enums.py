"""Family host-enums: the host library's KvIfc::KvIfcEntityType and KvIfc::KvIfcAttribute enumerations."""

import os

from ..facts import ATTRIBUTE_TABLE, ENTITY_TYPE_TABLE
from .templates import doc_comment, header_file

FAMILY = "host-enums"
OUTPUTS = ("KvIfcEntityType.h", "KvIfcAttribute.h")


def entity_enumerator(name):
    return f"k{name}"


def attribute_enumerator(name):
    return f"k{name}"


def _enum(name, doc, rows):
    out = ["namespace KvIfc {\n", "\n", doc_comment(doc), f"enum {name} : std::int32_t {{\n"]
    for enumerator, value in rows:
        out.append(f"    {enumerator} = {value},\n")
    out.append("};\n\n} // namespace KvIfc\n")
    return "".join(out)


def emit(schema):
    model = os.path.basename(schema.model_path)
    entity_rows = [(entity_enumerator(e.name), e.type_id) for e in schema.ci_order]
    entity_doc = ("Entity type ids of the IFC host library, one per IFC4X2 entity, rising with the "
                  "case-insensitive entity names; values between them name no IFC4X2 entity and 0 "
                  "names none.")
    attribute_rows = [(attribute_enumerator(n), v) for n, v in schema.attribute_names()]
    attribute_doc = ("Attribute ids of the IFC host library, one per IFC4X2 attribute name as spelled "
                     "(explicit and inverse), rising with the case-insensitive names; every entity that "
                     "declares a name uses its one id.")
    return {
        "KvIfcEntityType.h": header_file(FAMILY, [model, ENTITY_TYPE_TABLE],
                                         _enum("KvIfcEntityType", entity_doc, entity_rows),
                                         includes=("<cstdint>",)),
        "KvIfcAttribute.h": header_file(FAMILY, [model, ATTRIBUTE_TABLE],
                                        _enum("KvIfcAttribute", attribute_doc, attribute_rows),
                                        includes=("<cstdint>",)),
    }
