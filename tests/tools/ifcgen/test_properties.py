"""Tests of the family joinery-properties: the forms chosen for unusual attribute types, the
refusals, the name collision check and the shape of the generated units."""

import unittest

from ifcgen_testing import ModelSchemaTest, express, schema_from_express

from ifcgenlib.emitters import joinery_properties as P
from ifcgenlib.errors import GenError

BASE = """
TYPE IfcLabel = STRING; END_TYPE;
TYPE IfcReal = REAL; END_TYPE;
ENTITY IfcRoot; Name : IfcLabel; END_ENTITY;
"""


def forms(schema):
    return {(p.entity.name, p.name): (p.form, p.declared) for p in P.all_properties(schema)}


class PropertyForms(unittest.TestCase):
    def test_forms_come_from_the_type_not_the_name(self):
        s = schema_from_express(express(BASE + """
ENTITY IfcPattern; InvisibleSegmentLength : IfcReal; HasX : LIST [1:?] OF LIST [2:2] OF IfcReal;
  Tags : LIST [1:?] OF IfcLabel; END_ENTITY;
"""))
        f = forms(s)
        self.assertEqual(f[("IfcPattern", "InvisibleSegmentLength")], ("real", "double"))
        self.assertEqual(f[("IfcPattern", "HasX")], ("aggregate", "KvArray<KvArray<double>>"))
        self.assertEqual(f[("IfcPattern", "Tags")], ("aggregate", "KvArray<KvAnsiString>"))
        self.assertEqual(f[("IfcRoot", "Name")], ("string", "KvString"))

    def test_a_nested_aggregate_of_text_is_refused(self):
        s = schema_from_express(express(BASE + "ENTITY IfcGrid; Rows : LIST [1:?] OF LIST [1:?] OF IfcLabel; "
                                        "END_ENTITY;"))
        with self.assertRaisesRegex(GenError, "IfcGrid.Rows: no property form"):
            P.all_properties(s)

    def test_colliding_class_names_are_refused(self):
        s = schema_from_express(express(BASE + """
ENTITY IfcA; BC : IfcReal; END_ENTITY;
ENTITY IfcAB; C : IfcReal; END_ENTITY;
"""))
        with self.assertRaisesRegex(GenError, "collide: IfcABCProperty"):
            P.all_properties(s)


class GeneratedUnits(ModelSchemaTest):
    emitter = P

    def test_every_body_is_one_line(self):
        for name, text in self.files.items():
            if not name.startswith("KvIfc4x2Properties"):
                continue
            for line in text.splitlines():
                if "override {" in line or "::makeMembers(" in line or "::createObject(" in line:
                    self.assertTrue(line.rstrip().endswith("}"), f"{name}: {line}")

    def test_units_are_balanced(self):
        sizes = [len(t) for n, t in self.files.items() if n.startswith("KvIfc4x2Properties")]
        self.assertEqual(len(sizes), P.PROPERTY_PARTS)
        self.assertLess(max(sizes), 1.6 * min(sizes))


if __name__ == "__main__":
    unittest.main()
