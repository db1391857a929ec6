"""The schema model with its derived facts: everything an emitter needs, computed once.

Emitters read only this object. Every order an emitter uses is a documented sort here, never the
order of the model file:

- byte order: ASCII code order of the names as spelled (digits, then capitals, then small
  letters; a prefix before its extensions), the plain `sorted` of Python strings;
- case-insensitive order: byte order of the lower-case names, ties (names that differ only in
  case) in byte order of the spelled names;
- definition order: pre-order of the supertype forest, roots and siblings in byte order; this is
  the registration order of the entity classes and the definition order of the dictionary;
- unregistration order: post-order of the same forest with the same sibling order;
- listing order: byte order in which the end of a name sorts between the digits and the
  capitals; the per-class ranges of the late-bound families follow it.
"""

from dataclasses import dataclass

from .errors import GenError
from .facts import Facts
from .modelio import load_model, validate_model

SIMPLE_KINDS = {"STRING": "string", "BINARY": "binary", "INTEGER": "integer", "REAL": "real",
                "NUMBER": "number", "BOOLEAN": "boolean", "LOGICAL": "logical"}
GLOBAL_ID_TYPE = "IfcGloballyUniqueId"
INT_MAX = 2147483647

# Member representation of each attribute kind: C++ member type and the unset value's C++ text.
_MEMBER = {
    "string": ("KvAnsiString", "kUnsetString"),
    "binary": ("KvAnsiString", "kUnsetString"),
    "globalid": ("KvIfcGUID", "KvIfcGUID()"),
    "integer": ("KvDAI::Integer", "KvDAI::Integer()"),
    "real": ("double", "kUnsetReal"),
    "number": ("double", "kUnsetReal"),
    "boolean": ("KvDAI::Boolean", "2"),
    "logical": ("KvDAI::Logical", "3"),
    "entity": ("KvDAIObjectId", "KvDAIObjectId()"),
}
# Element representation inside aggregates.
_ELEMENT = {"entity": "KvDAIObjectId", "integer": "std::int64_t", "real": "double", "number": "double",
            "string": "KvAnsiString", "binary": "KvAnsiString"}
# Value kind codes a select stores in its base for each leaf kind.
SELECT_VALUE_KINDS = {"integer": 2, "real": 6, "number": 6, "boolean": 7, "logical": 8,
                      "string": 12, "binary": 12, "entity": 13, "enumeration": 15, "aggregate": 16}
SELECT_ARGUMENTS = {"integer": "int", "real": "double", "number": "double",
                    "boolean": "KvDAI::Boolean", "logical": "KvDAI::Logical",
                    "string": "KvAnsiString", "binary": "KvAnsiString"}


def ci_key(name):
    """Sort key of the case-insensitive order."""
    return (name.lower(), name)


def listing_key(name):
    """Sort key of the listing order: byte order, except that the end of a name sorts after the
    digits and before the letters (IfcAlignment2DVertical, IfcAlignment, IfcAlignmentCurve)."""
    return name + ":"


def _chain(first, link):
    """`first` and the objects its `link` attribute leads to in turn, up to None."""
    out = []
    while first is not None:
        out.append(first)
        first = getattr(first, link)
    return out


@dataclass(slots=True, eq=False)
class Resolved:
    """An attribute type with every defined type replaced by what it stands for.

    kind: string, binary, globalid, integer, real, number, boolean, logical, enumeration, entity,
    select or aggregate. `target` names the enumeration, entity or select; `aggregate` is the
    aggregate's kind with `lower`, `upper` (int, "?" or a bound name) and `element` (a Resolved).
    `named` is the defined type the attribute names directly, if any.
    """

    kind: str
    target: str | None = None
    aggregate: str | None = None
    lower: int | str | None = None
    upper: int | str | None = None
    element: "Resolved | None" = None
    named: str | None = None

    @property
    def depth(self):
        """Nesting depth: 0 for a single value, 1 for an aggregate, 2 for an aggregate of aggregates."""
        return 1 + self.element.depth if self.kind == "aggregate" else 0

    @property
    def shape(self):
        """Aggregate shape as text: "LIST", "LIST of LIST", "SET", "ARRAY", "ARRAY of ARRAY"."""
        if self.kind != "aggregate":
            return ""
        inner = self.element.shape
        return f"{self.aggregate} of {inner}" if inner else self.aggregate


class _Named:
    """What every named item of the schema has: its name and the lower-case key it is found by."""

    def __init__(self, name):
        self.name = name
        self.key = name.lower()


class _OwnedAttribute(_Named):
    """What every attribute of an entity has: its owner, name, lower-case key and assigned id."""

    def __init__(self, owner, raw):
        super().__init__(raw["name"])
        self.owner = owner
        self.attribute_id = None

    @property
    def property_class(self):
        return f"{self.owner.name}{self.name}Property"


class Attribute(_OwnedAttribute):
    """An explicit attribute of one entity."""

    def __init__(self, owner, index, raw):
        super().__init__(owner, raw)
        self.index = index
        self.optional = bool(raw["optional"])
        self.type = raw["type"]
        self.resolved = None
        self.kind = None
        self.member_type = None
        self.unset_value = None
        self.domain = None

    @property
    def shape_text(self):
        """Census text of the attribute's type: its kind, or for an aggregate its shape with the
        innermost element's kind, such as "LIST of LIST of real"."""
        if self.kind != "aggregate":
            return self.kind
        r = self.resolved
        while r.kind == "aggregate":
            r = r.element
        return f"{self.resolved.shape} of {r.kind}"


class DerivedAttribute(_OwnedAttribute):
    def __init__(self, owner, raw):
        super().__init__(owner, raw)
        self.redeclares = raw["redeclares"]
        self.type = raw["type"]
        self.domain = None


class InverseAttribute(_OwnedAttribute):
    def __init__(self, owner, raw):
        super().__init__(owner, raw)
        self.aggregate = raw["aggregate"]
        if self.aggregate is None:
            self.lower = self.upper = INT_MAX
        else:
            self.lower = raw["lower"]
            self.upper = INT_MAX if raw["upper"] == "?" else raw["upper"]
        self.raw_upper = raw["upper"]
        self.entity = raw["entity"]
        self.for_attribute = raw["for"]

    @property
    def single_valued(self):
        return self.aggregate is None


class Entity(_Named):
    def __init__(self, raw):
        super().__init__(raw["name"])
        self.abstract = bool(raw["abstract"])
        self.supertype_name = raw["supertype"]
        self.explicit = [Attribute(self, i, a) for i, a in enumerate(raw["explicit"])]
        self.derived = [DerivedAttribute(self, d) for d in raw["derived"]]
        self.inverse = [InverseAttribute(self, i) for i in raw["inverse"]]
        self.supertype = None
        self.subtypes = []
        self.class_parent = None
        self.type_id = None
        self.position = None
        self.unregistration_position = None

    @property
    def instantiable(self):
        return not self.abstract

    @property
    def ancestors(self):
        """EXPRESS supertypes, nearest first."""
        return _chain(self.supertype, "supertype")

    @property
    def class_ancestors(self):
        """Classes above this class in the class tree, nearest first (host base not included)."""
        return _chain(self.class_parent, "class_parent")

    @property
    def kind_set(self):
        return [self.type_id] + [a.type_id for a in self.ancestors]

    @property
    def all_explicit(self):
        """Explicit attributes of the whole EXPRESS chain, the root's first: the members of an instance."""
        out = []
        for e in reversed([self] + self.ancestors):
            out.extend(e.explicit)
        return out

    @property
    def redeclaring(self):
        return [d for d in self.derived if d.redeclares]

    @property
    def has_own_access(self):
        """True when the class has its own late-bound access by id (explicit or inverse attributes)."""
        return bool(self.explicit or self.inverse)

    @property
    def access_next(self):
        """Nearest class ancestor with its own late-bound access, or None."""
        for a in self.class_ancestors:
            if a.has_own_access:
                return a
        return None

    @property
    def access_end(self):
        """Where a late-bound access by id that no class answers ends for this class: "root" (the
        topmost class is a schema root with its own access, which answers nothing) or "host" (the
        host entity base answers)."""
        chain = [self] + self.class_ancestors
        top = chain[-1]
        return "root" if top.supertype is None and top.has_own_access else "host"

    @property
    def own_attribute_split(self):
        """Which groups the entity declares itself, as a text such as "explicit+inverse" or "none"."""
        parts = [n for n, attrs in (("explicit", self.explicit), ("inverse", self.inverse),
                                    ("derived", self.derived)) if attrs]
        return "+".join(parts) if parts else "none"


class Select(_Named):
    def __init__(self, raw):
        super().__init__(raw["name"])
        self.members = list(raw["members"])
        self.leaves = None  # names in discriminator order
        self.entity_leaves = 0

    @property
    def count(self):
        return len(self.leaves)

    @property
    def unset_discriminator(self):
        return len(self.leaves)

    def index_of(self, leaf):
        return self.leaves.index(leaf)


class Enumeration(_Named):
    def __init__(self, raw):
        super().__init__(raw["name"])
        self.items = list(raw["items"])

    @property
    def count(self):
        """Item count: the unset value of a member and the bound of the enumeration class."""
        return len(self.items)

    def tag(self, index):
        """Name of item `index` as a runtime enumeration tag: "KvIfc4x2::kIfcXEnum_ITEM"."""
        return f"KvIfc4x2::k{self.name}_{self.items[index]}"


class DefinedType(_Named):
    def __init__(self, raw):
        super().__init__(raw["name"])
        self.underlying = raw["underlying"]
        self.width = raw.get("width")
        self.fixed = raw.get("fixed", False)


class NamedAggregationType(_Named):
    def __init__(self, raw):
        super().__init__(raw["name"])
        self.underlying = raw["underlying"]


class AggregationType(_Named):
    """One row of the dictionary's aggregation types (named or anonymous)."""

    def __init__(self, name, kind, lower, upper, element_key, element_category, named, first_use):
        super().__init__(name)
        self.kind = kind
        self.lower = lower
        self.upper = upper
        self.element_key = element_key
        self.element_category = element_category
        self.named = named
        self.first_use = first_use
        self.uses = set()


class Schema:
    """The model plus derived facts. Construct with `Schema.load(model_path, facts_folder)`."""

    @classmethod
    def load(cls, model_path, facts_folder):
        return cls(load_model(model_path), Facts(facts_folder), model_path)

    def __init__(self, doc, facts, model_path="IFC4X2.model.json"):
        validate_model(doc, model_path)
        self.doc = doc
        self.facts = facts
        self.model_path = model_path
        self.name = doc["schema"]
        self.credit = doc.get("credit", "")
        self.defined_types = [DefinedType(d) for d in doc["definedTypes"]]
        self.named_aggregations = [NamedAggregationType(d) for d in doc["aggregationTypes"]]
        self.enumerations = [Enumeration(d) for d in doc["enumerations"]]
        self.selects = [Select(d) for d in doc["selects"]]
        self.entities = [Entity(d) for d in doc["entities"]]
        self.by_name = {}
        for group in (self.defined_types, self.named_aggregations, self.enumerations, self.selects,
                      self.entities):
            for item in group:
                if item.name in self.by_name:
                    raise GenError(f"{model_path}: {item.name} is declared twice")
                self.by_name[item.name] = item
        self.entity = {e.name: e for e in self.entities}
        self.select = {s.name: s for s in self.selects}
        self.enumeration = {e.name: e for e in self.enumerations}
        self._by_key = {e.key: e for e in self.entities}
        self._derive_tree()
        self._derive_types()
        self._derive_selects()
        self._derive_ids()
        self._derive_aggregation_types()

    # -- forest and orders ---------------------------------------------------------------------
    def _derive_tree(self):
        for e in self.entities:
            if e.supertype_name is not None:
                sup = self.entity.get(e.supertype_name)
                if sup is None:
                    raise GenError(f"{e.name}: supertype {e.supertype_name} is no entity of the model")
                e.supertype = sup
                sup.subtypes.append(e)
        for e in self.entities:
            e.subtypes.sort(key=lambda s: s.name)
        exceptions = self.facts.host_base_classes
        for name, sup in exceptions.items():
            ent = self.entity.get(name)
            if ent is None or ent.supertype_name != sup:
                raise GenError(f"{self.facts.host_base_path}: {name} is no entity with supertype {sup}")
            if any(a.explicit for a in ent.ancestors):
                raise GenError(f"{self.facts.host_base_path}: an ancestor of {name} declares explicit "
                               "attributes, so its class cannot skip them")
        for e in self.entities:
            e.class_parent = None if e.name in exceptions else e.supertype
        self.roots = sorted((e for e in self.entities if e.supertype is None), key=lambda e: e.name)
        pre, post = [], []

        def walk(e):
            pre.append(e)
            for s in e.subtypes:
                walk(s)
            post.append(e)

        for r in self.roots:
            walk(r)
        self.registration_order = pre
        self.unregistration_order = post
        for i, e in enumerate(pre, 1):
            e.position = i
        for i, e in enumerate(post, 1):
            e.unregistration_position = i
        self.byte_order = sorted(self.entities, key=lambda e: e.name)
        self.ci_order = sorted(self.entities, key=lambda e: ci_key(e.name))
        self.listing_order = sorted(self.entities, key=lambda e: listing_key(e.name))
        self.host_base_children = [e for e in self.byte_order if e.class_parent is None]

    # -- attribute types -----------------------------------------------------------------------
    def resolve(self, t, where, named=None):
        """Resolves a type expression of the model; an unknown construct is a GenError naming it."""
        if isinstance(t, dict):
            if "aggregate" not in t:
                raise GenError(f"{where}: type construct {t} is not understood")
            if t["aggregate"] not in ("LIST", "SET", "ARRAY"):
                raise GenError(f"{where}: aggregate {t['aggregate']} is not supported")
            element = self.resolve(t["of"], where)
            return Resolved("aggregate", aggregate=t["aggregate"], lower=t["lower"], upper=t["upper"],
                            element=element, named=named)
        if t in SIMPLE_KINDS:
            return Resolved(SIMPLE_KINDS[t], named=named)
        item = self.by_name.get(t)
        if item is None:
            raise GenError(f"{where}: type {t} is not declared in the model")
        named = named or t
        if t == GLOBAL_ID_TYPE:
            return Resolved("globalid", named=named)
        if isinstance(item, Entity):
            return Resolved("entity", target=t)
        if isinstance(item, Enumeration):
            return Resolved("enumeration", target=t, named=named)
        if isinstance(item, Select):
            return Resolved("select", target=t, named=named)
        # A defined or named aggregation type: what it stands for, under its own name.
        return self.resolve(item.underlying, where, named)

    def domain_text(self, t):
        """The lower-case domain text of a type expression as the dictionary records it."""
        if isinstance(t, dict):
            upper = t["upper"]
            upper = upper.lower() if isinstance(upper, str) else str(upper)
            return f"{t['aggregate'].lower()} [{t['lower']}:{upper}] of {self.domain_text(t['of'])}"
        return t.lower()

    def aggregate_name(self, t):
        """The mixed-case name of an anonymous aggregation type: "LIST [1:?] of IfcLabel"."""
        if isinstance(t, dict):
            return f"{t['aggregate']} [{t['lower']}:{t['upper']}] of {self.aggregate_name(t['of'])}"
        return t

    def element_cpp(self, r, where):
        if r.kind in _ELEMENT:
            return _ELEMENT[r.kind]
        if r.kind == "select":
            return f"KvIfc4x2::{r.target}"
        raise GenError(f"{where}: aggregate element of kind {r.kind} is not supported")

    def aggregate_cpp(self, r, where):
        """The member type of an aggregate attribute."""
        if r.element.kind == "aggregate":
            inner = r.element
            if r.aggregate != "LIST" or inner.aggregate != "LIST" or inner.element.kind == "aggregate":
                raise GenError(f"{where}: nested aggregate {r.shape} is not supported")
            return f"KvDAI::List2d<KvDAI::List<{self.element_cpp(inner.element, where)}>>"
        e = self.element_cpp(r.element, where)
        if r.aggregate == "LIST":
            return f"KvDAI::List<{e}>"
        if not isinstance(r.upper, (int, str)) or (isinstance(r.upper, str) and r.upper != "?"):
            raise GenError(f"{where}: aggregate bound {r.upper} of an explicit attribute is not supported")
        upper = -1 if r.upper == "?" else r.upper
        kind = "SetBounded" if r.aggregate == "SET" else "ArrayBounded"
        return f"KvDAI::{kind}<{e}, {r.lower}, {upper}>"

    def _derive_types(self):
        for e in self.entities:
            for a in e.explicit:
                where = f"{e.name}.{a.name}"
                r = self.resolve(a.type, where)
                a.resolved = r
                a.kind = r.kind
                a.domain = self.domain_text(a.type)
                if r.kind in _MEMBER:
                    a.member_type, a.unset_value = _MEMBER[r.kind]
                elif r.kind == "enumeration":
                    a.member_type = f"KvIfc4x2::{r.target}"
                    a.unset_value = str(self.enumeration[r.target].count)
                elif r.kind == "select":
                    a.member_type = f"KvIfc4x2::{r.target}"
                    a.unset_value = None  # the select's own unset discriminator, set below
                else:
                    a.member_type = self.aggregate_cpp(r, where)
                    a.unset_value = "nil"
            for d in e.derived:
                self.resolve(d.type, f"{e.name}.{d.name}")
                d.domain = self.domain_text(d.type)
                if d.redeclares:
                    sup = self.entity.get(d.redeclares)
                    if sup is None or sup not in e.ancestors or d.name not in [x.name for x in sup.explicit]:
                        raise GenError(f"{e.name}.{d.name}: redeclares no explicit attribute of "
                                       f"supertype {d.redeclares}")
            for i in e.inverse:
                target = self.entity.get(i.entity)
                if target is None:
                    raise GenError(f"{e.name}.{i.name}: inverse of unknown entity {i.entity}")
                if i.for_attribute not in [x.name for x in target.explicit]:
                    raise GenError(f"{e.name}.{i.name}: {i.entity} declares no explicit attribute "
                                   f"{i.for_attribute}")
                if i.aggregate not in (None, "SET"):
                    raise GenError(f"{e.name}.{i.name}: inverse aggregate {i.aggregate} is not supported")
        self.explicit_attributes = [a for e in self.entities for a in e.explicit]
        self.inverse_attributes = [i for e in self.entities for i in e.inverse]
        self.derived_attributes = [d for e in self.entities for d in e.derived]

    # -- selects -------------------------------------------------------------------------------
    def _expand(self, sel, stack):
        if sel.name in stack:
            raise GenError(f"select {sel.name} contains itself")
        out = []
        for m in sorted(sel.members):
            item = self.by_name.get(m)
            if item is None:
                raise GenError(f"select {sel.name}: member {m} is not declared")
            if isinstance(item, Select):
                out.extend(self._expand(item, stack + [sel.name]))
            else:
                out.append(m)
        return out

    def leaf_kind(self, leaf):
        """Resolved kind of a select leaf."""
        return self.resolve(leaf, f"select leaf {leaf}")

    def _derive_selects(self):
        for s in self.selects:
            leaves = self._expand(s, [])
            if len(set(leaves)) != len(leaves):
                raise GenError(f"select {s.name}: a leaf occurs twice")
            ents = [n for n in leaves if isinstance(self.by_name[n], Entity)]
            others = [n for n in leaves if not isinstance(self.by_name[n], Entity)]
            s.leaves = ents + others
            s.entity_leaves = len(ents)
        for s in self.selects:
            for leaf in s.leaves:
                r = self.leaf_kind(leaf)
                if r.kind == "aggregate" and leaf not in self.facts.select_leaf_aggregates:
                    raise GenError(f"select {s.name}: aggregate leaf {leaf} is missing from "
                                   f"{self.facts.select_leaf_aggregate_path}")
                if r.kind not in SELECT_VALUE_KINDS:
                    raise GenError(f"select {s.name}: leaf {leaf} of kind {r.kind} is not supported")
        for a in self.explicit_attributes:
            if a.kind == "select":
                a.unset_value = str(self.select[a.resolved.target].unset_discriminator)

    def string_through_defined_type(self, a):
        """True for a string attribute whose defined type stands on another string defined type
        (IfcLanguageId on IfcIdentifier): its late-bound value is a copy, not a pointer."""
        if a.kind != "string" or not isinstance(a.type, str):
            return False
        item = self.by_name.get(a.type)
        return isinstance(item, DefinedType) and isinstance(self.by_name.get(item.underlying), DefinedType)

    def select_leaf_value_kind(self, leaf):
        return SELECT_VALUE_KINDS[self.leaf_kind(leaf).kind]

    def select_leaf_argument(self, leaf):
        """The argument type of the typed setter of a leaf."""
        r = self.leaf_kind(leaf)
        if r.kind == "entity":
            return f"KvIfc4x2::{leaf}*"
        if r.kind == "enumeration":
            return f"KvIfc4x2::{leaf}"
        if r.kind == "aggregate":
            return f"KvArray<{self.facts.select_leaf_aggregates[leaf][1]}>"
        return SELECT_ARGUMENTS[r.kind]

    def select_has_typed_fields(self, s):
        """True for selects with an aggregate or enumeration leaf (own typed-field transfer)."""
        return any(self.leaf_kind(x).kind in ("aggregate", "enumeration") for x in s.leaves)

    # -- ids -----------------------------------------------------------------------------------
    def _derive_ids(self):
        facts = self.facts
        for e in self.entities:
            if e.name not in facts.entity_type_ids:
                raise GenError(f"{facts.entity_type_path}: no entity type id for {e.name}")
            e.type_id = facts.entity_type_ids[e.name]
        extra = set(facts.entity_type_ids) - set(self.entity)
        if extra:
            raise GenError(f"{facts.entity_type_path}: {sorted(extra)[0]} is no entity of the model")
        for group in (self.explicit_attributes, self.inverse_attributes,
                      [d for d in self.derived_attributes if d.redeclares]):
            for a in group:
                if a.name not in facts.attribute_ids:
                    raise GenError(f"{facts.attribute_path}: no attribute id for {a.owner.name}.{a.name}")
                a.attribute_id = facts.attribute_ids[a.name]
        names = {a.name for a in self.explicit_attributes} | {i.name for i in self.inverse_attributes}
        extra = set(facts.attribute_ids) - names
        if extra:
            raise GenError(f"{facts.attribute_path}: {sorted(extra)[0]} is no attribute of the model")

    # -- aggregation types ---------------------------------------------------------------------
    def element_category(self, t):
        """What an aggregate element names: entity, select, defined, enumeration, aggregation or simple."""
        if isinstance(t, dict):
            return "aggregation"
        if t in SIMPLE_KINDS:
            return "simple"
        item = self.by_name[t]
        if isinstance(item, Entity):
            return "entity"
        if isinstance(item, Select):
            return "select"
        if isinstance(item, NamedAggregationType):
            return "aggregation"
        if isinstance(item, Enumeration):
            return "enumeration"
        return "defined"

    def _derive_aggregation_types(self):
        rows = []
        seen = {}

        def add(t, use, kind_of_use):
            """Adds the aggregate of type expression t (inner aggregates first)."""
            if isinstance(t["of"], dict):
                add(t["of"], None, "element")
            name = self.aggregate_name(t)
            row = seen.get(name)
            if row is None:
                row = AggregationType(name, t["aggregate"], t["lower"], t["upper"],
                                      self.domain_text(t["of"]), self.element_category(t["of"]),
                                      False, use)
                seen[name] = row
                rows.append(row)
            row.uses.add(kind_of_use)

        named = []
        for n in sorted(self.named_aggregations, key=lambda x: x.name):
            u = n.underlying
            named.append(AggregationType(n.name, u["aggregate"], u["lower"], u["upper"],
                                         self.domain_text(u["of"]), self.element_category(u["of"]),
                                         True, None))
        for e in self.registration_order:
            for d in e.derived:
                if isinstance(d.type, dict):
                    add(d.type, f"{e.name}.{d.name}", "derived")
            for a in e.explicit:
                if isinstance(a.type, dict):
                    add(a.type, f"{e.name}.{a.name}", "explicit")
            for i in e.inverse:
                if not i.single_valued:
                    add({"aggregate": "SET", "lower": i.lower, "upper": i.raw_upper, "of": i.entity},
                        f"{e.name}.{i.name}", "inverse")
        self.aggregation_types = named + rows

    # -- other derived facts -------------------------------------------------------------------
    def factory_table(self):
        """Instance factory names grouped by length: {length: [lower-case names in byte order]}."""
        table = {}
        for e in self.entities:
            if e.instantiable:
                table.setdefault(len(e.key), []).append(e.key)
        return {n: sorted(v) for n, v in sorted(table.items())}

    def transfer_positions(self, e):
        """The physical-file positions a class's own field transfer handles, as (attribute, derived):
        its own explicit attributes; for a class that redeclares inherited attributes as DERIVE, every
        position from the root down, the redeclared ones marked derived (they hold '*')."""
        if not e.redeclaring:
            return [(a, False) for a in e.explicit]
        redeclared = {(d.redeclares, d.name) for d in e.redeclaring}
        return [(a, (a.owner.name, a.name) in redeclared) for a in e.all_explicit]

    def teardown(self, e):
        """Members destroyed by an entity's destructor, in destruction order (last member first)."""
        return [a for a in reversed(e.all_explicit) if a.kind in ("string", "binary", "aggregate", "select")]

    def attribute_names(self):
        """Every attribute name with an id: (name, id), in case-insensitive order."""
        return sorted(self.facts.attribute_ids.items(), key=lambda kv: ci_key(kv[0]))

    def entity_by_key(self, key):
        """The entity whose lower-case name is `key`, or None."""
        return self._by_key.get(key)
