"""Family joinery-properties: the runtime attribute properties of Joinery.

One property struct per own explicit and own inverse attribute of an entity
(`KvIfc4x2::<Entity><Attr>Property`), the constant member table and `makeMembers` of every entity
class that declares such an attribute, and the table of member constructors in byte order of the
class names. Every body is one line calling the hand-written templates of
ifc4x2/properties/KvIfc4x2PropertySupport.h (readValue, readArray, readByName, readArrayAlso,
writeValue, createMember, buildMembers). The two collection properties are hand-written
(KvIfc4x2CollectionProperties.h); their rows name their factories.

The structs are split into PROPERTY_PARTS units by ranges of the byte-sorted class names,
balanced by the number of properties. KvIfc4x2PropertyRows.h is a table for the tests: one row
per property with its form, accessor, declared type and an instantiable class to try it on.
"""

from .. import accessors as A
from ..errors import GenError
from .joinery import ENTITY_HEADER, source_inputs
from .templates import banner, c_string, split_ranges

FAMILY = "joinery-properties"
PROPERTY_PARTS = 8
REGISTRATION_SOURCE = "KvIfc4x2PropertyRegistration.cpp"
ROWS_HEADER = "KvIfc4x2PropertyRows.h"
SUPPORT_HEADER = "KvIfc4x2PropertySupport.h"
COLLECTION_HEADER = "KvIfc4x2CollectionProperties.h"
VALUE_TYPES_HEADER = "KvIfc4x2/KvIfc4x2ValueTypes.h"

# The inverse attributes published as collections of the related objects one level down.
COLLECTIONS = {("IfcObjectDefinition", "IsDecomposedBy"), ("IfcSpatialElement", "ContainsElements")}

# Declared type, getter accessor type and setter argument of the simple kinds.
_SIMPLE = {
    "string": ("KvString", "KvAnsiString", "KvAnsiString"),
    "guid": ("KvIfcGUID", "KvIfcGUID", "KvIfcGUID"),
    "real": ("double", "double", "double"),
    "int": ("int", "int", "int"),
    "bool": ("KvDAI::Boolean", "KvDAI::Boolean", "KvDAI::Boolean"),
    "logical": ("KvDAI::Logical", "KvDAI::Logical", "KvDAI::Logical"),
    "ref": ("KvDAIObjectId", "KvDAIObjectId", "KvDAIObjectId"),
}
_SETTER_VARIANT = {"string": "string", "guid": "guid", "real": "real", "int": "integer",
                   "bool": "boolean", "logical": "logical", "ref": "reference"}
# Element kinds an aggregate may have (outer and nested).
_AGGREGATE_ELEMENTS = {1: {"ref", "real", "int", "string", "select"}, 2: {"ref", "real", "int"}}

FORMS = ("string", "guid", "real", "integer", "boolean", "logical", "reference", "aggregate",
         "enumeration", "select", "inverse-array", "inverse-single", "collection")


class Property:
    """One attribute property: the declaring entity, the attribute, its form and the C++ texts."""

    __slots__ = ("entity", "name", "inverse", "form", "declared", "getter", "setter", "variant",
                 "element", "accessor", "attribute")

    def __init__(self, entity, attribute, inverse):
        self.entity = entity
        self.attribute = attribute
        self.name = attribute.name
        self.inverse = inverse
        self.getter = None
        self.setter = None
        self.variant = None
        self.element = None
        self.accessor = None

    @property
    def class_name(self):
        return f"{self.entity.name}{self.name}Property"

    @property
    def factory(self):
        return is_root_branch(self.entity)


def is_root_branch(e):
    return e.name == "IfcRoot" or any(x.name == "IfcRoot" for x in e.ancestors)


def host_based_carriers(schema, e, inverse):
    """Classes under the host base that carry the inverse getter of `e`'s `inverse` (their schema
    supertypes include `e`, their class does not)."""
    out = []
    for c in schema.registration_order:
        if c is not e and any(i is inverse for i in A.carried_inverses(c)) and c.class_parent is None:
            out.append(c)
    return out


def _classify_explicit(p):
    a, e = p.attribute, p.entity.name
    kind = A.access_kind(a)
    if kind in _SIMPLE:
        declared, got, arg = _SIMPLE[kind]
        p.form = {"int": "integer", "bool": "boolean", "ref": "reference"}.get(kind, kind)
        p.declared = declared
        p.accessor = f"get{a.name}"
        p.getter = f"readValue<{e}, {got}, &{e}::get{a.name}>(object, value)"
        p.variant = _SETTER_VARIANT[kind]
        p.setter = f"writeValue<{e}, {arg}, &{e}::set{a.name}>(object, value)"
        return
    if kind == "enum":
        p.form, p.declared = "enumeration", a.resolved.target
        p.accessor = "getAttrCaseInsensitive"
        p.getter = f"readByName<{e}>(object, value, {c_string(a.name)})"
        return
    if kind == "select":
        p.form, p.declared = "select", f"{a.resolved.target}*"
        return
    if kind in ("aggregate", "nested"):
        depth = 2 if kind == "nested" else 1
        element_kind, _ = A.element(a)
        if element_kind not in _AGGREGATE_ELEMENTS[depth]:
            raise GenError(f"{e}.{a.name}: no property form for an aggregate of {element_kind}")
        t = A.value_type(a)
        p.form, p.declared, p.variant = "aggregate", t, "aggregate"
        p.element = t[len("KvArray<"):-1]
        p.accessor = f"get{a.name}"
        p.getter = f"readArray<{e}, {t}, &{e}::get{a.name}>(object, value)"
        p.setter = f"writeValue<{e}, const {t}&, &{e}::set{a.name}>(object, value)"
        return
    raise GenError(f"{e}.{a.name}: no property form for an attribute of kind {kind}")


def _classify_inverse(schema, p):
    i, e = p.attribute, p.entity.name
    p.accessor = f"getInv{i.name}"
    if (e, i.name) in COLLECTIONS:
        p.form, p.declared, p.accessor = "collection", "KvArray<KvDAIObjectId>", "getAttrCaseInsensitive"
        return
    if i.single_valued:
        p.form, p.declared = "inverse-single", "KvDAIObjectId"
        p.getter = f"readValue<{e}, KvDAIObjectId, &{e}::getInv{i.name}>(object, value)"
        return
    p.form, p.declared = "inverse-array", "KvArray<KvDAIObjectId>"
    carriers = host_based_carriers(schema, p.entity, i)
    if len(carriers) not in (0, 2):
        raise GenError(f"{e}.{i.name}: {len(carriers)} classes under the host base carry it; the getter takes 2")
    if carriers:
        # Classes under the host base answer no cast to their schema ancestors; their own
        # inverse getters read the same storage.
        others = "".join(f", {c.name}, &{c.name}::getInv{i.name}" for c in carriers)
        p.getter = f"readArrayAlso<{e}, &{e}::getInv{i.name}{others}>(object, value)"
    else:
        p.getter = f"readArray<{e}, KvArray<KvDAIObjectId>, &{e}::getInv{i.name}>(object, value)"


def properties_of(schema, e):
    """The properties of entity `e` in creation order: own explicit, then own inverse."""
    out = []
    for a in e.explicit:
        p = Property(e, a, False)
        _classify_explicit(p)
        out.append(p)
    for i in e.inverse:
        p = Property(e, i, True)
        _classify_inverse(schema, p)
        out.append(p)
    return out


def builder_classes(schema):
    """The entity classes with a member constructor, in byte order of their names."""
    return sorted((e for e in schema.registration_order if e.explicit or e.inverse), key=lambda e: e.name)


def all_properties(schema):
    props = [p for e in builder_classes(schema) for p in properties_of(schema, e)]
    names = [p.class_name for p in props]
    if len(set(names)) != len(names):
        seen, twice = set(), []
        for n in names:
            if n in seen:
                twice.append(n)
            seen.add(n)
        raise GenError(f"property class names collide: {', '.join(twice)}")
    return props


def property_ranges(schema):
    return split_ranges(builder_classes(schema), PROPERTY_PARTS,
                        weight=lambda e: len(e.explicit) + len(e.inverse))


def property_source(i):
    return f"KvIfc4x2Properties{i}.cpp"


OUTPUTS = (REGISTRATION_SOURCE, ROWS_HEADER) + tuple(property_source(i) for i in range(PROPERTY_PARTS))


def _struct(p):
    if p.form == "collection":
        return ""
    out = [f"struct {p.class_name} : KvRxProperty {{\n"]
    if p.factory:
        out.append("    static KvSmartPtr<KvRxMember> createObject(const KvRxObject* owner);\n")
    if p.getter:
        out.append("    KvResult subReadValue(const KvRxObject* object, KvRxValue& value) const override "
                   f"{{ return {p.getter}; }}\n")
    if p.setter:
        out.append("    KvResult subWriteValue(KvRxObject* object, const KvRxValue& value) const override "
                   f"{{ return {p.setter}; }}\n")
    out.append("};\n")
    return "".join(out)


def _row(p, index):
    name = f"u{c_string(p.name)}"
    value_type = f"&KvRxValueType::Desc<{p.declared}>::value"
    category = c_string(p.entity.name) if p.factory and p.form != "collection" else "nullptr"
    factory = f"&{p.class_name}::createObject" if p.factory else "nullptr"
    return f"    {{{name}, {value_type}, &newProperty<{_impl_class(p)}>, {category}, {factory}}},\n"


def _impl_class(p):
    return p.class_name


def _unit(schema, entities):
    out = [banner(FAMILY, source_inputs(schema)), f"#include <{ENTITY_HEADER}>\n",
           f"#include <{VALUE_TYPES_HEADER}>\n\n",
           f"#include \"{COLLECTION_HEADER}\"\n#include \"{SUPPORT_HEADER}\"\n\n",
           "namespace KvIfc4x2 {\n\n"]
    for e in entities:
        props = properties_of(schema, e)
        table = f"k{e.name}Members"
        for p in props:
            out.append(_struct(p))
        out.append(f"const MemberRow {table}[] = {{\n")
        out.extend(_row(p, k) for k, p in enumerate(props))
        out.append("};\n")
        for k, p in enumerate(props):
            if p.factory and p.form != "collection":
                out.append(f"KvSmartPtr<KvRxMember> {p.class_name}::createObject(const KvRxObject* owner) "
                           f"{{ return createMember({table}[{k}], owner); }}\n")
        out.append(f"void {e.name}::makeMembers(KvRxMemberCollectionBuilder& builder, void*) "
                   f"{{ buildMembers(builder, {table}); }}\n\n")
    out.append("} // namespace KvIfc4x2\n")
    return "".join(out)


def _registration(schema):
    classes = builder_classes(schema)
    out = [banner(FAMILY, source_inputs(schema)), f"#include <{ENTITY_HEADER}>\n\n",
           f"#include \"{SUPPORT_HEADER}\"\n\nnamespace KvIfc4x2 {{\n\n",
           "const MemberConstructorRow kMemberConstructors[] = {\n"]
    out.extend(f"    {{&{e.name}::desc, &{e.name}::makeMembers}},\n" for e in classes)
    out.append(f"}};\nconst int kMemberConstructorCount = {len(classes)};\n\n}} // namespace KvIfc4x2\n")
    return "".join(out)


def _descendant(e):
    """The first instantiable class, in byte order, of `e` and its subtypes."""
    stack, found = [e], []
    while stack:
        x = stack.pop()
        if x.instantiable:
            found.append(x.name)
        stack.extend(x.subtypes)
    if not found:
        raise GenError(f"{e.name}: no instantiable class to try its properties on")
    return min(found)


def _form_constant(form):
    return "k" + "".join(w.capitalize() for w in form.split("-"))


def _rows_header(schema):
    props = all_properties(schema)
    forms = ", ".join(_form_constant(f) for f in FORMS)
    out = [banner(FAMILY, source_inputs(schema)), "#pragma once\n\n",
           f"#include <{ENTITY_HEADER}>\n#include <{VALUE_TYPES_HEADER}>\n",
           "#include <KvIfc4x2/KvIfc4x2Selects.h>\n#include <sdai/ValueTypes.h>\n\n",
           "namespace KvIfc4x2::PropertyRows {\n\n",
           f"enum class Form {{ {forms} }};\n\n",
           "/// One property: its class, declaring entity (abstract or not), attribute, form, accessor,\n"
           "/// declared value type, an instantiable class at or under the declarer, and whether it is\n"
           "/// inverse, built by a factory and written by its own setter.\n",
           "struct Row {\n    const char* propertyClass;\n    const char* entity;\n    bool abstractEntity;\n"
           "    const char* attribute;\n    Form form;\n    const char* accessor;\n"
           "    const KvRxValueType& (*declaredType)();\n    const char* declaredTypeName;\n"
           "    const char* instantiable;\n    bool inverse;\n    bool factory;\n    const char* setter;\n};\n\n",
           "inline const Row kRows[] = {\n"]
    for p in props:
        declared = p.declared if p.declared.startswith(("Kv", "double", "int")) else f"KvIfc4x2::{p.declared}"
        declared = declared.replace("KvArray<Ifc", "KvArray<KvIfc4x2::Ifc")
        out.append(f"    {{{c_string(p.class_name)}, {c_string(p.entity.name)}, {str(p.entity.abstract).lower()}, "
                   f"{c_string(p.name)}, Form::{_form_constant(p.form)}, {c_string(p.accessor or '')}, "
                   f"&KvRxValueType::Desc<{declared}>::value, {c_string(declared)}, "
                   f"{c_string(_descendant(p.entity))}, {str(p.inverse).lower()}, {str(p.factory).lower()}, "
                   f"{c_string(p.variant or '')}}},\n")
    out.append(f"}};\ninline constexpr int kRowCount = {len(props)};\n\n")
    out.append("/// The classes with a member constructor, in registration (byte) order.\n")
    out.append("inline const char* const kBuilderClasses[] = {\n")
    out.extend(f"    {c_string(e.name)},\n" for e in builder_classes(schema))
    out.append("};\n\n} // namespace KvIfc4x2::PropertyRows\n")
    return "".join(out)


def emit(schema):
    all_properties(schema)  # checks the names
    files = {REGISTRATION_SOURCE: _registration(schema), ROWS_HEADER: _rows_header(schema)}
    for i, entities in enumerate(property_ranges(schema)):
        files[property_source(i)] = _unit(schema, entities)
    return files
