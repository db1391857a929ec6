"""Tests of the family joinery-inverse: the links the generator derives from the INVERSE clauses
against the hand-kept link table of every overriding class, the generator's refusals and the form
of the generated units."""

import re
import unittest

from ifcgen_testing import MODEL_PATH, SCHEMA_DIR, ModelSchemaTest, golden_fields, schema_from_express

from ifcgenlib.emitters import joinery_inverse as J
from ifcgenlib.errors import GenError
from ifcgenlib.schema import Schema
from ifcgenlib.typeids import assigned_ids


def golden_rows():
    return [(cls, parent, int(pos), attribute, walk, put, alternatives.split())
            for cls, parent, pos, attribute, walk, put, alternatives
            in golden_fields("inverse_links.txt")]


def derived_rows(schema):
    rows = []
    for name, links in J.links_by_class(schema).items():
        parent = J.parent_call(schema, schema.entity[name])
        for pos, k in enumerate(links):
            rows.append((name, parent, pos, k.attribute.name, k.walk, "put" if k.put else "add",
                         [f"{a.owner.name}:{a.key}" for a in k.alternatives]))
    return rows


class InverseLinksTest(ModelSchemaTest):

    def test_every_link_row_matches_the_table(self):
        golden = golden_rows()
        mine = derived_rows(self.schema)
        self.assertEqual(len(golden), 132)
        by_key = {(r[0], r[2]): r for r in mine}
        self.assertEqual(sorted(by_key), sorted((r[0], r[2]) for r in golden))
        for row in golden:
            with self.subTest(cls=row[0], position=row[2]):
                self.assertEqual(by_key[(row[0], row[2])], row)

    def test_cited_orders(self):
        links = J.links_by_class(self.schema)

        def names(cls):
            return [k.attribute.name for k in links[cls]]

        self.assertEqual(names("IfcGrid"), ["WAxes", "VAxes", "UAxes"])
        self.assertEqual(names("IfcApprovalRelationship"), ["RelatedApprovals", "RelatingApproval"])
        self.assertEqual(names("IfcPersonAndOrganization"), ["TheOrganization", "ThePerson"])
        self.assertEqual(names("IfcRelSequence"), ["RelatingProcess", "RelatedProcess"])
        self.assertEqual(names("IfcRelNests"), ["RelatedObjects", "RelatingObject"])
        ext = links["IfcExternalReferenceRelationship"][0]
        self.assertEqual([(a.owner.name, a.key) for a in ext.alternatives][:3],
                         [("IfcActorRole", "hasexternalreference"), ("IfcAppliedValue", "hasexternalreference"),
                          ("IfcApproval", "hasexternalreferences")])

    def test_generated_bodies_are_one_line_over_the_rows(self):
        text = "".join(J.emit(self.schema).values())
        self.assertEqual(len(re.findall(r"^void \w+::setInverseCounterParts\(\) \{ .* \}$", text, re.M)), 92)
        self.assertIn("void IfcGrid::setInverseCounterParts() { IfcProduct::setInverseCounterParts(); "
                      "linkClass(*this, this, kIfcGridLinks); }", text)
        self.assertIn("void IfcShapeAspect::setInverseCounterParts() { linkClass(*this, this, kIfcShapeAspectLinks); }",
                      text)
        self.assertIn("void IfcStyledItem::setInverseCounterParts() { KvDAI::ApplicationInstance::"
                      "setInverseCounterParts(); linkClass(*this, this, kIfcStyledItemLinks); }", text)
        self.assertIn("constexpr std::int32_t kIfcCartesianPointKinds[] = {133, 626, 446, 808};", text)


EXPRESS = """SCHEMA T;
ENTITY IfcA; END_ENTITY;
ENTITY IfcB SUBTYPE OF (IfcA); END_ENTITY;
ENTITY IfcR; Relating : IfcA; Related : SET [1:?] OF IfcA; END_ENTITY;
ENTITY IfcX; INVERSE Back : SET [0:?] OF IfcR FOR Relating; END_ENTITY;
%s
END_SCHEMA;
"""


class InverseRefusalsTest(unittest.TestCase):
    def derive(self, extra):
        return J.links_by_class(schema_from_express(EXPRESS % extra))

    def test_refusals(self):
        cases = [
            ("a FOR that names no attribute",
             "ENTITY IfcY; INVERSE Y : SET [0:?] OF IfcR FOR Nothing; END_ENTITY;", "no explicit attribute"),
            ("an alternative that is a supertype of another",
             "ENTITY IfcZ SUBTYPE OF (IfcX); INVERSE Z : SET [0:?] OF IfcR FOR Relating; END_ENTITY;",
             "is a supertype of alternative"),
        ]
        for what, extra, message in cases:
            with self.subTest(what):
                with self.assertRaisesRegex(GenError, message):
                    self.derive(extra)


class AssignedIdsTest(unittest.TestCase):
    def test_assigned_rows_follow_the_anchor_before_them(self):
        names = ["IfcA", "IfcB", "IfcC", "IfcD", "IfcE"]
        self.assertEqual(assigned_ids(names, {"IfcA": 1, "IfcD": 10}),
                         {"IfcA": 1, "IfcB": 2, "IfcC": 3, "IfcD": 10, "IfcE": 11})

    def test_a_gap_too_small_and_falling_anchors_are_refused(self):
        with self.assertRaisesRegex(GenError, "leaves no room"):
            assigned_ids(["IfcA", "IfcB", "IfcC", "IfcD"], {"IfcA": 1, "IfcD": 3})
        with self.assertRaisesRegex(GenError, "does not rise"):
            assigned_ids(["IfcA", "IfcB"], {"IfcA": 5, "IfcB": 4})

    def test_the_committed_table_is_what_the_mode_gives(self):
        schema = Schema.load(MODEL_PATH, SCHEMA_DIR)
        fixed = {n: schema.facts.entity_type_ids[n] for n in schema.facts.entity_type_fixed}
        self.assertEqual(assigned_ids([e.name for e in schema.entities], fixed), schema.facts.entity_type_ids)
        self.assertEqual(len(fixed), 54)


if __name__ == "__main__":
    unittest.main()
