"""Checks of the runtime value types that the joinery-valuetypes family generates: the enumeration
ranges and their tags, the select and aggregate kinds, the removal order, and the item count of
every enumeration against the golden file enumeration_item_counts.txt."""

import os

from .check import check
from .emitters import joinery_valuetypes as V

GOLDEN_ITEM_COUNTS = os.path.join(os.path.dirname(__file__), "enumeration_item_counts.txt")

# The three alphabetical ranges of enumerations (first and last class, count, tags).
RANGES = (("IfcActionRequestTypeEnum", "IfcElectricFlowStorageDeviceTypeEnum", 79, 670),
          ("IfcElectricGeneratorTypeEnum", "IfcSectionTypeEnum", 84, 635),
          ("IfcSensorTypeEnum", "IfcWorkScheduleTypeEnum", 54, 439))
SET_SELECTS = ["IfcActorSelect", "IfcClassificationSelect", "IfcDefinitionSelect",
               "IfcFillStyleSelect", "IfcGeometricSetSelect", "IfcLayeredItem",
               "IfcPresentationStyleSelect", "IfcResourceObjectSelect", "IfcShell",
               "IfcStyleAssignmentSelect", "IfcSurfaceStyleElementSelect", "IfcTrimmingSelect",
               "IfcUnit"]
LIST_SELECTS = ["IfcBendingParameterSelect", "IfcSegmentIndexSelect", "IfcValue"]


def tag_names(enumeration):
    return [f"KvIfc4x2::k{enumeration.name}_{item}" for item in enumeration.items]


def read_golden_counts(path=GOLDEN_ITEM_COUNTS):
    rows = []
    with open(path, encoding="utf-8") as f:
        for line in f:
            if line.strip() and not line.startswith("#"):
                name, count = line.split("\t")
                rows.append((name, int(count)))
    return rows


@check("enumeration value types: 217 with 1744 tags in three byte-sorted, disjoint ranges")
def _enum_ranges(s):
    enums = sorted(s.enumerations, key=lambda e: e.name)
    names = [e.name for e in enums]
    yield "value types", len(enums), 217
    yield "tags", sum(e.count for e in enums), 1744
    start = 0
    for first, last, count, tags in RANGES:
        part = enums[start:start + count]
        yield f"range {first} .. {last}", (part[0].name, part[-1].name, len(part)), (first, last, count)
        yield f"tags of {first} .. {last}", sum(e.count for e in part), tags
        start += count
    yield "ranges cover all, byte-sorted", start == len(names) and names == sorted(names), True
    all_tags = [t for e in enums for t in tag_names(e)]
    yield "tag names distinct", len(set(all_tags)), 1744
    first_range = [t for e in enums[:RANGES[0][2]] for t in tag_names(e)]
    yield "longest and shortest tag of the first range", (_extreme(first_range, max), _extreme(first_range, min)), \
        (("KvIfc4x2::kIfcAirToAirHeatRecoveryTypeEnum_THERMOSIPHONSEALEDTUBEHEATEXCHANGERS", 79),
         ("KvIfc4x2::kIfcBeamTypeEnum_BEAM", 31))
    yield "longest and shortest tag of all", (_extreme(all_tags, max), _extreme(all_tags, min)), \
        (("KvIfc4x2::kIfcEvaporativeCoolerTypeEnum_INDIRECTEVAPORATIVECOOLINGTOWERORCOILCOOLER", 83),
         ("KvIfc4x2::kIfcTextPath_UP", 25))


def _extreme(tags, pick):
    tag = pick(tags, key=len)
    return tag, len(tag)


@check("enumeration item counts as the golden file gives them")
def _enum_golden(s):
    golden = read_golden_counts()
    yield "golden rows", len(golden), 217
    yield "item counts", sorted((e.name, e.count) for e in s.enumerations), golden


@check("select and aggregate value types: 168 = 60 + 60 + 16 + 13 + 13 + 3 + 3")
def _select_kinds(s):
    rows = V.value_types(s)
    kinds = [r.kind for r in rows if r.kind != "enumeration"]
    yield "kinds", [kinds.count(k) for k in ("select", "select pointer", "array", "set",
                                             "set pointer", "list", "list pointer")], \
        [60, 60, 16, 13, 13, 3, 3]
    yield "select and aggregate types", len(kinds), 168
    aggregates = V.select_aggregates(s)
    yield "set element selects", sorted(n for n, k in aggregates.items() if k == "SET"), SET_SELECTS
    yield "list element selects", sorted(n for n, k in aggregates.items() if k == "LIST"), LIST_SELECTS
    yield "value() / del() pairs", len(rows), 385


@check("removal order: 217 enumerations byte-sorted, then arrays, aggregates, select pointers, selects")
def _removal_order(s):
    rows = V.value_types(s)
    enums = [r.cls for r in rows[:217]]
    yield "enumerations first, byte-sorted", (all(r.kind == "enumeration" for r in rows[:217]),
                                              enums == sorted(enums)), (True, True)
    yield "first and last", (enums[0], enums[-1]), ("IfcActionRequestTypeEnum", "IfcWorkScheduleTypeEnum")
    arrays = rows[217:233]
    yield "arrays", [(r.kind, r.cls) for r in arrays], [("array", n) for n in V.AGGREGATE_REMOVAL_ORDER]
    pairs = rows[233:265]
    yield "aggregates with their pointer forms", [(r.kind.split()[0], r.cls) for r in pairs], \
        [(k, n) for n in V.AGGREGATE_REMOVAL_ORDER
         for k in (("set", "set") if n in SET_SELECTS else ("list", "list"))]
    selects = sorted(x.name for x in s.selects)
    yield "select pointers, then selects", [(r.kind, r.cls) for r in rows[265:]], \
        [("select pointer", n) for n in selects] + [("select", n) for n in selects]
    names = [r.name for r in rows]
    yield "a set or list and its pointer form share one name", len(names) - len(set(names)), 16
