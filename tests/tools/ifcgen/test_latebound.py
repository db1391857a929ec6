"""Tests of the late-bound family joinery-latebound: the chain rules against the hand-kept rows of
the write by id (every class with explicit attributes: own names with ids, and where any other id
goes), the figures of the chains and the form of the generated units."""

import re
import unittest
from collections import Counter

from ifcgen_testing import ModelSchemaTest, golden_fields

from ifcgenlib.emitters import joinery_latebound as L


def golden_rows():
    rows = {}
    for name, attributes, target in golden_fields("latebound_write_by_id_rows.txt"):
        pairs = [tuple(p.split("=")) for p in attributes.split()]
        rows[name] = (sorted((n, int(i)) for n, i in pairs), target)
    return rows


class LateBoundTest(ModelSchemaTest):

    def test_write_by_id_rows_of_every_class_with_explicit_attributes(self):
        golden = golden_rows()
        explicit = [e for e in self.schema.entities if e.explicit]
        self.assertEqual(len(golden), 678)
        self.assertEqual(sorted(golden), sorted(e.name for e in explicit))
        for e in explicit:
            with self.subTest(e.name):
                mine = (sorted((a.key, a.attribute_id) for a in e.explicit), L.chain_target(e))
                self.assertEqual(mine, golden[e.name])

    def test_chain_figures(self):
        s = self.schema
        own = [e for e in s.entities if e.has_own_access]
        explicit = [e for e in s.entities if e.explicit]
        self.assertEqual(len(own), 701)
        self.assertEqual(Counter(e.instantiable for e in explicit), {True: 611, False: 67})
        by_name_ends = Counter(L.write_by_name_next(e).split("::putAttr")[0].split("(")[0]
                               for e in explicit if not L.explicit_above(e))
        self.assertEqual(by_name_ends, {"putInverseAttr": 52, "KvIfc::KvIfcEntity": 2,
                                        "KvDAI::ApplicationInstance": 102})
        by_id_tops = [e for e in own if e.class_parent is None or
                      not any(a.has_own_access for a in e.class_ancestors)]
        self.assertEqual(Counter(L.read_by_id_next(e) == "KvRxValue()" or e.access_end == "root"
                                 for e in by_id_tops), {True: 56, False: 26})
        # false: the 52 explicit roots, the 78 chain tops below IfcRepresentationItem,
        # IfcMaterialDefinition, IfcPropertyAbstraction and IfcMaterialUsageDefinition, and the 5
        # inverse-only classes without an explicit ancestor.
        self.assertEqual(Counter(L.write_by_id_next(e) for e in own if not L.explicit_above(e)),
                         {"false": 135, "KvIfc::KvIfcEntity::putAttr(id, value)": 26})
        inverse_only = sorted(e.name for e in own if not e.explicit)
        self.assertEqual(len(inverse_only), 23)
        self.assertEqual(sorted(e.name for e in own if not e.explicit and L.write_by_id_next(e) == "false"),
                         ["IfcBoundedCurve", "IfcMaterialDefinition", "IfcMaterialUsageDefinition",
                          "IfcPropertyAbstraction", "IfcRepresentationItem"])
        self.assertEqual([len(r) for r in L.latebound_ranges(s)], [195, 226, 196, 199])
        self.assertEqual([sum(e.has_own_access for e in r) for r in L.latebound_ranges(s)],
                         [174, 181, 175, 171])

    def test_write_kinds_by_name(self):
        kinds = Counter()
        for a in self.schema.explicit_attributes:
            write = L.functions(a)[1]
            kinds[re.match(r"&(write[A-Za-z]+)", write).group(1) +
                  (write.split("<")[1].rstrip(">") if write.startswith("&writeValue") else "")] += 1
        self.assertEqual(kinds, {"writeEnum": 349, "writeValuedouble": 311, "writeValueKvAnsiString": 290,
                                 "writeValueKvDAIObjectId": 243, "writeAggregate": 173, "writeSelect": 96,
                                 "writeBoolean": 39, "writeInteger": 27, "writeLogical": 14,
                                 "writeNested": 11, "writeGuid": 1})

    def test_value_forms_of_the_special_rows(self):
        e = self.schema.entity
        forms = {(x, a): L.functions(next(t for t in e[x].explicit if t.name == a))[0]
                 for x, a in (("IfcLibraryReference", "Language"), ("IfcLibraryReference", "Description"),
                              ("IfcRoot", "GlobalId"), ("IfcMaterialLayerWithOffsets", "OffsetValues"),
                              ("IfcRelAggregates", "RelatedObjects"), ("IfcUnitAssignment", "Units"),
                              ("IfcSite", "RefLatitude"), ("IfcTriangulatedFaceSet", "CoordIndex"))}
        self.assertEqual(forms[("IfcLibraryReference", "Language")], "&readTextCopy")
        self.assertEqual(forms[("IfcLibraryReference", "Description")], "&readText")
        self.assertEqual(forms[("IfcRoot", "GlobalId")], "&readGuid")
        self.assertIn("<KvDAI::Array<double>*,", forms[("IfcMaterialLayerWithOffsets", "OffsetValues")])
        self.assertIn("<KvDAI::Set<KvDAIObjectId>*,", forms[("IfcRelAggregates", "RelatedObjects")])
        self.assertIn("<KvDAI::Set<KvIfc4x2::IfcUnit>*,", forms[("IfcUnitAssignment", "Units")])
        self.assertIn("<KvDAI::List<std::int64_t>*,", forms[("IfcSite", "RefLatitude")])
        self.assertIn("<KvDAI::List2d<KvDAI::List<std::int64_t>>*,", forms[("IfcTriangulatedFaceSet", "CoordIndex")])

    def test_units_hold_one_line_bodies_and_the_exception_rows(self):
        files = L.emit(self.schema)
        self.assertEqual(sorted(files), list(L.OUTPUTS))
        text = "".join(files.values())
        bodies = [line for line in text.splitlines() if re.match(r"(KvRxValue|bool) Ifc\w+::(get|put)Attr\(", line)]
        self.assertEqual(len(bodies), 678 * 2 + 701 * 2)
        self.assertTrue(all(line.endswith("}") for line in bodies))
        self.assertIn("KvRxValue IfcCartesianPoint::getAttr(KvIfc::KvIfcAttribute id) const { return getById("
                      "*this, kIfcCartesianPointRows, id, [&] { return KvIfc::KvIfcEntity::getAttr(id); }); }",
                      text)
        self.assertIn('{"dimensions", 328}', text)
        self.assertIn('{"edgestart", 374}', text)
        self.assertIn("bool IfcBoundedCurve::putAttr(KvIfc::KvIfcAttribute, const KvRxValue&) { return false; }",
                      text)
        self.assertNotIn("IfcMirroredProfileDef::", text)
        cartesian = re.search(r"const ClassRows kIfcCartesianPointRows = \{[^;]*;", text).group(0)
        self.assertIn(", 2, nullptr, 0, true,", cartesian)  # LayerAssignment and StyledByItem


if __name__ == "__main__":
    unittest.main()
