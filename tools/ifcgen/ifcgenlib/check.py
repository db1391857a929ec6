"""`ifcgen check`: compares the schema model and its derived facts with the figures of IFC4X2.

Each check is a function that yields (what, actual, expected); a check fails on the first
mismatch it yields and reports it. All checks run, so one run names every failing figure.
"""

from collections import Counter

from . import goldens as G
from .schema import INT_MAX, Entity

CHECKS = []


def check(title):
    def register(fn):
        CHECKS.append((title, fn))
        return fn
    return register


def list_checks():
    return [title for title, _ in CHECKS]


def run_checks(schema, verbose=False):
    """Runs every check; returns (failure messages, number of assertions that passed)."""
    failures = []
    passed = 0
    for title, fn in CHECKS:
        ok = True
        try:
            for what, actual, expected in fn(schema):
                if actual != expected:
                    failures.append(f"{title}: {what}: model has {_short(actual)}, expected {_short(expected)}")
                    ok = False
                    break
                passed += 1
        except Exception as e:  # a broken derived fact is a failed check, not a crash of the check
            failures.append(f"{title}: raised {type(e).__name__}: {e}")
            ok = False
        if verbose:
            print(f"{'ok  ' if ok else 'FAIL'} {title}")
    return failures, passed


def _short(value):
    text = repr(value)
    return text if len(text) <= 300 else text[:300] + "..."


def _strictly_rising(pairs):
    """First (name, id) whose id does not exceed the one before it, or None."""
    prev = None
    for name, value in pairs:
        if prev is not None and value <= prev[1]:
            return f"{name} {value} after {prev[0]} {prev[1]}"
        prev = (name, value)
    return None


# -- entities ----------------------------------------------------------------------------------
@check("entity counts: 816 entities, 687 instantiable, 129 abstract, 59 roots, 757 subtypes")
def _entities(s):
    yield "entities", len(s.entities), 816
    yield "instantiable", sum(e.instantiable for e in s.entities), 687
    yield "abstract", sum(e.abstract for e in s.entities), 129
    yield "roots", len(s.roots), 59
    yield "subtypes", sum(e.supertype is not None for e in s.entities), 757
    yield "no two entity names differ only in case", len({e.key for e in s.entities}), 816


@check("roots in byte order")
def _roots(s):
    yield "roots", [e.name for e in s.roots], G.ROOTS


@check("class tree: 61 classes under the host entity base, 755 under an entity class")
def _class_tree(s):
    yield "host base children", [e.name for e in s.host_base_children], sorted(G.HOST_BASE_CLASSES)
    yield "classes under an entity class", sum(e.class_parent is not None for e in s.entities), 755
    for name in ("IfcCartesianPoint", "IfcDirection"):
        e = s.entity[name]
        yield f"{name} skipped ancestors declare no explicit attribute", \
            [a.name for a in e.ancestors if a.explicit], []
    yield "IfcPointOnCurve class parent", s.entity["IfcPointOnCurve"].class_parent.name, "IfcPoint"


@check("registration (pre-order) and unregistration (post-order) positions")
def _registration(s):
    yield "registration positions", \
        {n: s.entity[n].position for n in G.REGISTRATION_POSITIONS}, G.REGISTRATION_POSITIONS
    yield "unregistration positions", \
        {n: s.entity[n].unregistration_position for n in G.UNREGISTRATION_POSITIONS}, \
        G.UNREGISTRATION_POSITIONS
    root = s.entity["IfcRoot"]
    below = [e.position for e in s.entities if root in e.ancestors]
    yield "IfcRoot's descendants fill 347-783", (min(below), max(below), len(below)), (347, 783, 437)
    yield "first and last registered", (s.registration_order[0].name, s.registration_order[-1].name), \
        ("IfcActorRole", "IfcVirtualGridIntersection")
    yield "first and last unregistered", (s.unregistration_order[0].name, s.unregistration_order[-1].name), \
        ("IfcActorRole", "IfcVirtualGridIntersection")
    yield "every entity registered after its supertype", \
        [e.name for e in s.entities if e.supertype and e.supertype.position > e.position], []
    yield "every entity unregistered before its supertype", \
        [e.name for e in s.entities
         if e.supertype and e.supertype.unregistration_position < e.unregistration_position], []
    # A subtree of n entities at position p with d ancestors sits at p-d .. p-d+n-1 when unregistering.
    bad = []
    for e in s.entities:
        n = 1 + sum(1 for x in s.entities if e in x.ancestors)
        if e.unregistration_position != e.position - len(e.ancestors) + n - 1:
            bad.append(e.name)
    yield "subtree blocks of both lists", bad, []


@check("instance factory: 687 names by length 6-46, none of 39-44")
def _factory(s):
    table = s.factory_table()
    yield "names per length", {n: len(v) for n, v in table.items()}, G.FACTORY_LENGTHS
    yield "sum", sum(len(v) for v in table.values()), 687
    yield "shortest", table[min(table)], G.FACTORY_SHORTEST
    yield "longest", table[max(table)], G.FACTORY_LONGEST
    yield "only a-z and 0-9", [n for v in table.values() for n in v
                               if not all(c.isdigit() or "a" <= c <= "z" for c in n)], []
    yield "no abstract entity", [n for v in table.values() for n in v if s.entity_by_key(n).abstract], []


# -- attributes --------------------------------------------------------------------------------
@check("attribute counts: 1554 explicit (844 OPTIONAL), 160 inverse, 62 derived (8 redeclaring in 4 entities)")
def _attributes(s):
    yield "explicit", len(s.explicit_attributes), 1554
    yield "optional", sum(a.optional for a in s.explicit_attributes), 844
    yield "inverse", len(s.inverse_attributes), 160
    yield "derived", len(s.derived_attributes), 62
    red = [(d.owner.name, d.name) for d in s.derived_attributes if d.redeclares]
    yield "redeclarations", sorted(red), sorted(G.REDECLARATIONS)
    yield "entities with redeclarations", len({o for o, _ in red}), 4
    yield "attribute property classes", \
        len({a.property_class for a in s.explicit_attributes} | {i.property_class for i in s.inverse_attributes}), \
        1714


@check("own attributes: split 573/63/40/2/23/7/108, 678 with explicit, 701 with explicit or inverse")
def _split(s):
    yield "split", dict(Counter(e.own_attribute_split for e in s.entities)), G.OWN_ATTRIBUTE_SPLIT
    yield "with explicit", sum(bool(e.explicit) for e in s.entities), 678
    yield "with explicit or inverse", sum(bool(e.explicit or e.inverse) for e in s.entities), 701
    yield "with neither", sum(not (e.explicit or e.inverse) for e in s.entities), 115
    yield "attribute-less roots", [e.name for e in s.roots if not (e.explicit or e.inverse)], \
        G.ATTRIBUTE_LESS_ROOTS
    yield "lower-case names unique along every chain", \
        [e.name for e in s.entities if _chain_clash(e)], []


def _chain_clash(e):
    keys = [a.key for x in [e] + e.ancestors for a in x.explicit + x.inverse]
    return len(keys) != len(set(keys))


@check("late-bound chains: 701 own, 56 roots answering, 45 classes ending at the host base, 26 handing to it")
def _chains(s):
    yield "classes with own access", sum(e.has_own_access for e in s.entities), 701
    yield "roots with own access", sum(e.has_own_access for e in s.roots), 56
    yield "classes whose chain ends at the host base", sum(e.access_end == "host" for e in s.entities), 45
    yield "own access handing misses to the host base", \
        sum(e.has_own_access and e.access_next is None and e.access_end == "host" for e in s.entities), 26
    yield "inverse-only classes answering nothing", \
        sorted(e.name for e in s.entities
               if e.inverse and not e.explicit and not any(a.explicit for a in e.class_ancestors)), \
        ["IfcBoundedCurve", "IfcMaterialDefinition", "IfcMaterialUsageDefinition", "IfcPropertyAbstraction",
         "IfcRepresentationItem"]
    flow = s.entity["IfcFlowTerminal"]
    first_explicit = next(a.name for a in flow.class_ancestors if a.explicit)
    yield "chain of IfcFlowTerminal", (flow.access_next.name, first_explicit), \
        ("IfcDistributionFlowElement", "IfcElement")
    from .emitters.joinery_spf import has_pair, pair_ancestor, ranges
    yield "field transfer pairs", sum(has_pair(e) for e in s.entities), 702
    yield "attribute-less roots on the platform default", \
        sorted(e.name for e in s.entities if e.supertype is None and not has_pair(e)), \
        ["IfcConnectionGeometry", "IfcExternalInformation", "IfcPresentationItem"]
    yield "classes running an ancestor's pair", \
        sum(not has_pair(e) and any(has_pair(a) for a in e.class_ancestors) for e in s.entities), 111
    yield "pairs calling an ancestor's pair", \
        sum(has_pair(e) and pair_ancestor(e) is not None for e in s.entities), 537
    yield "pairs per class range", [len(r) for r in ranges(s)], [81, 83, 60, 79, 100, 101, 97, 101]
    yield "inverse maintenance classes", len({i.entity for i in s.inverse_attributes}), 92
    tops = [e for e in s.entities if e.explicit and not any(a.explicit for a in e.class_ancestors)]
    yield "by-name chain tops", len(tops), 156
    yield "roots with explicit attributes", sum(bool(e.explicit) for e in s.roots), 52
    yield "by-name chain tops below a root", \
        dict(Counter(e.ancestors[-1].name for e in tops if e.supertype is not None and e.class_parent is not None)), \
        {"IfcRepresentationItem": 63, "IfcPresentationItem": 17, "IfcMaterialDefinition": 7,
         "IfcPropertyAbstraction": 6, "IfcConnectionGeometry": 4, "IfcExternalInformation": 3,
         "IfcMaterialUsageDefinition": 2}
    yield "classes without a member in their chain", \
        [e.name for e in s.byte_order if not e.explicit and not any(a.explicit for a in e.class_ancestors)], \
        G.CLASSES_WITHOUT_MEMBERS
    yield "by-id chain tops", sum(e.has_own_access and e.access_next is None for e in s.entities), 82


@check("listing order: ranges of 195/226/196/199 and 400/416 classes")
def _listing(s):
    names = [e.name for e in s.listing_order]

    def span(first, last):
        return names.index(last) - names.index(first) + 1

    yield "write-by-id ranges", [span("IfcActionRequest", "IfcDirection"),
                                 span("IfcDiscreteAccessory", "IfcOffsetCurve3D"),
                                 span("IfcOffsetCurve", "IfcSanitaryTerminalType"),
                                 span("IfcSchedulingTime", "IfcZone")], \
        [195, 226, 196, 199]
    yield "test-by-id ranges", [span("IfcActionRequest", "IfcMaterialUsageDefinition"),
                                span("IfcMeasureWithUnit", "IfcZone")], \
        [400, 416]
    yield "own access in the first test-by-id range", \
        sum(e.has_own_access for e in s.listing_order[:names.index("IfcMaterialUsageDefinition") + 1]), 336
    i = names.index("IfcAlignment")
    yield "end of a name after digits, before letters", names[i - 2:i + 2], \
        ["IfcAlignment2DVertical", "IfcAlignment2DVerticalSegment", "IfcAlignment", "IfcAlignmentCurve"]


@check("explicit attribute names: 890 distinct spellings, 889 lower-case names")
def _names(s):
    names = {a.name for a in s.explicit_attributes}
    yield "distinct names", len(names), 890
    yield "distinct lower-case names", len({n.lower() for n in names}), 889
    yield "uses of names", {n: sum(a.name == n for a in s.explicit_attributes) for n in G.ATTRIBUTE_NAME_USES}, \
        G.ATTRIBUTE_NAME_USES


@check("member kinds and C++ member types of the 1554 explicit attributes")
def _member_kinds(s):
    merge = {"binary": "string", "number": "real"}
    kinds = Counter(merge.get(a.kind, a.kind) for a in s.explicit_attributes)
    yield "kinds", dict(kinds), G.MEMBER_KINDS
    yield "REAL, NUMBER, string and BINARY apart", \
        {k: sum(a.kind == k for a in s.explicit_attributes) for k in ("real", "number", "string", "binary")}, \
        {"real": 309, "number": 2, "string": 289, "binary": 1}
    aggr = Counter(a.member_type for a in s.explicit_attributes if a.kind == "aggregate")
    yield "aggregate member types", dict(aggr), G.AGGREGATE_MEMBER_TYPES
    uses = Counter(a.resolved.target for a in s.explicit_attributes if a.kind == "select")
    yield "select members per select type", {n: uses[n] for n in ("IfcUnit", "IfcActorSelect", "IfcAxis2Placement",
                                                                  "IfcSizeSelect", "IfcValue", "IfcColourOrFactor")}, \
        {"IfcUnit": 11, "IfcActorSelect": 9, "IfcAxis2Placement": 6, "IfcSizeSelect": 6, "IfcValue": 5,
         "IfcColourOrFactor": 5}
    yield "distinct select types of select members", \
        len({a.resolved.target for a in s.explicit_attributes if a.kind == "select"}), 43
    yield "the one GlobalId", [(a.owner.name, a.name) for a in s.explicit_attributes if a.kind == "globalid"], \
        [("IfcRoot", "GlobalId")]
    yield "the one BINARY", [(a.owner.name, a.name) for a in s.explicit_attributes if a.kind == "binary"], \
        [("IfcBlobTexture", "RasterCode")]
    merge_kinds = {"number": "real"}
    census = Counter()
    for a in s.explicit_attributes:
        if a.kind == "aggregate":
            census[" ".join(merge_kinds.get(w, w) for w in a.shape_text.split())] += 1
    yield "aggregate shapes", dict(census), G.AGGREGATE_SHAPES
    yield "strings through another string type", \
        sorted(f"{a.owner.name}.{a.name}" for a in s.explicit_attributes if s.string_through_defined_type(a)), \
        ["IfcLibraryReference.Language", "IfcTextLiteralWithExtent.BoxAlignment"]
    yield "nested lists", sum(a.kind == "aggregate" and a.resolved.depth == 2 for a in s.explicit_attributes), 11
    unset = {a.owner.name + "." + a.name: a.unset_value for a in s.explicit_attributes}
    yield "unset values", {k: unset[k] for k in ("IfcActorRole.Role", "IfcActionRequest.PredefinedType",
                                                 "IfcActor.TheActor", "IfcStairFlight.NumberOfRisers")}, \
        {"IfcActorRole.Role": "23", "IfcActionRequest.PredefinedType": "7", "IfcActor.TheActor": "3",
         "IfcStairFlight.NumberOfRisers": "KvDAI::Integer()"}


@check("field transfer: 1569 per-attribute calls per direction, by filer operation")
def _transfer(s):
    ops = {"enumeration": "enumeration", "real": "double", "number": "double", "string": "string",
           "binary": "string", "entity": "reference", "aggregate": "aggregate", "select": "select",
           "boolean": "boolean", "integer": "int", "logical": "logical", "globalid": "limited string"}
    calls = Counter()
    for e in s.entities:
        for a, derived in s.transfer_positions(e):
            calls["derive" if derived else ops[a.kind]] += 1
    yield "calls", sum(calls.values()), 1569
    yield "calls by operation", dict(calls), G.TRANSFER_CALLS
    yield "IfcSIUnit positions", [(a.name, d) for a, d in s.transfer_positions(s.entity["IfcSIUnit"])], \
        [("Dimensions", True), ("UnitType", False), ("Prefix", False), ("Name", False)]


@check("teardown: 102 classes destroy nothing, longest 16 members (IfcTaskTime, IfcTaskTimeRecurring), then 15")
def _teardown(s):
    lengths = {e.name: len(s.teardown(e)) for e in s.entities}
    yield "classes destroying nothing", sum(v == 0 for v in lengths.values()), 102
    top = max(lengths.values())
    yield "longest", (top, sorted(n for n, v in lengths.items() if v == top)), \
        (16, ["IfcTaskTime", "IfcTaskTimeRecurring"])
    yield "IfcDocumentInformation", lengths["IfcDocumentInformation"], 15
    yield "IfcActor", [a.name for a in s.teardown(s.entity["IfcActor"])], \
        ["TheActor", "ObjectType", "Description", "Name"]


@check("inverse attributes: bounds, 6 single-valued, 88 declaring entities, 127 names, 92 targets, 136 pairs")
def _inverse(s):
    inv = s.inverse_attributes
    yield "bounds", dict(Counter((i.lower, i.upper) for i in inv)), G.INVERSE_BOUNDS
    yield "single-valued", [(i.owner.name, i.name) for i in inv if i.single_valued], G.SINGLE_VALUED_INVERSES
    yield "declaring entities", len({i.owner.name for i in inv}), 88
    yield "distinct names", len({i.name for i in inv}), 127
    owners = Counter(i.owner.name for i in inv)
    yield "declaring entities instantiable and abstract", \
        (sum(s.entity[n].instantiable for n in owners), sum(s.entity[n].abstract for n in owners)), (47, 41)
    yield "inverses per entity", dict(Counter(owners.values())), {1: 52, 2: 21, 3: 8, 4: 3, 5: 1, 6: 1, 7: 1, 12: 1}
    yield "entities with four or more", {n: c for n, c in owners.items() if c >= 4}, \
        {"IfcDocumentInformation": 4, "IfcGridAxis": 4, "IfcObject": 4, "IfcApproval": 5, "IfcProperty": 6,
         "IfcObjectDefinition": 7, "IfcElement": 12}
    yield "target classes", len({i.entity for i in inv}), 92
    yield "target and name pairs", len({(i.entity, i.key) for i in inv}), 136
    yield "IfcPropertyDefinition.HasContext", \
        [(i.lower, i.upper) for i in s.entity["IfcPropertyDefinition"].inverse if i.name == "HasContext"], [(0, 1)]


@check("domain texts: categories, 552 distinct texts, 11 shared by explicit and derived")
def _domains(s):
    def category(t):
        if isinstance(t, dict):
            inner = t["of"]
            if t["aggregate"] == "SET":
                return "set"
            nested = isinstance(inner, dict)
            return {("LIST", False): "list", ("LIST", True): "list of lists", ("ARRAY", False): "array",
                    ("ARRAY", True): "array of arrays"}[(t["aggregate"], nested)]
        if t in ("INTEGER", "LOGICAL", "REAL", "STRING", "BOOLEAN", "NUMBER", "BINARY"):
            return "keyword"
        item = s.by_name[t]
        return {"Entity": "entity", "DefinedType": "defined", "Enumeration": "enumeration",
                "Select": "select", "NamedAggregationType": "named aggregation"}[type(item).__name__]

    for label, attrs, golden in (("explicit", s.explicit_attributes, G.DOMAIN_CATEGORIES_EXPLICIT),
                                 ("derived", s.derived_attributes, G.DOMAIN_CATEGORIES_DERIVED)):
        got = {c: (0, 0) for c in golden}
        texts = {}
        for a in attrs:
            texts.setdefault(category(a.type), []).append(a.domain)
        for c, v in texts.items():
            got[c] = (len(set(v)), len(v))
        yield f"{label} categories", got, golden
    ex = {a.domain for a in s.explicit_attributes}
    de = {d.domain for d in s.derived_attributes}
    yield "distinct texts", len(ex | de), 552
    yield "shared texts", len(ex & de), 11
    uses = {t: sum(a.domain == t for a in (s.explicit_attributes if k == "explicit" else s.derived_attributes))
            for t, (k, _) in G.DOMAIN_USES.items()}
    yield "uses", uses, {t: n for t, (_, n) in G.DOMAIN_USES.items()}
    yield "derived aggregate texts", sorted({d.domain for d in s.derived_attributes if isinstance(d.type, dict)}), \
        G.DERIVED_AGGREGATE_TEXTS
    yield "explicit aggregate texts", len({a.domain for a in s.explicit_attributes if isinstance(a.type, dict)}), 123
    innermost = {}
    for a in s.explicit_attributes:
        if isinstance(a.type, dict):
            t = a.type
            while isinstance(t["of"], dict):
                t = t["of"]
            innermost[a.domain] = s.element_category(t["of"])
    yield "elements of explicit aggregate texts", dict(Counter(innermost.values())), \
        {"entity": 74, "defined": 33, "select": 16}
    yield "only lower-case letters, digits, blank and []:?", \
        [t for t in ex | de if not all(c in "abcdefghijklmnopqrstuvwxyz0123456789 []:?" for c in t)], []
    own = [(a.owner.name, a.name) for a in s.explicit_attributes
           if a.kind == "entity" and a.resolved.target == a.owner.name]
    yield "attributes naming their own entity", len(own), 4
    later = [a for a in s.explicit_attributes
             if a.kind == "entity" and s.entity[a.resolved.target].position > a.owner.position]
    yield "attributes naming an entity defined later", len(later), 71


# -- types -------------------------------------------------------------------------------------
@check("types: 217 enumerations with 1744 items, 60 selects, 125 simple defined types, 5 named aggregations")
def _types(s):
    yield "enumerations", len(s.enumerations), 217
    yield "items", sum(e.count for e in s.enumerations), 1744
    yield "item counts 1-53", (min(e.count for e in s.enumerations), max(e.count for e in s.enumerations)), (1, 53)
    yield "names not ending in Enum", sorted(e.name for e in s.enumerations if not e.name.endswith("Enum")), \
        sorted(G.ENUMERATIONS_WITHOUT_ENUM)
    yield "enumeration tags", [s.enumeration["IfcActionRequestTypeEnum"].tag(0),
                               s.enumeration["IfcNullStyle"].tag(0)], \
        ["KvIfc4x2::kIfcActionRequestTypeEnum_EMAIL", "KvIfc4x2::kIfcNullStyle_NULL"]
    yield "item counts", {n: s.enumeration[n].count for n in G.ENUMERATION_COUNTS}, G.ENUMERATION_COUNTS
    yield "items", {n: s.enumeration[n].items for n in G.ENUMERATION_ITEMS}, G.ENUMERATION_ITEMS
    yield "items unique and well formed", [e.name for e in s.enumerations if len(set(e.items)) != e.count or not all(
        i[0].isalpha() and all(c.isupper() or c.isdigit() or c == "_" for c in i) for i in e.items)], []
    used = {a.resolved.target for a in s.explicit_attributes if a.kind == "enumeration"}
    yield "enumerations used by explicit attributes", len(used), 215
    yield "selects", len(s.selects), 60
    yield "simple defined types", len(s.defined_types), 125
    yield "named aggregation types", sorted(t.name for t in s.named_aggregations), G.AGGREGATION_TYPE_NAMES[:5]


@check("select numbering: sizes, entity leaves first, 592 leaves with 212 distinct names")
def _selects(s):
    yield "N and E", {x.name: [x.count, x.entity_leaves] for x in s.selects}, G.SELECT_SIZES
    yield "leaves", sum(x.count for x in s.selects), 592
    leaves = {n for x in s.selects for n in x.leaves}
    yield "distinct leaf names", len(leaves), 212
    yield "entity leaf types", sum(s.leaf_kind(n).kind == "entity" for n in leaves), G.SELECT_ENTITY_LEAF_TYPES
    for name, golden in G.SELECT_INDICES.items():
        x = s.select[name]
        yield f"{name} indices", {i: x.leaves[i] for i in golden}, golden
    yield "all-entity selects", sum(x.entity_leaves == x.count for x in s.selects), 38
    yield "selects with typed fields", sorted(x.name for x in s.selects if s.select_has_typed_fields(x)), \
        G.SELECTS_WITH_TYPED_FIELDS
    by_kind = {}
    for n in sorted(leaves):
        k = s.select_leaf_value_kind(n)
        if k not in (6, 13):
            by_kind.setdefault(k, []).append(n)
    yield "leaf value kinds", by_kind, G.SELECT_LEAF_KINDS
    yield "REAL and NUMBER leaf types", sum(s.select_leaf_value_kind(n) == 6 for n in leaves), \
        G.SELECT_REAL_LEAF_TYPES
    yield "unset discriminators", {n: s.select[n].unset_discriminator for n in
                                   ("IfcActorSelect", "IfcSizeSelect", "IfcObjectReferenceSelect", "IfcValue",
                                    "IfcAppliedValueSelect", "IfcMetricValueSelect", "IfcWarpingStiffnessSelect")}, \
        {"IfcActorSelect": 3, "IfcSizeSelect": 6, "IfcObjectReferenceSelect": 9, "IfcValue": 108,
         "IfcAppliedValueSelect": 110, "IfcMetricValueSelect": 113, "IfcWarpingStiffnessSelect": 2}


@check("aggregation types: the 253 names in first-use order and their figures")
def _aggregations(s):
    rows = s.aggregation_types
    yield "names in order", [r.name for r in rows], G.AGGREGATION_TYPE_NAMES
    yield "kinds (named, anonymous)", dict(Counter((r.kind, r.named) for r in rows)), \
        {("LIST", True): 3, ("LIST", False): 80, ("SET", True): 1, ("SET", False): 161, ("ARRAY", True): 1,
         ("ARRAY", False): 7}
    yield "lower bounds", dict(Counter(r.lower for r in rows)), {0: 110, 1: 114, 2: 18, 3: 11}
    yield "integer upper bounds", dict(Counter(r.upper for r in rows if isinstance(r.upper, int))), \
        {1: 33, 2: 11, 3: 10, 4: 1, 5: 1}
    yield "unbounded", sum(r.upper == "?" for r in rows), 191
    yield "population-dependent", sum(isinstance(r.upper, str) and r.upper != "?" for r in rows), 6
    yield "elements", dict(Counter(r.element_category for r in rows)), \
        {"entity": 189, "defined": 34, "select": 16, "aggregation": 12, "simple": 2}
    # A type that an attribute names counts by its attribute uses; "element" only when no attribute names it.
    uses = Counter("+".join(sorted(r.uses - {"element"} or r.uses)) for r in rows if not r.named)
    yield "anonymous uses", dict(uses), {"explicit": 122, "derived": 8, "inverse": 109, "explicit+inverse": 1,
                                         "element": 8}
    yield "element keys", {r.name: r.element_key for r in rows if r.name in (
        "IfcComplexNumber", "IfcCompoundPlaneAngleMeasure",
        "ARRAY [0:UUpper] of ARRAY [0:VUpper] of IfcCartesianPoint")}, \
        {"IfcComplexNumber": "real", "IfcCompoundPlaneAngleMeasure": "integer",
         "ARRAY [0:UUpper] of ARRAY [0:VUpper] of IfcCartesianPoint": "array [0:vupper] of ifccartesianpoint"}


# -- host ids ----------------------------------------------------------------------------------
@check("entity type ids: one per entity, rising with the case-insensitive names, 1-1077, cited values")
def _entity_ids(s):
    ids = [(e.name, e.type_id) for e in s.ci_order]
    yield "strictly rising", _strictly_rising(ids), None
    yield "range", (ids[0], ids[-1]), (("IfcActionRequest", 1), ("IfcZShapeProfileDef", 1077))
    yield "unused values in 1-1077", 1077 - len(ids), 261
    yield "cited ids", {n: s.entity[n].type_id for n in G.ENTITY_TYPE_IDS}, G.ENTITY_TYPE_IDS
    yield "fixed rows are the cited ids", sorted(s.facts.entity_type_fixed), sorted(G.ENTITY_TYPE_IDS)
    yield "kind sets", {n: s.entity[n].kind_set for n in G.KIND_SETS}, G.KIND_SETS
    yield "largest kind set", max(len(e.kind_set) for e in s.entities), 9


@check("attribute ids: 1015 names, 890 explicit, rising with the case-insensitive names, 0-1669, cited values")
def _attribute_ids(s):
    names = s.attribute_names()
    yield "names", len(names), 1015
    yield "strictly rising", _strictly_rising(names), None
    yield "range", (names[0], names[-1]), (("AccessState", 0), ("ZLength", 1669))
    yield "unused values in 0-1669", 1670 - len(names), 655
    explicit = {a.name for a in s.explicit_attributes}
    inverse = {i.name for i in s.inverse_attributes}
    yield "explicit names with ids", len(explicit & set(s.facts.attribute_ids)), 890
    yield "inverse names with ids", len(inverse & set(s.facts.attribute_ids)), 127
    yield "declared-as column", {n for n, k in s.facts.attribute_declared.items() if "explicit" in k}, explicit
    yield "explicit ids are all fixed", sorted(explicit - s.facts.attribute_fixed), []
    yield "cited ids", {n: s.facts.attribute_ids[n] for n in G.ATTRIBUTE_IDS}, G.ATTRIBUTE_IDS
    yield "redeclared attributes use the explicit id", \
        [d.name for d in s.derived_attributes if d.redeclares and d.attribute_id != s.facts.attribute_ids[d.name]], []
    yield "ModelOrDraughting", sorted((a.owner.name, a.name, a.attribute_id) for a in s.explicit_attributes
                                      if a.key == "modelordraughting"), \
        [("IfcCurveStyle", "ModelOrDraughting", 829), ("IfcFillAreaStyle", "ModelorDraughting", 830),
         ("IfcTextStyle", "ModelOrDraughting", 829)]
    yield "largest id below INT_MAX", max(v for _, v in names) < INT_MAX, True


# -- the schema dictionary's fill --------------------------------------------------------------
@check("schema dictionary: 816 entity, 407 named, 250 anonymous keys, none twice, none a built-in")
def _dictionary(s):
    from .emitters import joinery_dictionary as D
    strings = D.string_types(s)
    simples = D.simple_types(s)
    yield "constrained string types", strings, [("STRING(22)FIXED", True, 22), ("STRING(255)", False, 255)]
    named = [n for n, _ in simples] + [e.name for e in s.enumerations] + [x.name for x in s.selects] + \
        [r.name for r in s.aggregation_types if r.named]
    anonymous = [n for n, _, _ in strings] + [r.name for r in s.aggregation_types if not r.named]
    entity = [e.name for e in s.registration_order]
    yield "named", (len(named), len(simples), len(s.enumerations), len(s.selects),
                    sum(r.named for r in s.aggregation_types)), (407, 125, 217, 60, 5)
    yield "anonymous", (len(anonymous), len(strings)), (250, 2)
    yield "entity", len(entity), 816
    keys = [n.lower() for n in named + anonymous + entity]
    yield "no key twice or in two dictionaries", len(keys) - len(set(keys)), 0
    built_in_names = ("REAL", "STRING", "INTEGER", "NUMBER", "BINARY", "BOOLEAN", "LOGICAL")
    yield "no key is a built-in type name", sorted(set(keys) & {k.lower() for k in built_in_names}), []
    yield "every recorded name is a key or a built-in", sorted(
        ({u for _, u in simples} | {a.domain for a in s.explicit_attributes} | {d.domain for d in s.derived_attributes}
         | {r.element_key for r in s.aggregation_types} | {i.entity.lower() for i in s.inverse_attributes}
         | {m.lower() for x in s.selects for m in D.select_members(s, x)})
        - set(keys) - {"real", "string", "integer", "number", "binary", "boolean", "logical"}), []
    yield "simple types over another defined type, last", [n for n, _ in simples[117:]], \
        ["IfcBoxAlignment", "IfcLanguageId", "IfcNonNegativeLengthMeasure", "IfcNormalisedRatioMeasure",
         "IfcPositiveInteger", "IfcPositiveLengthMeasure", "IfcPositivePlaneAngleMeasure", "IfcPositiveRatioMeasure"]
    yield "first 117 in byte order", [n for n, _ in simples[:117]] == sorted(n for n, _ in simples[:117]), True
    yield "underlying names", dict(Counter(u for _, u in simples)), \
        {"real": 86, "string": 15, "integer": 8, "number": 2, "binary": 1, "boolean": 1, "logical": 1,
         "string(255)": 2, "string(22)fixed": 1, "ifclabel": 1, "ifcidentifier": 1, "ifclengthmeasure": 2,
         "ifcratiomeasure": 2, "ifcinteger": 1, "ifcplaneanglemeasure": 1}
    yield "telling underlying names", {n: u for n, u in simples if n in ("IfcTimeStamp", "IfcCountMeasure",
                                                                         "IfcNumericMeasure", "IfcGloballyUniqueId",
                                                                         "IfcLabel", "IfcIdentifier")}, \
        {"IfcTimeStamp": "integer", "IfcCountMeasure": "number", "IfcNumericMeasure": "number",
         "IfcGloballyUniqueId": "string(22)fixed", "IfcLabel": "string(255)", "IfcIdentifier": "string(255)"}


@check("schema dictionary: enumeration endings, select member lists, attribute records, definition positions")
def _dictionary_contents(s):
    from .emitters import joinery_dictionary as D

    def ending(items):
        if items[-2:] == ["USERDEFINED", "NOTDEFINED"]:
            return "USERDEFINED, NOTDEFINED"
        if items[-2:] == ["NOTDEFINED", "USERDEFINED"]:
            return "NOTDEFINED, USERDEFINED"
        return {"NOTDEFINED": "NOTDEFINED", "USERDEFINED": "USERDEFINED"}.get(items[-1], "neither")
    endings = Counter(ending(e.items) for e in s.enumerations)
    yield "enumeration endings", dict(endings), {"USERDEFINED, NOTDEFINED": 164, "NOTDEFINED": 20,
                                                 "USERDEFINED": 4, "NOTDEFINED, USERDEFINED": 1, "neither": 28}
    yield "enumerations ending in NOTDEFINED, USERDEFINED", \
        [e.name for e in s.enumerations if ending(e.items) == "NOTDEFINED, USERDEFINED"], \
        ["IfcConstructionMaterialResourceTypeEnum"]
    yield "enumerations ending in USERDEFINED alone", \
        sorted(e.name for e in s.enumerations if ending(e.items) == "USERDEFINED"), \
        ["IfcAddressTypeEnum", "IfcDerivedUnitEnum", "IfcRoleEnum", "IfcUnitEnum"]
    lists = {x.name: D.select_members(s, x) for x in s.selects}
    yield "member names", sum(len(v) for v in lists.values()), 592
    distinct = {m for v in lists.values() for m in v}
    kinds = Counter(type(s.by_name[m]).__name__ for m in distinct)
    yield "distinct member names by kind", (len(distinct), dict(kinds)), \
        (212, {"Entity": 98, "DefinedType": 108, "NamedAggregationType": 5, "Enumeration": 1})
    yield "no select among the members", [m for m in distinct if m in s.select], []
    yield "lengths equal the class counts", {n: len(v) for n, v in lists.items()}, \
        {x.name: x.count for x in s.selects}
    yield "non-entities first", [n for n, v in lists.items() if any(
        isinstance(s.by_name[a], Entity) and not isinstance(s.by_name[b], Entity) for a, b in zip(v, v[1:]))], []
    value = lists["IfcDerivedMeasureValue"] + lists["IfcMeasureValue"] + lists["IfcSimpleValue"]
    yield "IfcValue", lists["IfcValue"], value
    yield "IfcAppliedValueSelect", lists["IfcAppliedValueSelect"], value + ["IfcMeasureWithUnit", "IfcReference"]
    yield "IfcMetricValueSelect", lists["IfcMetricValueSelect"], \
        value + ["IfcAppliedValue", "IfcMeasureWithUnit", "IfcReference", "IfcTable", "IfcTimeSeries"]
    yield "telling lists", {n: lists[n] for n in ("IfcColourOrFactor", "IfcFillStyleSelect",
                                                  "IfcCurveFontOrScaledCurveFontSelect",
                                                  "IfcPresentationStyleSelect")}, \
        {"IfcColourOrFactor": ["IfcNormalisedRatioMeasure", "IfcColourRgb"],
         "IfcFillStyleSelect": ["IfcColourSpecification", "IfcPreDefinedColour", "IfcExternallyDefinedHatchStyle",
                                "IfcFillAreaStyleHatching", "IfcFillAreaStyleTiles"],
         "IfcCurveFontOrScaledCurveFontSelect": ["IfcCurveStyleFontAndScaling", "IfcCurveStyleFont",
                                                 "IfcPreDefinedCurveFont"],
         "IfcPresentationStyleSelect": ["IfcNullStyle", "IfcCurveStyle", "IfcFillAreaStyle", "IfcSurfaceStyle",
                                        "IfcTextStyle"]}
    yield "own explicit counts", dict(Counter(len(e.explicit) for e in s.entities)), \
        {0: 138, 1: 341, 2: 146, 3: 71, 4: 38, 5: 32, 6: 19, 7: 13, 8: 6, 9: 4, 10: 1, 11: 1, 12: 2, 13: 1,
         15: 1, 17: 2}
    records = Counter((i.entity.lower(), i.for_attribute.lower()) for i in s.inverse_attributes)
    yield "distinct inverse target records", len(records), 132
    yield "records of RelatedResourceObjects", \
        records[("ifcexternalreferencerelationship", "relatedresourceobjects")], 12
    yield "entities with derived attributes", len({d.owner.name for d in s.derived_attributes}), 49
    yield "redeclaring derived attributes, entities", \
        (sum(bool(d.redeclares) for d in s.derived_attributes),
         len({d.owner.name for d in s.derived_attributes if d.redeclares})), (8, 4)
    yield "derived orders", {n: [d.name for d in s.entity[n].derived] for n in
                             ("IfcGeometricRepresentationSubContext", "IfcBSplineSurfaceWithKnots")}, \
        {"IfcGeometricRepresentationSubContext": ["WorldCoordinateSystem", "CoordinateSpaceDimension", "TrueNorth",
                                                  "Precision"],
         "IfcBSplineSurfaceWithKnots": ["KnotVUpper", "KnotUUpper"]}
    order = [e.name for e in s.registration_order]
    yield "definition positions", {p: order[p - 1] for p in (1, 2, 3, 4, 5, 47, 48, 50, 51, 52, 139, 140, 141, 148,
                                                             149, 346, 755, 756, 816)}, \
        {1: "IfcActorRole", 2: "IfcAddress", 3: "IfcPostalAddress", 4: "IfcTelecomAddress", 5: "IfcApplication",
         47: "IfcMaterial", 48: "IfcMaterialConstituent", 50: "IfcMaterialLayer", 51: "IfcMaterialLayerWithOffsets",
         52: "IfcMaterialLayerSet", 139: "IfcCShapeProfileDef", 140: "IfcCircleProfileDef",
         141: "IfcCircleHollowProfileDef", 148: "IfcTShapeProfileDef", 149: "IfcTrapeziumProfileDef",
         346: "IfcRoot", 755: "IfcRelConnectsPortToElement", 756: "IfcRelConnectsPorts",
         816: "IfcVirtualGridIntersection"}


# -- early-bound accessors ---------------------------------------------------------------------
@check("getters: 1714 by kind over explicit and inverse attributes, plus 4 on the host-base classes")
def _getters(s):
    from . import accessors as A

    kinds = Counter(A.access_kind(a) for a in s.explicit_attributes)
    yield "explicit getters by kind", dict(kinds), {
        "string": 290, "guid": 1, "real": 311, "int": 27, "enum": 349, "ref": 243, "select": 96,
        "aggregate": 173, "nested": 11, "bool": 39, "logical": 14}
    inverse = Counter("single" if i.single_valued else "aggregate" for i in s.inverse_attributes)
    yield "inverse getters by form", dict(inverse), {"aggregate": 154, "single": 6}
    yield "getters", sum(kinds.values()) + sum(inverse.values()), 1714
    yield "inverse getters the class tree adds", \
        sorted((e.name, i.name) for _, e, i in A.inverse_rows(s) if e is not i.owner), \
        [("IfcCartesianPoint", "LayerAssignment"), ("IfcCartesianPoint", "StyledByItem"),
         ("IfcDirection", "LayerAssignment"), ("IfcDirection", "StyledByItem")]
    yield "distinct inverse names", len({i.name for i in s.inverse_attributes}), 127
    spelled = {(a.owner.name, "get" + a.name) for a in s.explicit_attributes
               if a.name in ("ModelOrDraughting", "ModelorDraughting", "Usense", "InvisibleSegmentLength")}
    yield "names spelled as the schema does", sorted(spelled), [
        ("IfcCurveStyle", "getModelOrDraughting"), ("IfcCurveStyleFontPattern", "getInvisibleSegmentLength"),
        ("IfcFillAreaStyle", "getModelorDraughting"), ("IfcRectangularTrimmedSurface", "getUsense"),
        ("IfcTextStyle", "getModelOrDraughting")]
    yield "IfcCurveStyleFontPattern.InvisibleSegmentLength", \
        A.access_kind(next(a for a in s.explicit_attributes if a.name == "InvisibleSegmentLength")), "real"
    selects = [a for a in s.explicit_attributes if a.kind == "select"]
    yield "select getters: classes and select types", \
        (len({a.owner.name for a in selects}), len({a.resolved.target for a in selects})), (59, 43)
    enums = [a for a in s.explicit_attributes if a.kind == "enumeration"]
    yield "enumeration attributes: classes and enumeration classes", \
        (len({a.owner.name for a in enums}), len({a.resolved.target for a in enums})), (318, 215)
    predefined = [a for a in enums if a.name == "PredefinedType"]
    yield "getPredefinedType classes", len(predefined), 264

    def type_enum(name):
        return (name[:-4] if name.endswith("Type") else name) + "TypeEnum"

    yield "getPredefinedType results not named after the class", \
        {a.owner.name: a.resolved.target for a in predefined if a.resolved.target != type_enum(a.owner.name)}, {
            "IfcDistributionSystem": "IfcDistributionSystemEnum",
            "IfcStructuralAnalysisModel": "IfcAnalysisModelTypeEnum",
            "IfcStructuralCurveAction": "IfcStructuralCurveActivityTypeEnum",
            "IfcStructuralCurveReaction": "IfcStructuralCurveActivityTypeEnum",
            "IfcStructuralLoadGroup": "IfcLoadGroupTypeEnum",
            "IfcStructuralSurfaceAction": "IfcStructuralSurfaceActivityTypeEnum",
            "IfcStructuralSurfaceReaction": "IfcStructuralSurfaceActivityTypeEnum"}
    refs = [a for a in s.explicit_attributes if a.kind == "entity"]
    yield "entity references: classes and target types", \
        (len({a.owner.name for a in refs}), len({a.resolved.target for a in refs})), (180, 109)
    yield "aggregate element types (element, depth)", \
        dict(Counter(f"{A.element(a)[0]} {a.resolved.depth}" for a in s.explicit_attributes
                     if a.kind == "aggregate")), \
        {"ref 1": 99, "ref 2": 1, "int 1": 16, "int 2": 3, "real 1": 16, "real 2": 7, "string 1": 14,
         "select 1": 28}


@check("setters: 1793 over 678 classes by group, pointer overloads over 176 classes and 107 types")
def _setters(s):
    from . import accessors as A

    groups = Counter(A.setter_group(a) for a in s.explicit_attributes)
    pointers = [a for a in s.explicit_attributes if A.pointer_target(a)]
    groups["ref-pointer"] = len(pointers)
    yield "setters by group", dict(groups), {
        "real": 311, "string": 290, "guid": 1, "enum": 349, "ref": 243, "ref-pointer": 239, "select": 96,
        "select-aggregate": 28, "ref-aggregate": 99, "nested": 11, "int": 27, "bool": 39, "logical": 14,
        "int-aggregate": 16, "real-aggregate": 16, "string-aggregate": 14}
    yield "setters", sum(groups.values()), 1793
    yield "classes with setters", len({a.owner.name for a in s.explicit_attributes}), 678
    targets = {A.pointer_target(a) for a in pointers}
    yield "pointer overloads: classes, parameter classes, abstract ones", \
        (len({a.owner.name for a in pointers}), len(targets), sum(s.entity[t].abstract for t in targets)), \
        (176, 107, 38)
    yield "self-typed references (id overload only)", \
        sorted((a.owner.name, a.name) for a in s.explicit_attributes
               if a.kind == "entity" and not A.pointer_target(a)), \
        [("IfcObjectPlacement", "PlacementRelTo"), ("IfcReference", "InnerReference"),
         ("IfcRelSpaceBoundary1stLevel", "ParentBoundary"), ("IfcRelSpaceBoundary2ndLevel", "CorrespondingBoundary")]
    yield "pointer parameters the host-base classes cannot be given", \
        sorted((a.owner.name, a.name, A.pointer_target(a)) for a in pointers
               if A.pointer_target(a) in A.host_base_ancestors(s)), \
        [("IfcStyledItem", "Item", "IfcRepresentationItem"), ("IfcVertexPoint", "VertexGeometry", "IfcPoint")]
    yield "SET bounds other than 1..?", \
        {f"{a.owner.name}.{a.name}": a.member_type for a in s.explicit_attributes
         if a.kind == "aggregate" and a.resolved.aggregate == "SET" and ", 1, -1>" not in a.member_type}, {
            "IfcCompositeProfileDef.Profiles": "KvDAI::SetBounded<KvDAIObjectId, 2, -1>",
            "IfcCurveBoundedPlane.InnerBoundaries": "KvDAI::SetBounded<KvDAIObjectId, 0, -1>",
            "IfcPresentationLayerWithStyle.LayerStyles": "KvDAI::SetBounded<KvDAIObjectId, 0, -1>",
            "IfcSurfaceStyle.Styles": "KvDAI::SetBounded<KvIfc4x2::IfcSurfaceStyleElementSelect, 1, 5>",
            "IfcTrimmedCurve.Trim1": "KvDAI::SetBounded<KvIfc4x2::IfcTrimmingSelect, 1, 2>",
            "IfcTrimmedCurve.Trim2": "KvDAI::SetBounded<KvIfc4x2::IfcTrimmingSelect, 1, 2>"}
    yield "ARRAY members", sorted(f"{a.owner.name}.{a.name} {a.member_type}" for a in s.explicit_attributes
                                  if a.kind == "aggregate" and a.resolved.aggregate == "ARRAY"), \
        ["IfcMaterialLayerWithOffsets.OffsetValues KvDAI::ArrayBounded<double, 1, 2>",
         "IfcMaterialProfileWithOffsets.OffsetValues KvDAI::ArrayBounded<double, 1, 2>"]
    yield "LIST OF LIST members and their elements", \
        sorted(f"{a.owner.name}.{a.name} {A.element(a)[1]}" for a in s.explicit_attributes
               if A.access_kind(a) == "nested"), \
        ["IfcBSplineSurface.ControlPointsList KvDAIObjectId", "IfcCartesianPointList2D.CoordList double",
         "IfcCartesianPointList3D.CoordList double", "IfcColourRgbList.ColourList double",
         "IfcIndexedPolygonalFaceWithVoids.InnerCoordIndices int", "IfcIndexedTriangleTextureMap.TexCoordIndex int",
         "IfcRationalBSplineSurfaceWithKnots.WeightsData double", "IfcStructuralLoadConfiguration.Locations double",
         "IfcTextureVertexList.TexCoordsList double", "IfcTriangulatedFaceSet.CoordIndex int",
         "IfcTriangulatedFaceSet.Normals double"]
    yield "SETs of INTEGER", sorted(f"{a.owner.name}.{a.name}" for a in s.explicit_attributes
                                    if A.setter_group(a) == "int-aggregate" and a.resolved.aggregate == "SET"), \
        ["IfcRecurrencePattern.DayComponent", "IfcRecurrencePattern.MonthComponent",
         "IfcRecurrencePattern.WeekdayComponent"]
    quirks = {f"{a.owner.name}.{a.name}": A.access_kind(a) for a in s.explicit_attributes
              if a.name in ("RasterCode", "CountValue", "Exponent", "LengthExponent", "CreationDate",
                            "LastModifiedDate", "ImpliedOrder", "SelfIntersect")}
    yield "kind quirks", quirks, {
        "IfcBlobTexture.RasterCode": "string", "IfcQuantityCount.CountValue": "real",
        "IfcDerivedUnitElement.Exponent": "int", "IfcDimensionalExponents.LengthExponent": "int",
        "IfcOwnerHistory.CreationDate": "int", "IfcOwnerHistory.LastModifiedDate": "int",
        "IfcWorkControl.CreationDate": "string", "IfcRelInterferesElements.ImpliedOrder": "logical",
        "IfcIndexedPolyCurve.SelfIntersect": "bool", "IfcBSplineCurve.SelfIntersect": "logical",
        "IfcBSplineSurface.SelfIntersect": "logical", "IfcCompositeCurve.SelfIntersect": "logical",
        "IfcOffsetCurve2D.SelfIntersect": "logical", "IfcOffsetCurve3D.SelfIntersect": "logical"}
    redeclared = {f"{d.owner.name}.{d.name}": d.redeclares for d in s.derived_attributes if d.redeclares}
    yield "redeclared as DERIVE: no accessor in the subtype, the supertype's stays", \
        [k for k, sup in redeclared.items()
         if any(a.name == k.split(".")[1] for a in s.entity[k.split(".")[0]].explicit)
         or not any(a.name == k.split(".")[1] for a in s.entity[sup].explicit)], []


# The value-type checks register themselves with the list above.
from . import check_valuetypes  # noqa: E402,F401


@check("late-bound rows: write kinds by name, write by id in 174/181/175/171 operations over 195/226/196/199 classes")
def _latebound(s):
    from .emitters import joinery_latebound as L
    kinds = Counter(L.functions(a)[1].split("<")[0] + (L.functions(a)[1].split("<")[1] if "writeValue" in
                    L.functions(a)[1] else "") for a in s.explicit_attributes)
    yield "write kinds by name", dict(kinds), \
        {"&writeEnum": 349, "&writeValuedouble>": 311, "&writeValueKvAnsiString>": 290,
         "&writeValueKvDAIObjectId>": 243, "&writeAggregate": 173, "&writeSelect": 96, "&writeBoolean": 39,
         "&writeInteger": 27, "&writeLogical": 14, "&writeNested": 11, "&writeGuid": 1}
    ranges = L.latebound_ranges(s)
    yield "classes per unit", [len(r) for r in ranges], [195, 226, 196, 199]
    yield "operations per unit", [sum(e.has_own_access for e in r) for r in ranges], [174, 181, 175, 171]
    yield "attributes per unit", [sum(len(e.explicit) for e in r) for r in ranges], [354, 384, 397, 419]
    yield "distinct ids per unit", [len({a.attribute_id for e in r for a in e.explicit}) for r in ranges], \
        [231, 245, 272, 287]
    ends = Counter(L.write_by_name_next(e).split("(")[0] for e in s.entities if e.explicit and not L.explicit_above(e))
    yield "write-by-name chain ends", dict(ends), \
        {"putInverseAttr": 52, "KvIfc::KvIfcEntity::putAttr": 2, "KvDAI::ApplicationInstance::putAttr": 102}
    yield "read-by-name access groups", \
        dict(Counter(_access_group(e) for e in s.entities if e.instantiable)), \
        {"own": 611, "instantiable ancestor": 29, "abstract member": 45, "no member": 2}
    yield "instantiable classes read by name without an access test", \
        sum(e.instantiable and not any(a.explicit and a.instantiable for a in [e] + e.class_ancestors)
            for e in s.entities), 43
    yield "redeclared rows", sorted((e.name, d.key, d.attribute_id) for e in s.entities if e.explicit
                                    for d in e.redeclaring), \
        [("IfcGeometricRepresentationSubContext", "coordinatespacedimension", 236),
         ("IfcGeometricRepresentationSubContext", "precision", 991),
         ("IfcGeometricRepresentationSubContext", "truenorth", 1517),
         ("IfcGeometricRepresentationSubContext", "worldcoordinatesystem", 1657),
         ("IfcOrientedEdge", "edgeend", 370), ("IfcOrientedEdge", "edgestart", 374), ("IfcSIUnit", "dimensions", 328)]
    yield "single-valued inverses", sorted((i.owner.name, i.attribute_id) for i in s.inverse_attributes
                                           if i.single_valued), \
        [("IfcBoundedCurve", 986), ("IfcFeatureElementAddition", 1024), ("IfcFeatureElementSubtraction", 1617),
         ("IfcMaterialConstituent", 1475), ("IfcMaterialLayer", 1476), ("IfcMaterialProfile", 1477)]


def _access_group(e):
    if e.explicit:
        return "own"
    holder = next((a for a in e.class_ancestors if a.explicit), None)
    if holder is None:
        return "no member"
    return "instantiable ancestor" if holder.instantiable else "abstract member"


from . import check_inverse  # noqa: E402,F401

# So do the checks of the late-bound test and unset.
from . import check_latebound_test_unset  # noqa: E402,F401

# And those of the runtime attribute properties.
from . import check_properties  # noqa: E402,F401
