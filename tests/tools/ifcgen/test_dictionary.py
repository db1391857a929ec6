"""The joinery-dictionary family on small schemas: what each step's table holds and in which order."""

import unittest

from ifcgen_testing import MODEL_PATH, SCHEMA_DIR, express, schema_from_express

from ifcgenlib.emitters import joinery_dictionary as D
from ifcgenlib.schema import Schema

SMALL = express("""
TYPE IfcLabel = STRING(255); END_TYPE;
TYPE IfcGuid = STRING(22) FIXED; END_TYPE;
TYPE IfcText = STRING; END_TYPE;
TYPE IfcLengthMeasure = REAL; END_TYPE;
TYPE IfcPositiveLengthMeasure = IfcLengthMeasure; END_TYPE;
TYPE IfcBoxAlignment = IfcLabel; END_TYPE;
TYPE IfcNullStyle = ENUMERATION OF (NULL); END_TYPE;
TYPE IfcInner = SELECT (IfcZeta, IfcAlpha); END_TYPE;
TYPE IfcOuter = SELECT (IfcWall, IfcInner, IfcNullStyle, IfcLabel); END_TYPE;
ENTITY IfcRoot ABSTRACT; Name : OPTIONAL IfcLabel; Tags : LIST [1:?] OF LIST [2:2] OF IfcLabel; END_ENTITY;
ENTITY IfcWall SUBTYPE OF (IfcRoot);
  INVERSE Owners : SET [0:?] OF IfcAlpha FOR Walls; Zeta : IfcZeta FOR Wall; END_ENTITY;
ENTITY IfcAlpha; Walls : SET [1:?] OF IfcWall; END_ENTITY;
ENTITY IfcZeta; Wall : IfcWall; END_ENTITY;
""")


class DictionaryTablesTest(unittest.TestCase):
    def test_small_schema_rows(self):
        s = schema_from_express(SMALL)
        self.assertEqual(D.string_types(s), [("STRING(22)FIXED", True, 22), ("STRING(255)", False, 255)])
        # Over built-ins and strings first, then over defined types; byte order in each group.
        self.assertEqual(D.simple_types(s), [
            ("IfcGuid", "string(22)fixed"), ("IfcLabel", "string(255)"), ("IfcLengthMeasure", "real"),
            ("IfcText", "string"), ("IfcBoxAlignment", "ifclabel"), ("IfcPositiveLengthMeasure", "ifclengthmeasure")])
        # Nested selects flattened where they stand, then non-entities before entities.
        self.assertEqual(D.select_members(s, s.select["IfcOuter"]), ["IfcLabel", "IfcNullStyle", "IfcAlpha",
                                                                     "IfcZeta", "IfcWall"])
        files = D.emit(s)
        self.assertEqual(sorted(files), sorted(D.OUTPUTS))
        entities = files[D.ENTITIES_SOURCE]
        self.assertIn('{"IfcWall", "ifcwall", u"ifcroot", true, 0, 0, 2, 0, 3, 0},', entities)
        self.assertIn('{"Owners", "ifcalpha", "walls", 0, 2147483647},', entities)
        self.assertIn('{"Zeta", "ifczeta", "wall", 2147483647, 2147483647},', entities)
        self.assertIn('{"Tags", "list [1:?] of list [2:2] of ifclabel", false},', entities)
        types = files[D.TYPES_SOURCE]
        # The inner aggregate comes before the outer one; the inverse's SET is a type of its own.
        self.assertLess(types.index('"LIST [2:2] of IfcLabel"'), types.index('"LIST [1:?] of LIST [2:2] of IfcLabel"'))
        self.assertIn('{"SET [0:?] of IfcAlpha", "set [0:?] of ifcalpha", "ifcalpha", 0, 0, '
                      'AggregationKind::kSet, UpperBound::kUnbounded, false},', types)
        self.assertIn("inline constexpr int kSelectMemberCount = 7;", files[D.HEADER])

    def test_ifc4x2_tables_hold_every_definition(self):
        s = Schema.load(MODEL_PATH, SCHEMA_DIR)
        header = D.emit(s)[D.HEADER]
        for name, count in (("StringType", 2), ("SimpleType", 125), ("Enumeration", 217),
                            ("EnumerationItem", 1744), ("Entity", 816), ("Derived", 62), ("Explicit", 1554),
                            ("Inverse", 160), ("Select", 60), ("SelectMember", 592), ("Aggregation", 253)):
            self.assertIn(f"inline constexpr int k{name}Count = {count};", header)


if __name__ == "__main__":
    unittest.main()
