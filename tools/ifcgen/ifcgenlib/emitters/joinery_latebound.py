"""Family joinery-latebound: the late-bound reads and writes of the entity classes, by lower-case
name and by attribute id (`getAttr`, `putAttr`), declared by joinery-model.

Per class with attributes of its own: one row table (its explicit attributes as rows of
SchemaIndex::kAttributeRows with the member's offset and the read and write functions of its
kind, its inverse attributes as a range of SchemaIndex::kInverseAttributeRows, its derived
redeclarations) and one-line bodies, each a call of a template of ifc4x2/access/KvIfc4x2LateBound.h
that walks the rows and then calls the class's chain target by qualified name.

Chains: the read by name of the 678 classes with explicit attributes goes on to the base class,
or to KvDAI::ApplicationInstance::getAttr where no ancestor class declares explicit attributes.
The read by id of the 701 classes with explicit or inverse attributes goes on to the base class;
a schema root answers the empty value, IfcCartesianPoint and IfcDirection (which also answer
IfcRepresentationItem's inverse attributes) KvIfc::KvIfcEntity::getAttr. The write by name ends
in putInverseAttr at a root, KvIfc::KvIfcEntity::putAttr for the two host-base classes and
KvDAI::ApplicationInstance::putAttr below a root without explicit attributes. The write by id
goes on while an ancestor class declares explicit attributes; then false, or
KvIfc::KvIfcEntity::putAttr where the chain does not end at a root with attributes (26 classes).

The units follow the listing order: each range of LATEBOUND_RANGES (first and last class) is
split into UNITS_PER_RANGE units balanced by the rows and bodies of each class.
"""

from .. import accessors as A
from ..errors import GenError
from . import latebound_test_unset as TU
from .joinery import ENTITY_HEADER, source_inputs
from .templates import banner, c_string, split_ranges

FAMILY = "joinery-latebound"
SUPPORT_HEADER = "KvIfc4x2LateBound.h"
LATEBOUND_RANGES = (("IfcActionRequest", "IfcDirection"), ("IfcDiscreteAccessory", "IfcOffsetCurve3D"),
                    ("IfcOffsetCurve", "IfcSanitaryTerminalType"), ("IfcSchedulingTime", "IfcZone"))
UNITS_PER_RANGE = 2
COPIED_STRINGS = ("IfcLanguageId", "IfcBoxAlignment")


def latebound_source(i):
    return f"KvIfc4x2LateBound{i}.cpp"


OUTPUTS = tuple(latebound_source(i) for i in range(len(LATEBOUND_RANGES) * UNITS_PER_RANGE))


def unit_weight(e):
    """What a class makes: its rows and up to four bodies."""
    if not e.has_own_access:
        return 0
    return len(e.explicit) + len(A.carried_inverses(e)) + (4 if e.explicit else 2)


def latebound_units(schema):
    """The units: every listing-order range split into UNITS_PER_RANGE balanced parts."""
    return [unit for r in latebound_ranges(schema) for unit in split_ranges(r, UNITS_PER_RANGE, unit_weight)]


def latebound_ranges(schema):
    names = [e.name for e in schema.listing_order]
    out = []
    for first, last in LATEBOUND_RANGES:
        out.append(schema.listing_order[names.index(first):names.index(last) + 1])
    if sum(len(r) for r in out) != len(names):
        raise GenError("joinery-latebound: the ranges do not cover the listing order")
    return out


def explicit_above(e):
    return any(a.explicit for a in e.class_ancestors)


def inverse_rows(e):
    """The inverse attributes class `e` answers by id (the host-base classes also answer their
    EXPRESS ancestors')."""
    return A.carried_inverses(e)


def read_by_name_next(e):
    return f"{e.class_parent.name}::getAttr(name)" if explicit_above(e) else \
        "KvDAI::ApplicationInstance::getAttr(name)"


def read_by_id_next(e):
    if e.class_parent is not None:
        return f"{e.class_parent.name}::getAttr(id)"
    return "KvRxValue()" if e.supertype is None else "KvIfc::KvIfcEntity::getAttr(id)"


def write_by_name_next(e):
    if e.class_parent is None:
        return "putInverseAttr(name, value)" if e.supertype is None else \
            "KvIfc::KvIfcEntity::putAttr(name, value)"
    if not explicit_above(e):
        return "KvDAI::ApplicationInstance::putAttr(name, value)"
    return f"{e.class_parent.name}::putAttr(name, value)"


def write_by_id_next(e):
    if explicit_above(e):
        return f"{e.class_parent.name}::putAttr(id, value)"
    return "KvIfc::KvIfcEntity::putAttr(id, value)" if e.access_end == "host" else "false"


def chain_target(e):
    """The write by id's chain target as the goldens name it: a class, "false" or "host"."""
    if explicit_above(e):
        return next(a.name for a in e.class_ancestors if a.explicit)
    return "host" if e.access_end == "host" else "false"


def declarations(e):
    """The late-bound members class `e` declares (joinery-model's header)."""
    if not e.has_own_access:
        return ""
    base = e.class_parent.name if e.class_parent else "KvIfc::KvIfcEntity"
    out = f"    using {base}::getAttr;\n    using {base}::putAttr;\n"
    if e.explicit:
        out += ("    KvRxValue getAttr(const char* name) const override;\n"
                "    bool putAttr(const char* name, const KvRxValue& value) override;\n")
    out += ("    KvRxValue getAttr(KvIfc::KvIfcAttribute id) const override;\n"
            "    bool putAttr(KvIfc::KvIfcAttribute id, const KvRxValue& value) override;\n")
    return out + TU.declarations(e)


def _pointer_form(a):
    t = a.member_type
    if t.startswith("KvDAI::SetBounded<"):
        return "KvDAI::Set<" + t[len("KvDAI::SetBounded<"):].rsplit(",", 2)[0] + ">*"
    if t.startswith("KvDAI::ArrayBounded<"):
        return "KvDAI::Array<double>*"
    return t + "*"


def functions(a):
    """(read, write) of an explicit attribute's kind."""
    kind = A.access_kind(a)
    t = a.member_type
    if kind == "string":
        copied = a.resolved.named in COPIED_STRINGS
        return ("&readTextCopy" if copied else "&readText"), "&writeValue<KvAnsiString>"
    if kind == "guid":
        return "&readGuid", "&writeGuid"
    if kind == "int":
        return "&readInteger", "&writeInteger"
    if kind in ("real", "ref"):
        v = A.value_type(a)
        return f"&readCopy<{v}>", f"&writeValue<{v}>"
    if kind == "bool":
        return "&readCopy<KvDAI::Boolean>", "&writeBoolean"
    if kind == "logical":
        return "&readCopy<KvDAI::Logical>", "&writeLogical"
    if kind == "enum":
        return f"&readCopy<{t}>", f"&writeEnum<{t}>"
    if kind == "select":
        return f"&readPointer<{t}*, {t}>", f"&writeSelect<{t}>"
    p = _pointer_form(a)
    # INTEGER members are 64 bits.
    element = "std::int64_t" if A.element(a)[0] == "int" else A.element(a)[1]
    if kind == "nested":
        return f"&readPointer<{p}, {t}>", f"&writeNested<{element}>"
    if A.element(a)[0] == "select":
        element = "KvIfc4x2::" + element
    return f"&readPointer<{p}, {t}>", f"&writeAggregate<{t}, {p}, {element}>"


def _rows(schema, e, attribute_row, inverse_row):
    n = e.name
    out = []
    members = "nullptr"
    if e.explicit:
        out.append(f"const MemberRow k{n}Members[] = {{\n")
        for a in e.explicit:
            if len(a.name) > 255:
                raise GenError(f"joinery-latebound: {n}.{a.name}: a key longer than its row's length byte")
            read, write = functions(a)
            test, unset = TU.member_functions(a)
            out.append(f"    {{{attribute_row[id(a)]}, '{a.name[0].lower()}', {len(a.name)}, "
                       f"offsetof({n}, m_{a.name}), {c_string(a.name.lower())}, {read}, {write}, {test}, {unset}}},\n")
        out.append("};\n")
        members = f"k{n}Members"
    redeclared = "nullptr"
    if e.redeclaring:
        out.append(f"const RedeclaredRow k{n}Redeclared[] = {{\n")
        for d in e.redeclaring:
            out.append(f"    {{{c_string(d.key)}, {d.attribute_id}}},\n")
        out.append("};\n")
        redeclared = f"k{n}Redeclared"
    inverses = inverse_rows(e)
    inverse = f"&SchemaIndex::kInverseAttributeRows[{inverse_row[id(inverses[0])]}]" if inverses else "nullptr"
    if inverses:
        first = inverse_row[id(inverses[0])]
        if [inverse_row[id(i)] for i in inverses] != list(range(first, first + len(inverses))):
            raise GenError(f"joinery-latebound: the inverse rows of {n} are not one range")
    out.append(f"}} // namespace\nextern const ClassRows k{n}Rows;\n")
    chain = "nullptr"
    if e.explicit:
        links = ", ".join(f"{{{initials(c) | redeclared_initials(c):#x}, &k{c.name}Rows}}" for c in by_name_chain(e))
        out.append(f"const ChainLink k{n}Chain[] = {{{links}}};\n")
        chain = f"k{n}Chain"
    out.append(f"const ClassRows k{n}Rows = {{{members}, "
               f"{len(e.explicit)}, {inverse}, "
               f"{len(inverses)}, {redeclared}, {len(e.redeclaring)}, {'true' if e.instantiable else 'false'}, "
               f"{c_string(f'KvIfc4x2::{n}::getAttr')}, {c_string(f'KvIfc4x2::{n}::putAttr')}, "
               f"{chain}, {len(by_name_chain(e)) if e.explicit else 0}, {initials(e):#x}, "
               f"{{{', '.join(str(i) for i in first_links(e))}}}}};\nnamespace {{\n")
    return out


def first_links(e):
    """For each letter, the first link of class `e`'s walk whose keys begin with it (the walk's
    length when none does)."""
    chain = by_name_chain(e) if e.explicit else []
    masks = [initials(c) | redeclared_initials(c) for c in chain]
    return [next((i for i, m in enumerate(masks) if m >> letter & 1), len(chain)) for letter in range(26)]


def initials(e):
    """A bit for each letter the keys of class `e`'s explicit attributes begin with."""
    bits = 0
    for a in e.explicit:
        bits |= 1 << (ord(a.name[0].lower()) - ord("a"))
    return bits


def by_name_next_class(e):
    """The class whose read by name the read by name of class `e` passes a name on to, or None
    (the SDAI base's)."""
    if not e.explicit or not explicit_above(e):
        return None
    return next(a for a in e.class_ancestors if a.explicit)


def redeclared_initials(e):
    """A bit for each letter the keys of the attributes class `e` redeclares as derived begin with."""
    bits = 0
    for d in e.redeclaring:
        bits |= 1 << (ord(d.key[0]) - ord("a"))
    return bits


def by_name_chain(e):
    """The classes a read by name of class `e` walks, in order: `e`, then each class the read
    passes the name on to."""
    chain = []
    while e is not None:
        chain.append(e)
        e = by_name_next_class(e)
    return chain


def _bodies(e):
    n, rows = e.name, f"k{e.name}Rows"
    out = []
    if e.explicit:
        out.append(f"KvRxValue {n}::getAttr(const char* name) const {{ return getByName(*this, {rows}, name, "
                   f"[&] {{ return {read_by_name_next(e)}; }}); }}\n")
        out.append(f"bool {n}::putAttr(const char* name, const KvRxValue& value) {{ return putByName(*this, "
                   f"{rows}, name, value, [&] {{ return {write_by_name_next(e)}; }}); }}\n")
    out.append(f"KvRxValue {n}::getAttr(KvIfc::KvIfcAttribute id) const {{ return getById(*this, {rows}, id, "
               f"[&] {{ return {read_by_id_next(e)}; }}); }}\n")
    nxt = write_by_id_next(e)
    if e.explicit:
        out.append(f"bool {n}::putAttr(KvIfc::KvIfcAttribute id, const KvRxValue& value) {{ return putById(*this, "
                   f"{rows}, id, value, [&] {{ return {nxt}; }}); }}\n")
    elif nxt == "false":
        out.append(f"bool {n}::putAttr(KvIfc::KvIfcAttribute, const KvRxValue&) {{ return false; }}\n")
    else:
        out.append(f"bool {n}::putAttr(KvIfc::KvIfcAttribute id, const KvRxValue& value) {{ return {nxt}; }}\n")
    return out + TU.bodies(e)


def _unit(schema, entities, attribute_row, inverse_row):
    out = [banner(FAMILY, source_inputs(schema)), f"#include <{ENTITY_HEADER}>\n",
           "#include <KvIfc4x2/KvIfc4x2ValueTypes.h>\n\n", f"#include \"{SUPPORT_HEADER}\"\n",
           f"#include \"{TU.SUPPORT_HEADER}\"\n\n",
           "#include <cstddef>\n\n",
           "// Members are reached by their offset in the declaring class, which single non-virtual\n"
           "// inheritance keeps fixed.\n",
           "#pragma GCC diagnostic ignored \"-Winvalid-offsetof\"\n\n",
           "namespace KvIfc4x2 {\n\nusing namespace LateBound;\n\nnamespace {\n"]
    own = [e for e in entities if e.has_own_access]
    out.append("} // namespace\n\n// The rows each read by name walks on to, wherever they are defined.\n")
    for target in sorted({c.name for e in own if e.explicit for c in by_name_chain(e)[1:]}):
        out.append(f"extern const ClassRows k{target}Rows;\n")
    out.append("\nnamespace {\n")
    for e in own:
        out.extend(_rows(schema, e, attribute_row, inverse_row))
    out.append("} // namespace\n\n")
    for e in own:
        out.extend(_bodies(e))
    out.append("\n} // namespace KvIfc4x2\n")
    return "".join(out)


def emit(schema):
    attribute_row, inverse_row = {}, {}
    for e in schema.registration_order:
        for a in e.explicit:
            attribute_row[id(a)] = len(attribute_row)
        for i in e.inverse:
            inverse_row[id(i)] = len(inverse_row)
    return {latebound_source(i): _unit(schema, entities, attribute_row, inverse_row)
            for i, entities in enumerate(latebound_units(schema))}
