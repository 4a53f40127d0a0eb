#!/usr/bin/env python3
"""Tests of tools/generate_model_classes.py: the classes and builder table it writes from a
definition table and its vocabulary table, and the definitions it refuses."""

import os
import sys
import tempfile
import unittest

sys.dont_write_bytecode = True  # leaves no cache in the source tree
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools"))
import generate_model_classes as generator  # noqa: E402

VOCABULARY = """model Shapes 0x42
class Shape
    size max 9
class Circle extends Shape
    radius min 0
    label
class Holder
"""

HEADER = """vocabulary Shapes.table
namespace shapes
folder vorlund/framework/shapes
definition shapesDefinition
author "Somebody & Co"
modificationDate 2009-02-19T12:00:00.000
creationDate 2009-03-10T12:00:00.000
"""

CLASSES = """class Holder 00000000000000a1 maxOccurs -1 created 2009-03-10T10:00:01.000
class Shape 00000000000000a2 maxOccurs 0 created 2009-03-10T10:00:02.000 abstract
    size Integer 4 00000000000000b1 2009-03-10T10:00:03.000
    partOf Holder 00000000000000c1 2009-03-10T10:00:04.000
class Circle 00000000000000a3 maxOccurs 1 created 2009-03-10T10:00:05.000
    radius Float 0.5 00000000000000b2 2009-03-10T10:00:06.000
    label String "" 00000000000000b3 2009-03-10T10:00:07.000
"""


BUILDERLESS_HEADER = """vocabulary Shapes.table
vocabularyFolder vorlund/metaobject
namespace model
folder vorlund/meta
"""

BUILDERLESS_CLASSES = """class Holder no-parent
class Shape reset
    size Integer 4 setter
class Circle
    radius Float 0.5
    label String 'no "label"' field caption
"""


class GenerateModelClassesTest(unittest.TestCase):
    def generate(self, classes=CLASSES, header=HEADER):
        with tempfile.TemporaryDirectory() as folder:
            with open(os.path.join(folder, "Shapes.table"), "w", encoding="utf-8") as table:
                table.write(VOCABULARY)
            path = os.path.join(folder, "ShapesDefinition.table")
            with open(path, "w", encoding="utf-8") as table:
                table.write(header + classes)
            return generator.outputs(generator.parse_definition(path), "ShapesDefinition.table")

    def test_classes_hold_typed_fields_with_defaults_after_their_superclass(self):
        files = self.generate()
        circle = files["vorlund/framework/shapes/Circle.h"]
        self.assertIn('#include "vorlund/framework/shapes/Shape.h"', circle)
        self.assertIn("class Circle : public GeneratedMetaObject<Circle, Shape> {", circle)
        self.assertIn("std::array<int32_t, 3> attributeTypes{", circle)
        self.assertIn("float radius = 0.5f;", circle)
        self.assertIn("MStringCRef label = constants::emptyString;", circle)
        self.assertIn("assignsOtherClassesByName = true;", circle)
        source = files["vorlund/framework/shapes/Circle.cpp"]
        self.assertIn("case 1:\n        return MValue(this->radius);", source)
        self.assertIn("default:\n        return Shape::getAttribute(index);", source)
        self.assertIn("Shape::copyFields(other);\n    this->radius = other.radius;", source)
        shape = files["vorlund/framework/shapes/Shape.h"]
        self.assertIn("GeneratedMetaObject<Shape, MetaObjectImpl>", shape)
        self.assertIn("int32_t size = 4;", shape)

    def test_builder_table_keeps_the_definitions_order_and_texts(self):
        table = self.generate()["vorlund/models/ShapesDefinition.cpp"]
        self.assertLess(table.index("{shapes::Holder::vocabulary"),
                        table.index("{shapes::Shape::vocabulary"))
        self.assertIn('L"@1:MetaObject#00000000000000a1"', table)
        self.assertIn('L"Somebody & Co"', table)
        self.assertIn("static_cast<MUniqueId>(0x0000000000000042ull)", table)
        self.assertIn("&makePrototype<shapes::Circle>", table)

    def test_other_class_assign_can_be_switched_off(self):
        files = self.generate(header=HEADER + "option other-class-assign ignore\n")
        self.assertIn("assignsOtherClassesByName = false;",
                      files["vorlund/framework/shapes/Circle.h"])

    def test_model_without_builder_has_no_uids_and_no_builder_table(self):
        files = self.generate(BUILDERLESS_CLASSES, BUILDERLESS_HEADER)
        self.assertNotIn("vorlund/models/ShapesDefinition.cpp", files)
        shape = files["vorlund/meta/Shape.h"]
        self.assertIn('#include "vorlund/metaobject/ShapesVocabulary.h"', shape)
        self.assertIn("namespace vorlund::model {", shape)
        holder = files["vorlund/meta/Holder.cpp"]
        self.assertIn("Holder::Holder(MUniqueId instanceId)\n"
                      "    : Holder(constants::noneReference, Reference(vocabulary.type, "
                      "instanceId)) {}", holder)
        self.assertIn("explicit Holder(MUniqueId instanceId);", files["vorlund/meta/Holder.h"])

    def test_field_names_text_defaults_setters_and_reset(self):
        files = self.generate(BUILDERLESS_CLASSES, BUILDERLESS_HEADER)
        shape = files["vorlund/meta/Shape.h"]
        self.assertIn("void setSize(const int32_t &value) { this->size = value; }", shape)
        self.assertIn("virtual void reset();", shape)
        circle = files["vorlund/meta/Circle.h"]
        self.assertIn('static inline const MStringCRef captionDefault{L"no \\"label\\""};',
                      circle)
        self.assertIn("MStringCRef caption = captionDefault;", circle)
        self.assertIn("void reset() override;", circle)
        source = files["vorlund/meta/Circle.cpp"]
        self.assertIn("case 2:\n        return MValue(this->caption);", source)
        self.assertIn("setString(this->caption, value);", source)
        self.assertIn("this->caption = other.caption;", source)
        # A subclass's reset covers the inherited attributes too.
        self.assertIn("void Circle::reset() {\n    this->size = 4;\n    this->radius = 0.5f;\n"
                      "    this->caption = captionDefault;\n}", source)
        self.assertNotIn("reset", files["vorlund/meta/Holder.h"])

    def test_fields_named_like_parameters_are_reached_through_this(self):
        # An attribute called index, value or other must not be hidden by the parameters of
        # the attribute functions or of the field copy.
        classes = BUILDERLESS_CLASSES.replace("radius Float 0.5", "radius Float 0.5 field index")
        classes = classes.replace("field caption", "field value")
        source = self.generate(classes, BUILDERLESS_HEADER)["vorlund/meta/Circle.cpp"]
        self.assertIn("case 1:\n        return MValue(this->index);", source)
        self.assertIn("setFloat(this->index, value);", source)
        self.assertIn("setString(this->value, value);", source)
        self.assertIn("this->index = other.index;", source)

    def assert_refused(self, cases, header):
        for case, classes in cases.items():
            with self.subTest(case):
                with self.assertRaises(generator.DefinitionError):
                    self.generate(classes, header)

    def test_refused_definitions(self):
        holder, shape, circle = (CLASSES.split("class ")[1:])
        refused = {
            "subclass before its superclass": "class " + holder + "class " + circle
                                              + "class " + shape,
            "class left out": "class " + holder + "class " + shape,
            "attributes out of order": CLASSES.replace(
                "    radius Float 0.5 00000000000000b2 2009-03-10T10:00:06.000\n", "")
            + "    radius Float 0.5 00000000000000b2 2009-03-10T10:00:06.000\n",
            "unknown type": CLASSES.replace("size Integer", "size Number"),
            "float default that is no number": CLASSES.replace("Float 0.5", "Float half"),
            "integer default with a fraction": CLASSES.replace("Integer 4", "Integer 4.5"),
            "empty default of a number": CLASSES.replace("Float 0.5", 'Float ""'),
            "short uid": CLASSES.replace("00000000000000b1", "b1"),
            "date without milliseconds": CLASSES.replace("10:00:03.000", "10:00:03"),
            "rule naming an unknown class": CLASSES.replace("partOf Holder", "partOf Box"),
            "class not in the vocabulary": CLASSES + "class Square 00000000000000a4 maxOccurs -1"
                                           " created 2009-03-10T10:00:05.000\n",
        }
        self.assert_refused(refused, HEADER)
        builderless = {
            "uid without a builder": BUILDERLESS_CLASSES.replace(
                "class Shape reset", "class Shape 00000000000000a2 reset"),
            "attribute uid without a builder": BUILDERLESS_CLASSES.replace(
                "size Integer 4", "size Integer 4 00000000000000b1 2009-03-10T10:00:03.000"),
            "rule without a builder": BUILDERLESS_CLASSES + "    partOf Holder\n",
            "unknown class flag": BUILDERLESS_CLASSES.replace("no-parent", "orphan"),
            "field that is no name": BUILDERLESS_CLASSES.replace("field caption", "field 2nd"),
            "field starting with an underscore": BUILDERLESS_CLASSES.replace("field caption",
                                                                             "field _ref"),
            "field named like a base member": BUILDERLESS_CLASSES.replace("field caption",
                                                                         "field clone"),
            "field named like a type": BUILDERLESS_CLASSES.replace("field caption", "field MValue"),
            "field that is a keyword": BUILDERLESS_CLASSES.replace("field caption", "field class"),
            "field named like a class": BUILDERLESS_CLASSES.replace("field caption",
                                                                    "field Holder"),
            "field named like an inherited field": BUILDERLESS_CLASSES.replace("field caption",
                                                                               "field size"),
            "setter named like a base helper": BUILDERLESS_CLASSES.replace(
                "size Integer 4 setter", "size Integer 4 field string setter"),
            "field named like a default text": BUILDERLESS_CLASSES.replace(
                "radius Float 0.5", "radius Float 0.5 field captionDefault"),
        }
        self.assert_refused(builderless, BUILDERLESS_HEADER)
        with self.assertRaises(generator.DefinitionError):
            self.generate(header=HEADER.replace('author "Somebody & Co"\n', ""))
        with self.assertRaises(generator.DefinitionError):
            self.generate(BUILDERLESS_CLASSES + "definition shapesDefinition\n",
                          BUILDERLESS_HEADER)


if __name__ == "__main__":
    unittest.main()
