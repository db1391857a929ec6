"""The early-bound accessors of the entity classes: which getters and setters each class has, their
kinds and C++ signatures, and the row numbers that the generated bodies and tests share.

Rows: every explicit attribute is row k in registration order of its class, then declaration order
(the order of SchemaIndex::kAttributeRows); every inverse getter is row j in registration order of
the class that carries it. A class carries the inverse getters of its own inverse attributes and,
when it stands directly under the host entity base although the schema gives it a supertype
(IfcCartesianPoint, IfcDirection), also those of its EXPRESS ancestors, which its class does not
inherit.
"""

GETTER_KINDS = ("string", "guid", "real", "int", "enum", "ref", "select", "aggregate", "nested",
                "bool", "logical")

_SIMPLE = {"string": "string", "binary": "string", "globalid": "guid", "real": "real",
           "number": "real", "integer": "int", "enumeration": "enum", "entity": "ref",
           "select": "select", "boolean": "bool", "logical": "logical"}
_VALUE = {"string": "KvAnsiString", "guid": "KvIfcGUID", "real": "double", "int": "int",
          "ref": "KvDAIObjectId", "bool": "KvDAI::Boolean", "logical": "KvDAI::Logical"}
# Element kind of an aggregate and its C++ element type (selects name their class).
_ELEMENT = {"entity": ("ref", "KvDAIObjectId"), "integer": ("int", "int"), "real": ("real", "double"),
            "number": ("real", "double"), "string": ("string", "KvAnsiString"),
            "binary": ("string", "KvAnsiString")}


def access_kind(a):
    """The accessor kind of an explicit attribute: one of GETTER_KINDS."""
    if a.kind == "aggregate":
        return "nested" if a.resolved.depth == 2 else "aggregate"
    return _SIMPLE[a.kind]


def element(a):
    """(element kind, C++ element type) of an aggregate attribute, the innermost element for a
    nested list; None for other attributes."""
    if a.kind != "aggregate":
        return None
    r = a.resolved.element
    if r.kind == "aggregate":
        r = r.element
    if r.kind == "select":
        return ("select", r.target)
    return _ELEMENT[r.kind]


def aggregate_kind(a):
    """LIST, SET or ARRAY for an aggregate attribute (the outer one of a nested list), else None."""
    return a.resolved.aggregate if a.kind == "aggregate" else None


def value_type(a):
    """The C++ type a getter returns and a setter takes (before const references and arrays)."""
    kind = access_kind(a)
    if kind in _VALUE:
        return _VALUE[kind]
    if kind in ("enum", "select"):
        return a.resolved.target
    t = element(a)[1]
    return f"KvArray<{t}>" if kind == "aggregate" else f"KvArray<KvArray<{t}>>"


def pointer_target(a):
    """The entity class the instance-pointer setter takes, or None (no reference, or one typed by
    its own declaring entity)."""
    if a.kind != "entity" or a.resolved.target == a.owner.name:
        return None
    return a.resolved.target


def setter_group(a):
    """The group of the id or value setter, as the setter frame counts them."""
    kind = access_kind(a)
    if kind == "aggregate":
        return {"ref": "ref-aggregate", "select": "select-aggregate", "int": "int-aggregate",
                "real": "real-aggregate", "string": "string-aggregate"}[element(a)[0]]
    return kind


def getter_signature(a, qualifier=""):
    """Declaration text of the getter (`qualifier` is "Class::" in a definition)."""
    kind, t = access_kind(a), value_type(a)
    name = f"{qualifier}get{a.name}"
    if kind in ("aggregate", "nested"):
        return f"void {name}({t}& out) const"
    return f"{f'const {t}&' if kind == 'select' else t} {name}() const"


def setter_signature(a, qualifier=""):
    """Declaration text of the value or id setter: arrays and selects by const reference."""
    kind, t = access_kind(a), value_type(a)
    if kind in ("aggregate", "nested"):
        parameter = f"const {t}& values"
    else:
        parameter = f"const {t}& value" if kind == "select" else f"{t} value"
    return f"void {qualifier}set{a.name}({parameter})"


def pointer_setter_signature(a, qualifier=""):
    return f"void {qualifier}set{a.name}({pointer_target(a)}* value)"


def inverse_signature(inverse, qualifier=""):
    name = f"{qualifier}getInv{inverse.name}"
    if inverse.single_valued:
        return f"KvDAIObjectId {name}() const"
    return f"void {name}(KvArray<KvDAIObjectId>& out) const"


def carried_inverses(e):
    """The inverse attributes whose getters class `e` declares: its own, and for a class under the
    host base with a schema supertype, those of its EXPRESS ancestors (nearest first)."""
    own = list(e.inverse)
    if e.class_parent is None and e.supertype is not None:
        for ancestor in e.ancestors:
            own.extend(ancestor.inverse)
    return own


def explicit_rows(schema):
    """Every explicit attribute with its row number: [(k, attribute)]."""
    rows = []
    for e in schema.registration_order:
        rows.extend(e.explicit)
    return list(enumerate(rows))


def inverse_rows(schema):
    """Every inverse getter with its row number: [(j, carrying class, inverse attribute)]."""
    rows = []
    for e in schema.registration_order:
        rows.extend((e, i) for i in carried_inverses(e))
    return [(j, e, i) for j, (e, i) in enumerate(rows)]


def getter_location(a):
    return f"KvIfc4x2::{a.owner.name}::get{a.name}"


def setter_location(a):
    return f"KvIfc4x2::{a.owner.name}::set{a.name}"


def inverse_location(carrier, inverse):
    return f"KvIfc4x2::{carrier.name}::getInv{inverse.name}"


def host_base_ancestors(schema):
    """EXPRESS ancestors of the classes under the host base that have a schema supertype: an
    instance-pointer setter taking one of these cannot be given such an instance in C++."""
    out = set()
    for e in schema.entities:
        if e.class_parent is None and e.supertype is not None:
            out.update(x.name for x in e.ancestors)
    return out


def declarations(schema, e):
    """The accessor declarations of class `e`, indented for the class body."""
    out = []
    skipped = host_base_ancestors(schema)
    for a in e.explicit:
        out.append(f"    {getter_signature(a)};\n")
        out.append(f"    {setter_signature(a)};\n")
        target = pointer_target(a)
        if target:
            if target in skipped:
                out.append(f"    /// Takes classes under {target} only; IfcCartesianPoint and IfcDirection,\n"
                           "    /// which stand under the host base, go through the id overload.\n")
            out.append(f"    {pointer_setter_signature(a)};\n")
    for i in carried_inverses(e):
        out.append(f"    {inverse_signature(i)};\n")
    return "".join(out)
