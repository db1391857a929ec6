"""Checks of the type identity and inverse links that the joinery-inverse family generates: the
entity type ids and their anchors, the kind sets, the overriding classes and their parent calls,
the links, walks, puts and alternatives."""

from collections import Counter

from . import goldens as G
from .check import check
from .emitters import joinery_inverse as J

# The three ids the host cites for the members of IfcCurveFontOrScaledCurveFontSelect.
CURVE_FONT_IDS = {"IfcCurveStyleFont": 256, "IfcCurveStyleFontAndScaling": 257, "IfcPreDefinedCurveFont": 640}
AIR_TERMINAL_KINDS = [12, 425, 293, 291, 346, 659, 574, 575, 823]


def _relationship(name):
    return name.startswith("IfcRel")


@check("type identity: 816 x 3 overrides, 816 distinct ids, 54 anchors, 1 and 1077 at the ends, 2 free")
def _type_identity(s):
    from .emitters import joinery

    yield "classes", len(s.registration_order), 816
    ids = [e.type_id for e in s.entities]
    yield "distinct ids", len(set(ids)), 816
    yield "anchors", len(G.ENTITY_TYPE_IDS), 54
    yield "curve font anchors", {n: s.entity[n].type_id for n in CURVE_FONT_IDS}, CURVE_FONT_IDS
    yield "ends", (min(ids), max(ids)), (1, 1077)
    yield "first free value", min(set(range(1, 1078)) - set(ids)), 2
    header = joinery.emit(s)[joinery.ENTITY_HEADER]
    declared = ("KvDAI::Entity* getInstanceType() const override;",
                "bool isKindOf(KvIfc::KvIfcEntityType entityType) const override;",
                "KvIfc::KvIfcEntityType type() const override;")
    yield "declared overrides", [header.count(d) for d in declared], [816, 816, 816]
    units = "".join(J.emit(s).values())
    yield "kind tests", units.count("::isKindOf(KvIfc::KvIfcEntityType entityType) const { return kindOf("), 816
    sizes = Counter(len(e.kind_set) for e in s.entities)
    yield "kind-set sizes", (min(sizes), max(sizes)), (1, 9)
    yield "one-id kind sets are the roots", sizes[1], len(s.roots)
    yield "roots", len(s.roots), 59
    yield "IfcAirTerminal", s.entity["IfcAirTerminal"].kind_set, AIR_TERMINAL_KINDS


@check("inverse links: 92 overriding classes (51 + 41), 132 links, 160 alternatives, 6 puts, walks per kind")
def _inverse_links(s):
    links = J.links_by_class(s)
    yield "overriding classes", (sum(not _relationship(n) for n in links), sum(_relationship(n) for n in links)), \
        (51, 41)
    parents = Counter((_relationship(n), J.parent_call(s, s.entity[n]) if J.parent_call(s, s.entity[n]) in
                       ("root", "base") else "ancestor") for n in links)
    yield "parent parts", dict(parents), {(False, "root"): 10, (False, "ancestor"): 5, (False, "base"): 36,
                                          (True, "ancestor"): 14, (True, "base"): 27}
    yield "classes without an overriding ancestor", \
        sum(e.name not in links and not any(a.name in links for a in e.class_ancestors) for e in s.entities), 382
    every = [k for v in links.values() for k in v]
    yield "links", (sum(not _relationship(k.owner.name) for k in every),
                    sum(_relationship(k.owner.name) for k in every)), (66, 66)
    yield "alternatives", (sum(len(k.alternatives) for k in every if not _relationship(k.owner.name)),
                           sum(len(k.alternatives) for k in every if _relationship(k.owner.name))), (81, 79)
    used = Counter(id(a) for k in every for a in k.alternatives)
    yield "each inverse declaration once", (len(used), set(used.values())), (160, {1})

    def walks(rel):
        out = Counter()
        for k in every:
            if _relationship(k.owner.name) != rel:
                continue
            if rel and k.put:
                out["put reference"] += 1
            elif k.walk == "aggregate" and rel:
                out[f"aggregate {k.attribute.resolved.aggregate}"] += 1
            else:
                out[k.walk] += 1
        return dict(out)

    yield "walks of the other classes", walks(False), \
        {"reference": 30, "aggregate": 29, "select": 3, "select aggregate": 4}
    yield "walks of the relationships", walks(True), \
        {"reference": 37, "aggregate SET": 14, "aggregate LIST": 1, "select": 10, "select aggregate": 2,
         "put reference": 2}
    yield "puts", sorted((k.owner.name, k.attribute.name) for k in every if k.put), \
        [("IfcLinearPositioningElement", "Axis"), ("IfcMaterialConstituentSet", "MaterialConstituents"),
         ("IfcMaterialLayerSet", "MaterialLayers"), ("IfcMaterialProfileSet", "MaterialProfiles"),
         ("IfcRelProjectsElement", "RelatedFeatureElement"), ("IfcRelVoidsElement", "RelatedOpeningElement")]
    yield "largest alternative list", max(len(k.alternatives) for k in every), 12
    yield "target class and inverse name pairs", \
        len({(k.owner.name, a.key) for k in every for a in k.alternatives}), 136
    yield "IfcGrid order", [k.attribute.name for k in links["IfcGrid"]], ["WAxes", "VAxes", "UAxes"]
