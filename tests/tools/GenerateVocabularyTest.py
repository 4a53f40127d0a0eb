#!/usr/bin/env python3
"""Tests of tools/generate_vocabulary.py: what it makes of a table, and the tables it refuses."""

import os
import sys
import unittest

sys.dont_write_bytecode = True  # leaves no cache in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import generate_vocabulary as generator  # noqa: E402


def parse(text):
    return generator.parse_table(text.splitlines())


class GenerateVocabularyTest(unittest.TestCase):
    def test_inherited_attributes_come_first_and_bounds_default_to_no_bound(self):
        model = parse("model M 0x10\n"
                      "class Root\n    a max 5\n    b\n"
                      "class Middle extends Root\n"
                      "class Leaf extends Middle\n    c min -1\n")
        leaf = model.classes[2]
        self.assertEqual([a.name for a in leaf.all_attributes()], ["a", "b", "c"])
        self.assertEqual([a.declaring_class.name for a in leaf.all_attributes()],
                         ["Root", "Root", "Leaf"])
        self.assertEqual([(a.minimum, a.maximum) for a in model.classes[0].own_attributes],
                         [("min", "5"), ("min", "max")])
        self.assertEqual(leaf.own_attributes[0].minimum, "-1")

    def test_header_shares_the_declaring_class_constants(self):
        model = parse("model M 1\nclass Root\n    a\nclass Leaf extends Root\n")
        outputs = generator.generate(model, "M.table", "M.h", None)
        header = outputs["M.h"]
        # The header declares the tables; the source beside it defines them, once.
        self.assertIn("extern const MIdentifierCRef attributeNames[1];", header)
        self.assertNotIn("Root::aAttribute", header)
        self.assertRegex(outputs["M.cpp"],
                         r"MIdentifierCRef attributeNames\[1\] = \{\n    Root::aAttribute,")
        self.assertIn("vocabulary{\n    className, type, model, attributeNames, {}, {}, "
                      "&Root::vocabulary}", header)
        self.assertIn("inline constexpr MUniqueId modelKey = 1;", header)

    def test_full_set_only_classes_go_to_their_own_header(self):
        model = parse("model M 0xffffffffffffffff\nclass Common\nclass Extra full-set-only\n")
        outputs = generator.generate(model, "M.table", "M.h", "MFull.h")
        self.assertNotIn("namespace Extra", outputs["M.h"])
        self.assertIn("namespace Extra", outputs["MFull.h"])
        self.assertIn('#include "M.h"', outputs["MFull.h"])
        self.assertIn("static_cast<MUniqueId>(0xffffffffffffffffull)", outputs["M.h"])
        with self.assertRaises(generator.TableError):
            generator.generate(model, "M.table", "M.h", None)

    def test_refused_tables(self):
        cases = {
            "no model": "class A\n",
            "attribute outside a class": "model M 1\n    a\n",
            "superclass below": "model M 1\nclass B extends A\nclass A\n",
            "class twice": "model M 1\nclass A\nclass A\n",
            "name inherited twice": "model M 1\nclass A\n    a\nclass B extends A\n    a\n",
            "bound with a quote": 'model M 1\nclass A\n    a max "5\n',
            "unknown bound": "model M 1\nclass A\n    a low 5\n",
            "bad attribute name": "model M 1\nclass A\n    2a\n",
            "reserved class name": "model M 1\nclass Reference\n",
            "key too large": "model M 0x10000000000000000\nclass A\n",
            "key zero": "model M 0\nclass A\n",
            "unknown option": "model M 1\noption everything\nclass A\n",
            "common class extends a full-set-only class":
                "model M 1\nclass A full-set-only\nclass B extends A\n",
        }
        for name, text in cases.items():
            with self.subTest(name), self.assertRaises(generator.TableError):
                parse(text)


if __name__ == "__main__":
    unittest.main()
