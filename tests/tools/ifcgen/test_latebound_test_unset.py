"""Tests of the late-bound test and unset of family joinery-latebound: the chain rules against the
hand-kept rows of the four families (the classes that carry operations, the classes that use an
ancestor's, the own attributes and the chain targets of the telling classes), the figures of the
families and the one-line bodies of the generated units."""

import re
import unittest
from collections import Counter, defaultdict

from ifcgen_testing import ModelSchemaTest, golden_fields

from ifcgenlib.emitters import joinery_latebound as L
from ifcgenlib.emitters import latebound_test_unset as TU

FAMILIES = ("test-name", "test-id", "unset-name", "unset-id")


def golden():
    carriers, uses, rows = defaultdict(list), defaultdict(dict), defaultdict(list)
    for kind, family, *rest in golden_fields("latebound_test_unset_rows.txt"):
        if kind == "carriers":
            carriers[family].append(rest[0].split())
        elif kind == "uses":
            uses[family][rest[0]] = rest[1]
        else:
            rows[family].append((rest[0], rest[1].split(), rest[2]))
    return carriers, uses, rows


def passed_on(schema, e):
    """Where a miss of `e` by id is answered: classes with inverse attributes only pass it on."""
    end = TU.chain_end(e)
    while end not in ("root", "host") and not schema.entity[end].explicit:
        end = TU.chain_end(schema.entity[end])
    return end


class LateBoundTestUnsetTest(ModelSchemaTest):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.carriers, cls.uses, cls.rows = golden()
        cls.text = "".join(L.emit(cls.schema).values())

    def test_the_classes_that_carry_operations(self):
        own = sorted(e.name for e in self.schema.entities if e.has_own_access)
        self.assertEqual(len(own), 701)
        sizes = {"test-name": [181, 178, 170, 172], "test-id": [336, 365], "unset-name": [236, 240, 225],
                 "unset-id": [236, 240, 225]}
        for family in FAMILIES:
            with self.subTest(family):
                lists = self.carriers[family]
                self.assertEqual([len(c) for c in lists], sizes[family])
                self.assertEqual(sorted(c for part in lists for c in part), own)

    def test_classes_without_operations_use_the_nearest_carrier(self):
        self.assertEqual({f: len(u) for f, u in self.uses.items()}, {"test-name": 102, "unset-name": 112})
        for family, uses in self.uses.items():
            for name, target in uses.items():
                with self.subTest(family=family, entity=name):
                    e = self.schema.entity[name]
                    self.assertFalse(e.has_own_access)
                    self.assertEqual(e.access_next.name if e.access_next else "host", target)

    def test_telling_rows_give_the_own_attributes_and_the_chain_target(self):
        self.assertEqual({f: len(r) for f, r in self.rows.items()},
                         {"test-name": 219, "test-id": 93, "unset-name": 69, "unset-id": 87})
        for family, rows in self.rows.items():
            for name, attributes, target in rows:
                with self.subTest(family=family, entity=name):
                    e = self.schema.entity[name]
                    keys = [a.key for a in e.explicit]
                    if family.endswith("-id"):
                        self.assertEqual(sorted(attributes), sorted(f"{a.key}={a.attribute_id}" for a in e.explicit))
                    elif attributes[:1] == ["~"]:
                        self.assertEqual(attributes[1:], [k for k in keys if k in attributes[1:]])
                        self.assertTrue(set(attributes[1:]) <= set(keys))
                    else:
                        self.assertEqual(attributes, keys)
                    self.assertIn(target, (TU.chain_end(e), passed_on(self.schema, e) if family.endswith("-id")
                                           else None))

    def test_figures(self):
        s = self.schema
        own = [e for e in s.entities if e.has_own_access]
        self.assertEqual(Counter(bool(e.explicit) for e in own), {True: 678, False: 23})
        self.assertEqual(len(s.entities) - len(own), 115)
        ends = Counter(TU.chain_end(e) if TU.chain_end(e) in ("root", "host") else "class" for e in own)
        self.assertEqual(ends, {"root": 56, "host": 26, "class": 619})
        self.assertEqual(Counter(e.access_end for e in s.entities), {"root": 771, "host": 45})
        guards = {f: sum(TU.guarded(e, f) for e in s.entities) for f in FAMILIES}
        self.assertEqual(guards, {"test-name": 701, "test-id": 0, "unset-name": 701, "unset-id": 678})
        predefined = [e for e in s.entities if any(a.key == "predefinedtype" for a in e.explicit)]
        self.assertEqual(len(predefined), 264)
        self.assertEqual(len({a.member_type for e in predefined for a in e.explicit if a.key == "predefinedtype"}),
                         146)
        self.assertEqual(sum(len(e.explicit) == 1 for e in predefined), 222)

    def test_units_hold_one_line_bodies_with_the_chain_target(self):
        bodies = re.findall(r"^(bool|void) (Ifc\w+)::(testAttr|testAttrChain|unsetAttr)\((const char\* name|"
                            r"KvIfc::KvIfcAttribute(?: id)?)\)(?: const)? \{(.*)\}$", self.text, re.M)
        self.assertEqual(len(bodies), 701 * 5)
        for _, name, operation, argument, body in bodies:
            e = self.schema.entity[name]
            end = TU.chain_end(e)
            by = "name" if argument.startswith("const") else "id"
            with self.subTest(entity=name, operation=operation, by=by):
                if operation == "testAttr" and by == "name":
                    # The operation entered guards once and walks the unguarded chain.
                    self.assertEqual(body, f" return guardedTest(*this, k{name}Rows, [&] {{ return "
                                           f"{name}::testAttrChain(name); }}); ")
                    continue
                called = "testAttrChain" if operation == "testAttrChain" and end != "host" else \
                    operation.replace("Chain", "")
                if end == "root":
                    self.assertNotIn("::" + called, body)
                else:
                    owner = "KvIfc::KvIfcEntity" if end == "host" else end
                    self.assertIn(f"{owner}::{called}({by})", body)
                walk = {"testAttr": "testById", "testAttrChain": "testByName", "unsetAttr": "unsetBy"}[operation]
                if operation == "unsetAttr":
                    walk += by.capitalize()
                self.assertEqual(walk in body, bool(e.explicit) or by == "name")
        self.assertTrue("bool IfcGroup::testAttr(KvIfc::KvIfcAttribute id) const { return IfcObject::testAttr(id); }"
                        in self.text)
        self.assertTrue("void IfcRepresentationItem::unsetAttr(KvIfc::KvIfcAttribute) {}" in self.text)
        enum = "KvIfc4x2::IfcActionRequestTypeEnum"
        self.assertTrue(f"{{830, 'p', 14, offsetof(IfcActionRequest, m_PredefinedType), \"predefinedtype\", "
                        f"&readCopy<{enum}>, &writeEnum<{enum}>, &testMember<{enum}>, &unsetMember<{enum}>}}"
                        in self.text)


if __name__ == "__main__":
    unittest.main()
