"""Checks of the runtime attribute properties that the joinery-properties family generates: the
classes with a member constructor by range and form, the properties by form, slot and setter
variant, the exceptional attributes and the registration order."""

from collections import Counter

from .check import check
from .emitters import joinery_properties as P

# The ranges of the member builders: registration positions 1-150, 151-450 and 451-701.
RANGES = ((0, 150), (150, 450), (450, 701))
SINGLE_INVERSES = {("IfcBoundedCurve", "PositioningElement"), ("IfcFeatureElementAddition", "ProjectsElements"),
                   ("IfcFeatureElementSubtraction", "VoidsElements"),
                   ("IfcMaterialConstituent", "ToMaterialConstituentSet"),
                   ("IfcMaterialLayer", "ToMaterialLayerSet"), ("IfcMaterialProfile", "ToMaterialProfileSet")}
SELECT_ARRAYS = {"IfcValue": 8, "IfcResourceObjectSelect": 3, "IfcBendingParameterSelect": 2,
                 "IfcDefinitionSelect": 2, "IfcTrimmingSelect": 2, "IfcActorSelect": 1, "IfcClassificationSelect": 1,
                 "IfcFillStyleSelect": 1, "IfcGeometricSetSelect": 1, "IfcLayeredItem": 1,
                 "IfcPresentationStyleSelect": 1, "IfcSegmentIndexSelect": 1, "IfcShell": 1,
                 "IfcStyleAssignmentSelect": 1, "IfcSurfaceStyleElementSelect": 1, "IfcUnit": 1}
ABSTRACT_ENUM_DECLARERS = ["IfcAddress", "IfcBSplineCurve", "IfcBSplineSurface", "IfcConstraint", "IfcNamedUnit",
                           "IfcRelAssigns", "IfcSchedulingTime", "IfcSpatialStructureElement",
                           "IfcStructuralActivity", "IfcTimeSeries"]


def _by_range(s, f):
    classes = P.builder_classes(s)
    return tuple(sum(f(e) for e in classes[a:b]) for a, b in RANGES)


@check("property classes: 816 = 701 with a builder + 115; 150/300/251; factory 77/143/153, inline 73/157/98")
def _classes(s):
    classes = P.builder_classes(s)
    yield "classes", (len(s.registration_order), len(classes)), (816, 701)
    yield "by range", _by_range(s, lambda e: 1), (150, 300, 251)
    yield "factory", _by_range(s, P.is_root_branch), (77, 143, 153)
    yield "inline", _by_range(s, lambda e: not P.is_root_branch(e)), (73, 157, 98)
    yield "positions", [classes[i].name for i in (0, 149, 150, 449, 450, 700)], \
        ["IfcActionRequest", "IfcCostSchedule", "IfcCovering", "IfcRectangleHollowProfileDef",
         "IfcRectangleProfileDef", "IfcZone"]
    yield "without a builder", sorted(e.name for e in s.registration_order if e not in classes)[:3], \
        ["IfcAdvancedBrep", "IfcAdvancedFace", "IfcAlignment2DVerSegLine"]


@check("properties: 1,714 = 331/716/667 (explicit 1,554, inverse 160 = 29/96/35); factory 694, inline 1,020")
def _properties(s):
    def count(e, f=lambda p: True):
        return sum(1 for p in P.properties_of(s, e) if f(p))

    yield "by range", _by_range(s, count), (331, 716, 667)
    yield "explicit, inverse", (sum(_by_range(s, lambda e: count(e, lambda p: not p.inverse))),
                                sum(_by_range(s, lambda e: count(e, lambda p: p.inverse)))), (1554, 160)
    yield "inverse by range", _by_range(s, lambda e: count(e, lambda p: p.inverse)), (29, 96, 35)
    yield "factory by range", _by_range(s, lambda e: count(e, lambda p: p.factory)), (108, 246, 340)
    yield "inline by range", _by_range(s, lambda e: count(e, lambda p: not p.factory)), (223, 470, 327)
    yield "placement attributes", sum(_by_range(s, lambda e: count(e, lambda p: p.factory and
                                                                   p.form != "collection"))), 692


@check("slots: getter and setter 1,109 (188/439/482); enumeration 349, inverse 158, select 96, collections 2")
def _slots(s):
    def count(f):
        return _by_range(s, lambda e: sum(1 for p in P.properties_of(s, e) if f(p)))

    yield "getter and setter", count(lambda p: p.getter and p.setter), (188, 439, 482)
    yield "enumeration", count(lambda p: p.form == "enumeration"), (78, 152, 119)
    yield "inverse getter only", count(lambda p: p.inverse and p.getter and not p.setter), (29, 95, 34)
    yield "select", count(lambda p: p.form == "select"), (36, 29, 31)
    yield "collections", sum(count(lambda p: p.form == "collection")), 2
    yield "own getters", sum(count(lambda p: p.getter is not None)), 1616
    props = P.all_properties(s)
    yield "setters by variant", dict(Counter(p.variant for p in props if p.setter)), \
        {"real": 311, "string": 290, "reference": 243, "aggregate": 184, "boolean": 39, "integer": 27,
         "logical": 14, "guid": 1}


@check("declared types: 6 single inverses, 16 select arrays (28), 215 enumerations, 43 select pointers")
def _declared(s):
    props = P.all_properties(s)
    yield "single inverses", {(p.entity.name, p.name) for p in props if p.form == "inverse-single"}, SINGLE_INVERSES
    arrays = Counter(p.element for p in props if p.form == "aggregate" and p.element.startswith("Ifc"))
    yield "select arrays", dict(arrays), SELECT_ARRAYS
    enums = {p.declared for p in props if p.form == "enumeration"}
    yield "enumerations", len(enums), 215
    yield "enumerations unused", sorted(e.name for e in s.enumerations if e.name not in enums), \
        ["IfcBearingTypeDisplacementEnum", "IfcNullStyle"]
    yield "select pointers", len({p.declared for p in props if p.form == "select"}), 43
    forms = {(p.entity.name, p.name): (p.form, p.declared) for p in props}
    yield "SelfIntersect", [forms[(e, "SelfIntersect")][1] for e in
                            ("IfcBSplineCurve", "IfcBSplineSurface", "IfcCompositeCurve", "IfcOffsetCurve2D",
                             "IfcOffsetCurve3D", "IfcIndexedPolyCurve")], ["KvDAI::Logical"] * 5 + ["KvDAI::Boolean"]
    yield "InvisibleSegmentLength", forms[("IfcCurveStyleFontPattern", "InvisibleSegmentLength")], ("real", "double")
    abstract = sorted({p.entity.name for p in props if p.form == "enumeration" and p.entity.abstract})
    yield "abstract enumeration declarers", abstract, ABSTRACT_ENUM_DECLARERS
    abstract_inverses = [p for p in props if p.inverse and p.entity.abstract and p.form != "collection"]
    yield "abstract inverse declarers", (len({p.entity.name for p in abstract_inverses}), len(abstract_inverses)), \
        (41, 87)
