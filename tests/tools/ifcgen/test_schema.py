"""Tests of the derived facts: orders, class tree, member kinds, select numbering, aggregation types, ids."""

import unittest

from ifcgen_testing import express, parse_express, schema_from_express

from ifcgenlib.errors import GenError

# Names chosen so that byte order, case-insensitive order and prefixes all differ.
ORDER_SCHEMA = express("""
ENTITY IfcRoot; END_ENTITY;
ENTITY IfcA SUBTYPE OF (IfcRoot); END_ENTITY;
ENTITY IfcAa SUBTYPE OF (IfcRoot); END_ENTITY;
ENTITY IfcAB SUBTYPE OF (IfcRoot); END_ENTITY;
ENTITY IfcA2 SUBTYPE OF (IfcRoot); END_ENTITY;
ENTITY IfcA2x SUBTYPE OF (IfcA2); END_ENTITY;
ENTITY IfcBase; END_ENTITY;
""")

MEMBER_SCHEMA = express("""
TYPE TLabel = STRING(255); END_TYPE;
TYPE TText = TLabel; END_TYPE;
TYPE TLength = REAL; END_TYPE;
TYPE TCount = NUMBER; END_TYPE;
TYPE TFlag = BOOLEAN; END_TYPE;
TYPE TBits = BINARY; END_TYPE;
TYPE IfcGloballyUniqueId = STRING(22) FIXED; END_TYPE;
TYPE TIndex = LIST [3:3] OF INTEGER; END_TYPE;
TYPE TKind = ENUMERATION OF (A, B, C); END_TYPE;
TYPE TInner = SELECT (TLength, EZ); END_TYPE;
TYPE TOuter = SELECT (TLabel, TInner, EA, TKind); END_TYPE;
ENTITY EA;
  Id : IfcGloballyUniqueId;
  Label : OPTIONAL TText;
  Len : TLength;
  Cnt : TCount;
  Flag : TFlag;
  Known : LOGICAL;
  Bits : TBits;
  Kind : TKind;
  Choice : TOuter;
  Next : EZ;
  Idx : TIndex;
  Many : SET [1:?] OF EZ;
  Grid : LIST [2:?] OF LIST [2:3] OF TLength;
  Fixed : ARRAY [1:2] OF INTEGER;
  Choices : SET [0:5] OF TInner;
 DERIVE
  Calc : LIST [2:2] OF EZ := Many;
 INVERSE
  Back : SET [0:?] OF EZ FOR Owner;
  One : EZ FOR Owner;
END_ENTITY;
ENTITY EZ;
  Owner : EA;
END_ENTITY;
""")


class OrderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = schema_from_express(ORDER_SCHEMA)

    def test_byte_and_case_insensitive_orders(self):
        self.assertEqual([e.name for e in self.s.byte_order],
                         ["IfcA", "IfcA2", "IfcA2x", "IfcAB", "IfcAa", "IfcBase", "IfcRoot"])
        self.assertEqual([e.name for e in self.s.ci_order],
                         ["IfcA", "IfcA2", "IfcA2x", "IfcAa", "IfcAB", "IfcBase", "IfcRoot"])

    def test_pre_and_post_order_of_the_forest(self):
        self.assertEqual([e.name for e in self.s.registration_order],
                         ["IfcBase", "IfcRoot", "IfcA", "IfcA2", "IfcA2x", "IfcAB", "IfcAa"])
        self.assertEqual([e.name for e in self.s.unregistration_order],
                         ["IfcBase", "IfcA", "IfcA2x", "IfcA2", "IfcAB", "IfcAa", "IfcRoot"])
        self.assertEqual(self.s.entity["IfcA2x"].position, 5)
        self.assertEqual(self.s.entity["IfcA2x"].unregistration_position, 3)

    def test_factory_groups_lower_case_names_by_length(self):
        self.assertEqual(self.s.factory_table(), {4: ["ifca"], 5: ["ifca2", "ifcaa", "ifcab"], 6: ["ifca2x"],
                                                  7: ["ifcbase", "ifcroot"]})

    def test_host_base_exception_moves_the_class_not_the_kind_set(self):
        s = schema_from_express(ORDER_SCHEMA, host_base=[("IfcA2x", "IfcA2")])
        e = s.entity["IfcA2x"]
        self.assertIsNone(e.class_parent)
        self.assertEqual([a.name for a in e.ancestors], ["IfcA2", "IfcRoot"])
        self.assertEqual(e.kind_set, [e.type_id, s.entity["IfcA2"].type_id, s.entity["IfcRoot"].type_id])
        self.assertEqual([x.name for x in s.host_base_children], ["IfcA2x", "IfcBase", "IfcRoot"])

    def test_host_base_exception_over_attributes_is_refused(self):
        text = express("ENTITY R; a : INTEGER; END_ENTITY; ENTITY S SUBTYPE OF (R); END_ENTITY;")
        with self.assertRaises(GenError) as ctx:
            schema_from_express(text, host_base=[("S", "R")])
        self.assertIn("declares explicit attributes", str(ctx.exception))


class MemberTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.s = schema_from_express(MEMBER_SCHEMA, leaf_aggregates=[])
        cls.attrs = {a.name: a for a in cls.s.entity["EA"].explicit}

    def test_kinds_member_types_and_unset_values(self):
        expected = {
            "Id": ("globalid", "KvIfcGUID", "KvIfcGUID()"),
            "Label": ("string", "KvAnsiString", "kUnsetString"),
            "Len": ("real", "double", "kUnsetReal"),
            "Cnt": ("number", "double", "kUnsetReal"),
            "Flag": ("boolean", "KvDAI::Boolean", "2"),
            "Known": ("logical", "KvDAI::Logical", "3"),
            "Bits": ("binary", "KvAnsiString", "kUnsetString"),
            "Kind": ("enumeration", "KvIfc4x2::TKind", "3"),
            "Choice": ("select", "KvIfc4x2::TOuter", "5"),
            "Next": ("entity", "KvDAIObjectId", "KvDAIObjectId()"),
            "Idx": ("aggregate", "KvDAI::List<std::int64_t>", "nil"),
            "Many": ("aggregate", "KvDAI::SetBounded<KvDAIObjectId, 1, -1>", "nil"),
            "Grid": ("aggregate", "KvDAI::List2d<KvDAI::List<double>>", "nil"),
            "Fixed": ("aggregate", "KvDAI::ArrayBounded<std::int64_t, 1, 2>", "nil"),
            "Choices": ("aggregate", "KvDAI::SetBounded<KvIfc4x2::TInner, 0, 5>", "nil"),
        }
        for name, (kind, member, unset) in expected.items():
            with self.subTest(name):
                a = self.attrs[name]
                self.assertEqual((a.kind, a.member_type, a.unset_value), (kind, member, unset))

    def test_domain_texts(self):
        self.assertEqual(self.attrs["Label"].domain, "ttext")
        self.assertEqual(self.attrs["Known"].domain, "logical")
        self.assertEqual(self.attrs["Grid"].domain, "list [2:?] of list [2:3] of tlength")
        self.assertEqual(self.s.entity["EA"].derived[0].domain, "list [2:2] of ez")

    def test_select_leaves_nested_in_place_entities_first(self):
        outer = self.s.select["TOuter"]
        # Members in byte order, TInner's leaves in its place, then the entities moved ahead.
        self.assertEqual(outer.leaves, ["EA", "EZ", "TLength", "TKind", "TLabel"])
        self.assertEqual((outer.count, outer.entity_leaves), (5, 2))
        self.assertEqual([self.s.select_leaf_value_kind(x) for x in outer.leaves], [13, 13, 6, 15, 12])
        self.assertEqual(self.s.select_leaf_argument("EZ"), "KvIfc4x2::EZ*")

    def test_aggregation_types_in_first_use_order(self):
        rows = [(r.name, r.element_key, sorted(r.uses)) for r in self.s.aggregation_types]
        self.assertEqual(rows, [
            ("TIndex", "integer", []),
            ("LIST [2:2] of EZ", "ez", ["derived"]),  # derived attributes of an entity come first
            ("SET [1:?] of EZ", "ez", ["explicit"]),
            ("LIST [2:3] of TLength", "tlength", ["element"]),  # the inner aggregate before its list
            ("LIST [2:?] of LIST [2:3] of TLength", "list [2:3] of tlength", ["explicit"]),
            ("ARRAY [1:2] of INTEGER", "integer", ["explicit"]),
            ("SET [0:5] of TInner", "tinner", ["explicit"]),
            ("SET [0:?] of EZ", "ez", ["inverse"]),
        ])

    def test_inverse_bounds(self):
        back, one = self.s.entity["EA"].inverse
        self.assertEqual((back.lower, back.upper, back.single_valued), (0, 2147483647, False))
        self.assertEqual((one.lower, one.upper, one.single_valued), (2147483647, 2147483647, True))

    def test_teardown_keeps_strings_aggregates_and_selects_last_first(self):
        names = [a.name for a in self.s.teardown(self.s.entity["EA"])]
        self.assertEqual(names, ["Choices", "Fixed", "Grid", "Many", "Idx", "Choice", "Bits", "Label"])


class RefusalTest(unittest.TestCase):
    def test_constructs_the_model_cannot_represent_stop_with_their_names(self):
        cases = [
            ("aggregate of enumerations",
             "TYPE K = ENUMERATION OF (A); END_TYPE; ENTITY E; a : LIST [1:?] OF K; END_ENTITY;", {}, "E.a"),
            ("list of sets", "ENTITY E; a : LIST [1:?] OF SET [1:2] OF E; END_ENTITY;", {}, "E.a"),
            ("unknown type", "ENTITY E; a : Missing; END_ENTITY;", {}, "Missing"),
            ("unknown supertype", "ENTITY E SUBTYPE OF (Missing); END_ENTITY;", {}, "Missing"),
            ("inverse for an unknown attribute",
             "ENTITY E; x : SET [0:?] OF F FOR nope; END_ENTITY; ENTITY F; END_ENTITY;", {}, None),
            ("aggregate select leaf outside the table",
             "TYPE L = LIST [1:?] OF INTEGER; END_TYPE; TYPE S = SELECT (L); END_TYPE;", {},
             "SelectLeafAggregates.txt"),
            ("entity without a type id", "ENTITY E; END_ENTITY;", {"entity_ids": {}}, "no entity type id for E"),
            ("attribute without an id", "ENTITY E; a : INTEGER; END_ENTITY;", {"attribute_ids": {}}, "E.a"),
            ("id of a name the model lacks", "ENTITY E; END_ENTITY;", {"attribute_ids": {"Ghost": 1}}, "Ghost"),
        ]
        for name, body, facts, words in cases:
            with self.subTest(name):
                text = express(body)
                if name == "inverse for an unknown attribute":
                    text = express("ENTITY E; INVERSE x : SET [0:?] OF F FOR nope; END_ENTITY; ENTITY F; END_ENTITY;")
                    words = "nope"
                with self.assertRaises(GenError) as ctx:
                    schema_from_express(text, **facts)
                self.assertIn(words, str(ctx.exception))

    def test_parser_output_is_what_the_model_reads(self):
        doc = parse_express(MEMBER_SCHEMA)
        self.assertEqual(len(doc["entities"]), 2)


if __name__ == "__main__":
    unittest.main()
