"""Tests of the early-bound accessor rules and of the joinery-access family."""

import re
import unittest

from ifcgen_testing import ModelSchemaTest, express, schema_from_express

from ifcgenlib import accessors as A
from ifcgenlib.emitters import joinery, joinery_access

SMALL = express("""
TYPE Label = STRING; END_TYPE;
TYPE Ratio = REAL; END_TYPE;
TYPE Kind = ENUMERATION OF (A, B); END_TYPE;
TYPE Choice = SELECT (Label, Ratio); END_TYPE;
ENTITY Item; END_ENTITY;
ENTITY Holder;
  Name : OPTIONAL Label;
  Factor : Ratio;
  Count : INTEGER;
  Kind : Kind;
  Part : Item;
  Parent : OPTIONAL Holder;
  Pick : Choice;
  Parts : SET [1:?] OF Item;
  Grid : LIST [1:?] OF LIST [2:2] OF Ratio;
  Flag : BOOLEAN;
  Maybe : LOGICAL;
END_ENTITY;
ENTITY Owner;
  Held : Holder;
INVERSE
  Back : SET [0:?] OF Holder FOR Parent;
END_ENTITY;
""")


class AccessorRulesTest(unittest.TestCase):
    def test_signatures_follow_the_kind_table(self):
        s = schema_from_express(SMALL)
        holder = {a.name: a for a in s.entity["Holder"].explicit}
        cases = [
            ("Name", "KvAnsiString getName() const", "void setName(KvAnsiString value)"),
            ("Factor", "double getFactor() const", "void setFactor(double value)"),
            ("Count", "int getCount() const", "void setCount(int value)"),
            ("Kind", "Kind getKind() const", "void setKind(Kind value)"),
            ("Part", "KvDAIObjectId getPart() const", "void setPart(KvDAIObjectId value)"),
            ("Pick", "const Choice& getPick() const", "void setPick(const Choice& value)"),
            ("Parts", "void getParts(KvArray<KvDAIObjectId>& out) const",
             "void setParts(const KvArray<KvDAIObjectId>& values)"),
            ("Grid", "void getGrid(KvArray<KvArray<double>>& out) const",
             "void setGrid(const KvArray<KvArray<double>>& values)"),
            ("Flag", "KvDAI::Boolean getFlag() const", "void setFlag(KvDAI::Boolean value)"),
            ("Maybe", "KvDAI::Logical getMaybe() const", "void setMaybe(KvDAI::Logical value)"),
        ]
        for name, getter, setter in cases:
            with self.subTest(name):
                self.assertEqual(A.getter_signature(holder[name]), getter)
                self.assertEqual(A.setter_signature(holder[name]), setter)
        self.assertEqual(A.pointer_target(holder["Part"]), "Item")
        self.assertIsNone(A.pointer_target(holder["Parent"]), "self-typed: id overload only")
        back = s.entity["Owner"].inverse[0]
        self.assertEqual(A.inverse_signature(back), "void getInvBack(KvArray<KvDAIObjectId>& out) const")

    def test_host_base_classes_carry_their_ancestors_inverse_getters(self):
        s = schema_from_express(express("""
ENTITY Rel; Of : Item; END_ENTITY;
ENTITY Item; INVERSE Styled : SET [0:1] OF Rel FOR Of; END_ENTITY;
ENTITY Point SUBTYPE OF (Item); END_ENTITY;
ENTITY Other SUBTYPE OF (Item); END_ENTITY;
"""), host_base=[("Point", "Item")])
        carried = {e.name: [i.name for i in A.carried_inverses(e)] for e in s.entities}
        self.assertEqual(carried, {"Rel": [], "Item": ["Styled"], "Point": ["Styled"], "Other": []})
        rows = [(e.name, i.name) for _, e, i in A.inverse_rows(s)]
        self.assertEqual(sorted(rows), [("Item", "Styled"), ("Point", "Styled")])


class JoineryAccessFamilyTest(ModelSchemaTest):
    emitter = joinery_access

    def test_every_body_is_one_line_without_logic(self):
        self.assertEqual(sorted(self.files), sorted(joinery_access.OUTPUTS))
        bodies = [line for i in range(joinery_access.ACCESS_PARTS)
                  for line in self.files[joinery_access.access_source(i)].split("\n")
                  if line.startswith(("void ", "const ", "KvAnsiString ", "KvIfcGUID ", "double ", "int ",
                                      "KvDAIObjectId ", "KvDAI::", "Ifc"))]
        self.assertEqual(len(bodies), 1714 + 4 + 1793)
        for line in bodies:
            body = line[line.index("{"):]
            self.assertTrue(body.endswith("}"), line)
            self.assertIsNone(re.search(r"\b(for|while|if|switch)\b|\?", body), line)
            self.assertEqual(body.count(";"), 1 if "Enabled(" not in body else 2, line)

    def test_locations_name_the_declaring_class(self):
        table = self.files[joinery_access.LOCATION_SOURCE]
        self.assertIn('{"KvIfc4x2::IfcRoot::getName", "KvIfc4x2::IfcRoot::setName"}', table)
        self.assertIn('{"KvIfc4x2::IfcCartesianPoint::getInvStyledByItem", "styledbyitem"}', table)
        self.assertEqual(table.count('"KvIfc4x2::'), 2 * 1554 + 164)

    def test_units_are_balanced_and_the_header_declares_every_accessor(self):
        weights = [sum(joinery_access.accessor_count(e) for e in r) for r in joinery_access.access_ranges(self.schema)]
        self.assertLess(max(weights) - min(weights), 40)
        header = joinery.emit(self.schema)[joinery.ENTITY_HEADER]
        self.assertIn("    void setVertexGeometry(IfcPoint* value);\n", header)
        self.assertIn("    void setPlacementRelTo(KvDAIObjectId value);\n", header)
        self.assertNotIn("setPlacementRelTo(IfcObjectPlacement*", header)
        declared = re.findall(r"^    [\w:<>&, ]+ (?:get|set)\w+\(.*\)(?: const)?;$", header, re.M)
        self.assertEqual(len(declared), 1714 + 4 + 1793)


if __name__ == "__main__":
    unittest.main()
