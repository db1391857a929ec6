"""Checks of the late-bound test and unset (family joinery-latebound): the carriers, guards and
chain ends of the four operations, and the class ranges with their operations and attributes."""

from collections import Counter

from .check import check
from .emitters import latebound_test_unset as TU

# Class ranges in byte order of the names (first and last class).
TEST_BY_NAME_RANGES = (("IfcActionRequest", "IfcDistributionElement"),
                       ("IfcDistributionFlowElement", "IfcOrganization"),
                       ("IfcOrganizationRelationship", "IfcSanitaryTerminal"), ("IfcSanitaryTerminalType", "IfcZone"))
TEST_BY_ID_RANGES = (("IfcActionRequest", "IfcMaterialUsageDefinition"), ("IfcMeasureWithUnit", "IfcZone"))
UNSET_RANGES = (("IfcActionRequest", "IfcExtrudedAreaSolidTapered"), ("IfcFace", "IfcRelAssociatesClassification"),
                ("IfcRelAssociatesConstraint", "IfcZone"))


def ranges(s, bounds):
    names = [e.name for e in s.byte_order]
    return [s.byte_order[names.index(first):names.index(last) + 1] for first, last in bounds]


@check("late-bound test and unset: 701 carriers per family, guards 701/0/701/678, 56 roots, 26 host carriers")
def _test_unset(s):
    own = [e for e in s.entities if e.has_own_access]
    yield "carriers with explicit / inverse attributes only", \
        Counter("explicit" if e.explicit else "inverse" for e in own), Counter(explicit=678, inverse=23)
    without = [e for e in s.entities if not e.has_own_access]
    yield "classes without operations", Counter(
        "attribute-less root" if e.supertype is None else "derived only" if e.derived else "nothing"
        for e in without), Counter({"attribute-less root": 3, "derived only": 7, "nothing": 105})
    yield "chain ends of the carriers", Counter(
        TU.chain_end(e) if TU.chain_end(e) in ("root", "host") else "class" for e in own), \
        Counter(root=56, host=26, **{"class": 619})
    yield "roots with explicit / inverse attributes only", \
        Counter("explicit" if e.explicit else "inverse" for e in own if TU.chain_end(e) == "root"
                and e.supertype is None), Counter(explicit=52, inverse=4)
    yield "classes ending at the host base / in false", Counter(e.access_end for e in s.entities), \
        Counter(host=45, root=771)
    yield "guards per family", {f: sum(TU.guarded(e, f) for e in s.entities)
                                for f in ("test-name", "test-id", "unset-name", "unset-id")}, \
        {"test-name": 701, "test-id": 0, "unset-name": 701, "unset-id": 678}
    by_name = ranges(s, TEST_BY_NAME_RANGES)
    yield "test by name: operations per range", [sum(e.has_own_access for e in r) for r in by_name], \
        [181, 178, 170, 172]
    yield "test by name: attributes per range", [sum(len(e.explicit) for e in r) for r in by_name], \
        [363, 384, 387, 420]
    by_id = ranges(s, TEST_BY_ID_RANGES)
    yield "test by id: classes and operations per range", \
        [(len(r), sum(e.has_own_access for e in r)) for r in by_id], [(400, 336), (416, 365)]
    unset = ranges(s, UNSET_RANGES)
    yield "unset: classes, operations and attributes per range", \
        [(len(r), sum(e.has_own_access for e in r), sum(len(e.explicit) for e in r)) for r in unset], \
        [(273, 236, 485), (286, 240, 523), (257, 225, 546)]
    predefined = [e for e in s.entities if any(a.key == "predefinedtype" for a in e.explicit)]
    yield "predefinedtype: classes, enumerations, classes with it alone", \
        (len(predefined), len({a.member_type for e in predefined for a in e.explicit if a.key == "predefinedtype"}),
         sum(len(e.explicit) == 1 for e in predefined)), (264, 146, 222)
