"""Family joinery-inverse: the type identity and the inverse attribute links of the entity classes.

Per class (all 816): its kind set as a constant array (own id, then the ids of its EXPRESS
supertypes, nearest first) and a one-line `isKindOf` over it. Per class that owns the forward
attribute of an inverse declaration (92): its links as a constant table and a one-line
`setInverseCounterParts`: the parent's operation (the nearest class ancestor with an override,
else KvDAI::ApplicationInstance's; nothing for a schema root), then the hand-written engine of
ifc4x2/access/KvIfc4x2Inverse.h over the table.

Links are derived from the INVERSE clauses alone. One link per forward attribute; its walk follows
the attribute's type (entity: reference; LIST or SET of entities: aggregate; select: select; LIST
or SET of selects: aggregate of selects); its alternatives are the entities that declare an
inverse FOR it, each with the inverse's lower-case name, by ascending entity type id; the link
puts (single-valued inverse) or adds (aggregate inverse). A class's links run by the id of their
first alternative's entity, then by that entity's declaration order of its inverses.
"""

from ..errors import GenError
from .joinery import ENTITY_HEADER, source_inputs
from .templates import banner, c_string, split_ranges

FAMILY = "joinery-inverse"
SUPPORT_HEADER = "KvIfc4x2Inverse.h"
UNITS = 2
WALKS = ("reference", "aggregate", "select", "select aggregate")


def inverse_source(i):
    return f"KvIfc4x2Inverse{i}.cpp"


OUTPUTS = tuple(inverse_source(i) for i in range(UNITS))


class Link:
    def __init__(self, owner, attribute, walk, select, alternatives):
        self.owner = owner
        self.attribute = attribute
        self.walk = walk
        self.select = select
        self.alternatives = alternatives  # inverse declarations, by the declaring entity's id

    @property
    def put(self):
        return self.alternatives[0].single_valued

    @property
    def order(self):
        first = self.alternatives[0]
        return first.owner.type_id, first.owner.inverse.index(first)


def _walk(schema, attribute):
    r = attribute.resolved
    if r.kind == "entity":
        return "reference", None
    if r.kind == "select":
        return "select", r.target
    if r.kind == "aggregate" and r.aggregate in ("LIST", "SET") and r.element.kind in ("entity", "select"):
        if r.element.kind == "entity":
            return "aggregate", None
        return "select aggregate", r.element.target
    raise GenError(f"joinery-inverse: {attribute.owner.name}.{attribute.name} is the forward attribute of an "
                   "inverse but no reference, select or one-level aggregate of them")


def links_by_class(schema):
    """{class name: [Link, ...] in processing order} for every class that owns a forward attribute."""
    cached = getattr(schema, "_inverse_links", None)
    if cached is not None:
        return cached
    groups = {}
    for inv in schema.inverse_attributes:
        owner = schema.entity.get(inv.entity)
        if owner is None:
            raise GenError(f"joinery-inverse: {inv.owner.name}.{inv.name} is FOR an attribute of "
                           f"{inv.entity}, which is no entity")
        attribute = next((a for a in owner.explicit if a.name == inv.for_attribute), None)
        if attribute is None:
            raise GenError(f"joinery-inverse: {inv.owner.name}.{inv.name} is FOR {inv.entity}."
                           f"{inv.for_attribute}, which is no explicit attribute of {inv.entity}")
        groups.setdefault((owner.name, attribute.name), (owner, attribute, []))[2].append(inv)
    out = {}
    for owner, attribute, invs in groups.values():
        invs.sort(key=lambda i: i.owner.type_id)
        walk, select = _walk(schema, attribute)
        for a in invs:
            for b in invs:
                if a is not b and b.owner in a.owner.ancestors:
                    raise GenError(f"joinery-inverse: {owner.name}.{attribute.name}: alternative "
                                   f"{b.owner.name} is a supertype of alternative {a.owner.name}")
        if len({i.single_valued for i in invs}) != 1:
            raise GenError(f"joinery-inverse: {owner.name}.{attribute.name} mixes single and aggregate inverses")
        out.setdefault(owner.name, []).append(Link(owner, attribute, walk, select, invs))
    for name, links in out.items():
        links.sort(key=lambda link: link.order)
        e = schema.entity[name]
        if e.class_ancestors != e.ancestors:
            raise GenError(f"joinery-inverse: the class tree of {name} is not its EXPRESS tree")
    schema._inverse_links = out
    return out


def parent_call(schema, e):
    """The parent part of `e`'s override: a class name, "base" or "root"."""
    if e.supertype is None:
        return "root"
    links = links_by_class(schema)
    return next((a.name for a in e.class_ancestors if a.name in links), "base")


def declarations(schema, e):
    """The override `e` declares (joinery-model's header)."""
    return "    void setInverseCounterParts() override;\n" if e.name in links_by_class(schema) else ""


def _walk_function(link):
    if link.walk == "reference":
        return "&linkRef"
    if link.walk == "aggregate":
        return "&linkAggr"
    if link.walk == "select":
        return f"&linkSelect<{link.select}>"
    return f"&linkSelectAggr<{link.select}>"


def _kinds(e):
    return f"constexpr std::int32_t k{e.name}Kinds[] = {{{', '.join(str(i) for i in e.kind_set)}}};\n"


def _link_rows(e, links):
    n = e.name
    out = []
    for i, link in enumerate(links):
        alts = ", ".join(f"{{{a.owner.type_id}, {c_string(a.key)}}}" for a in link.alternatives)
        out.append(f"const Alternative k{n}Alternatives{i}[] = {{{alts}}};\n")
    rows = "".join(f"    {{{_walk_function(link)}, offsetof({n}, m_{link.attribute.name}), "
                   f"{'true' if link.put else 'false'}, {len(link.alternatives)}, k{n}Alternatives{i}}},\n"
                   for i, link in enumerate(links))
    out.append(f"const LinkRow k{n}LinkRows[] = {{\n{rows}}};\n")
    out.append(f"const ClassLinks k{n}Links = {{k{n}LinkRows, {len(links)}, "
               f"{c_string(f'KvIfc4x2::{n}::setInverseCounterParts')}}};\n")
    return out


def _override(schema, e):
    parent = parent_call(schema, e)
    call = {"root": "", "base": "KvDAI::ApplicationInstance::setInverseCounterParts(); "}.get(
        parent, f"{parent}::setInverseCounterParts(); ")
    return f"void {e.name}::setInverseCounterParts() {{ {call}linkClass(*this, this, k{e.name}Links); }}\n"


def _unit(schema, entities):
    links = links_by_class(schema)
    out = [banner(FAMILY, source_inputs(schema)), f"#include <{ENTITY_HEADER}>\n\n",
           f"#include \"{SUPPORT_HEADER}\"\n\n", "#include <cstddef>\n#include <cstdint>\n\n",
           "// Members are reached by their offset in the declaring class, which single non-virtual\n"
           "// inheritance keeps fixed.\n",
           "#pragma GCC diagnostic ignored \"-Winvalid-offsetof\"\n\n",
           "namespace KvIfc4x2 {\n\nusing namespace Inverse;\n\nnamespace {\n"]
    for e in entities:
        out.append(_kinds(e))
        if e.name in links:
            out.extend(_link_rows(e, links[e.name]))
    out.append("} // namespace\n\n")
    for e in entities:
        out.append(f"bool {e.name}::isKindOf(KvIfc::KvIfcEntityType entityType) const {{ "
                   f"return kindOf(k{e.name}Kinds, entityType); }}\n")
        if e.name in links:
            out.append(_override(schema, e))
    out.append("\n} // namespace KvIfc4x2\n")
    return "".join(out)


def units(schema):
    links = links_by_class(schema)
    return split_ranges(schema.registration_order, UNITS,
                        weight=lambda e: 1 + 4 * sum(len(k.alternatives) + 1 for k in links.get(e.name, ())))


def emit(schema):
    return {inverse_source(i): _unit(schema, entities) for i, entities in enumerate(units(schema))}
