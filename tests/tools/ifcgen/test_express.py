"""Tests of the EXPRESS front end: tokens, declarations kept and skipped, and refused constructs."""

import unittest

from ifcgen_testing import express, parse_express

from ifcgenlib.errors import GenError
from ifcgenlib.express import tokenize

SAMPLE = express("""(* a comment
spanning lines *)
TYPE TLabel = STRING(255);\r
END_TYPE;\r
TYPE TGuid = STRING(22) FIXED;
END_TYPE;
TYPE TIndex = LIST [3:3] OF TCount;
 WHERE
  WR1 : SIZEOF(SELF) = 3; -- a remark; with a semicolon
END_TYPE;
TYPE TCount = INTEGER;
END_TYPE;
TYPE TKind = ENUMERATION OF
  (SECOND
  ,FIRST);
END_TYPE;
TYPE TChoice = SELECT
  (EB, TLabel, EA);
END_TYPE;
ENTITY EA
 ABSTRACT SUPERTYPE OF (ONEOF
    (EB));
  Name, Tag : OPTIONAL TLabel;
  Points : LIST [2:?] OF UNIQUE LIST [2:3] OF EB;
  Dims : EB;
 INVERSE
  Users : SET [0:1] OF EB FOR Ref;
  Owner : EB FOR Ref;
 UNIQUE
  UR1 : Name;
END_ENTITY;
ENTITY EB
 SUBTYPE OF (EA);
  Ref : EA;
 DERIVE
  SELF\\EA.Dims : EB := SELF;
  Count : TCount := SIZEOF(Points) - 1;
  Grid : ARRAY [0:Count] OF EB := f(Points, 'a;b', (1;2));
 WHERE
  WR1 : 'IFC.EB' IN TYPEOF(SELF);
END_ENTITY;
FUNCTION f (a : INTEGER) : INTEGER;
  FUNCTION g (b : INTEGER) : INTEGER;
    RETURN (HIINDEX(b)-1);
  END_FUNCTION;
  RETURN (g(a));
END_FUNCTION;
RULE r FOR (EA);
 WHERE
  WR1 : TRUE;
END_RULE;
""")


class TokenizerTest(unittest.TestCase):
    def test_tokens(self):
        cases = [
            ("minus stays an operator", "(HIINDEX(Segments)-1)", ["(", "HIINDEX", "(", "Segments", ")", "-", "1", ")"]),
            ("comment and remark dropped", "a (* x; *) b -- c ;\nd", ["a", "b", "d"]),
            ("quoted quote in a string", "'it''s' ;", ["'it''s'", ";"]),
            ("assignment and backslash", "SELF\\A.b := 1.E-5;", ["SELF", "\\", "A", ".", "b", ":=", "1.E-5", ";"]),
        ]
        for name, text, expected in cases:
            with self.subTest(name):
                self.assertEqual([t.text for t in tokenize(text)], expected)

    def test_lines_count_through_comments_and_mixed_line_ends(self):
        toks = tokenize("a\r\n(* one\ntwo *)\nb\nc")
        self.assertEqual([(t.text, t.line) for t in toks], [("a", 1), ("b", 4), ("c", 5)])


class ParserTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.model = parse_express(SAMPLE)

    def entity(self, name):
        return next(e for e in self.model["entities"] if e["name"] == name)

    def test_types_keep_declaration_order_and_underlying_types(self):
        m = self.model
        self.assertEqual(m["definedTypes"], [
            {"name": "TLabel", "underlying": "STRING", "width": 255, "fixed": False},
            {"name": "TGuid", "underlying": "STRING", "width": 22, "fixed": True},
            {"name": "TCount", "underlying": "INTEGER"}])
        self.assertEqual(m["aggregationTypes"],
                         [{"name": "TIndex",
                           "underlying": {"aggregate": "LIST", "lower": 3, "upper": 3, "of": "TCount"}}])
        self.assertEqual(m["enumerations"], [{"name": "TKind", "items": ["SECOND", "FIRST"]}])
        self.assertEqual(m["selects"], [{"name": "TChoice", "members": ["EB", "TLabel", "EA"]}])

    def test_entity_head_and_explicit_attributes(self):
        a = self.entity("EA")
        self.assertTrue(a["abstract"])
        self.assertIsNone(a["supertype"])
        self.assertEqual([(x["name"], x["optional"]) for x in a["explicit"]],
                         [("Name", True), ("Tag", True), ("Points", False), ("Dims", False)])
        self.assertEqual(a["explicit"][2]["type"],
                         {"aggregate": "LIST", "lower": 2, "upper": "?", "uniqueElements": True,
                          "of": {"aggregate": "LIST", "lower": 2, "upper": 3, "of": "EB"}})
        self.assertEqual(self.entity("EB")["supertype"], "EA")
        self.assertFalse(self.entity("EB")["abstract"])

    def test_inverse_and_derived_attributes(self):
        a, b = self.entity("EA"), self.entity("EB")
        self.assertEqual(a["inverse"], [
            {"name": "Users", "aggregate": "SET", "lower": 0, "upper": 1, "entity": "EB", "for": "Ref"},
            {"name": "Owner", "aggregate": None, "lower": None, "upper": None, "entity": "EB", "for": "Ref"}])
        self.assertEqual(b["derived"], [
            {"name": "Dims", "redeclares": "EA", "type": "EB"},
            {"name": "Count", "redeclares": None, "type": "TCount"},
            {"name": "Grid", "redeclares": None,
             "type": {"aggregate": "ARRAY", "lower": 0, "upper": "Count", "of": "EB"}}])

    def test_refused_constructs_name_themselves_and_their_line(self):
        cases = [
            ("bag aggregate", "TYPE T = BAG [0:?] OF INTEGER;\nEND_TYPE;", "BAG", ":2:"),
            ("two supertypes", "ENTITY E SUBTYPE OF (A, B);\nEND_ENTITY;", "several supertypes", ":2:"),
            ("extensible select", "TYPE T = EXTENSIBLE SELECT;\nEND_TYPE;", "EXTENSIBLE", ":2:"),
            ("schema constant", "CONSTANT x : INTEGER := 1; END_CONSTANT;", "unsupported schema-level construct",
             ":2:"),
            ("open comment", "(* never closed", "never closed", ":2:"),
            ("stray character", "ENTITY E; @ END_ENTITY;", "'@'", ":2:"),
            ("expression bound", "ENTITY E; a : LIST [1:n+1] OF INTEGER; END_ENTITY;", "expected ']'", ":2:"),
            ("width outside a type", "ENTITY E; a : STRING(3); END_ENTITY;", "width of STRING", ":2:"),
        ]
        for name, body, words, line in cases:
            with self.subTest(name):
                with self.assertRaises(GenError) as ctx:
                    parse_express(express(body), "t.exp")
                self.assertIn(words, str(ctx.exception))
                self.assertIn("t.exp" + line, str(ctx.exception))


if __name__ == "__main__":
    unittest.main()
