#!/usr/bin/env python3
"""Tests of tools/make_skins.py: the checked-in skins are what the script writes, and the pieces
of the sheet keep apart."""

import itertools
import os
import sys
import unittest

sys.dont_write_bytecode = True  # leaves no cache in the source tree
root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
sys.path.insert(0, os.path.join(root, "tools"))
import make_skins  # noqa: E402


class MakeSkinsTest(unittest.TestCase):
    def test_checked_in_skins_are_the_scripts_output(self):
        # An edit of a skin by hand would be lost at the next run of the script.
        for name, text in make_skins.documents().items():
            with self.subTest(name), open(os.path.join(root, "bundles", "common", name),
                                          encoding="utf-8") as file:
                self.assertEqual(file.read(), text)

    def test_sheet_pieces_lie_on_the_sheet_apart_from_each_other(self):
        # Texture coordinates address the squares; overlapping squares would draw each other.
        squares = make_skins.SHEET_PIECES.values()
        for left, top, size in squares:
            self.assertTrue(0 <= left and left + size <= make_skins.SHEET_SIZE)
            self.assertTrue(0 <= top and top + size <= make_skins.SHEET_SIZE)
        for (l1, t1, s1), (l2, t2, s2) in itertools.combinations(squares, 2):
            apart = l1 + s1 <= l2 or l2 + s2 <= l1 or t1 + s1 <= t2 or t2 + s2 <= t1
            self.assertTrue(apart, ((l1, t1, s1), (l2, t2, s2)))
        self.assertEqual(set(make_skins.SHEET_PIECES), set(make_skins.PIECES))


if __name__ == "__main__":
    unittest.main()
