#!/usr/bin/env python3
"""Writes the C++ header of a model's class vocabulary from the model's table file.

Usage: generate_vocabulary.py TABLE OUTPUT_ROOT HEADER [FULL_SET_HEADER]

HEADER and FULL_SET_HEADER are include paths under OUTPUT_ROOT. Each header declares its
constants and comes with a source beside it (the same name ending in .cpp) that defines them,
so that including a vocabulary costs little. The build runs this for every table; the files
exist only in the build directory.

Table format: one statement per line; '#' starts a comment; blank lines are ignored.

    model <Name> <key>
        First statement. The constants live in namespace vorlund::<Name>Vocabulary and every
        type and model constant carries <key> (decimal or 0x hexadecimal, 64 bits).
    include <header>
        A vocabulary header that must be built before this one (the built-in model's).
    option attribute-texts
        Every own attribute also gets a wide attribute-text constant, <name>AttributeText.
    option inherited-attribute-constants
        Every class also gets its own copies of the constants of the attributes it inherits,
        taken from its direct superclass; its attribute-names table is made of its own copies.
    class <Name> [extends <Superclass>] [full-set-only]
        A class. Its superclass must stand above it. A full-set-only class is left out of the
        common set in HEADER and goes, with the full set's class list, into FULL_SET_HEADER.
    <attribute> [min <text>] [max <text>]
        Indented under its class: an own attribute, in declaration order, as the constant
        <attribute>Attribute. A bound left out is "min" or "max": no bound.

Per class the header declares, in building order: the attribute-name constants, the class-name
constant `className`, the type constant `type` {key, name, 0}, the model constant `model`
{key, "", 0}, the `attributeNames` table (inherited attributes first, root class first), the
`minimumTexts` and `maximumTexts` tables of the own attributes; it defines `vocabulary`, the
ClassVocabulary over them, a compile-time constant. A class without own attributes has no bound
tables; a class without any attribute has no table at all.
"""

import os
import re
import sys

IDENTIFIER = re.compile(r"[A-Za-z_][A-Za-z0-9_]*\Z")
BOUND_TEXT = re.compile(r"[-+.0-9A-Za-z]+\Z")
# Names the generated code uses inside the model's namespace; a class must not hide them.
RESERVED_NAMES = {
    "ClassVocabulary", "ModelVocabulary", "MIdentifierCRef", "MStringCRef", "MUniqueId",
    "Reference", "constants", "std", "vorlund", "modelKey", "classes", "fullSetClasses", "modelVocabulary",
    "fullModelVocabulary",
}
OPTIONS = {"attribute-texts", "inherited-attribute-constants"}


class TableError(Exception):
    pass


class Attribute:
    def __init__(self, name, declaring_class, minimum, maximum):
        self.name = name
        self.declaring_class = declaring_class
        self.minimum = minimum
        self.maximum = maximum

    @property
    def constant(self):
        return self.name + "Attribute"


class ModelClass:
    def __init__(self, name, superclass, full_set_only):
        self.name = name
        self.superclass = superclass
        self.full_set_only = full_set_only
        self.own_attributes = []

    def all_attributes(self):
        inherited = self.superclass.all_attributes() if self.superclass else []
        return inherited + self.own_attributes


class Model:
    def __init__(self):
        self.name = None
        self.key = None
        self.includes = []
        self.options = set()
        self.classes = []


def parse_table(lines):
    model = Model()
    classes_by_name = {}
    current = None
    for number, raw in enumerate(lines, start=1):
        line = raw.split("#", 1)[0].rstrip()
        if not line.strip():
            continue
        words = line.split()
        try:
            if line[0].isspace():
                if current is None:
                    raise TableError("an attribute must stand under a class")
                current.own_attributes.append(parse_attribute(words, current))
                check_unique_attributes(current)
                continue
            current = None
            statement, arguments = words[0], words[1:]
            if model.name is None and statement != "model":
                raise TableError("the table must start with 'model <Name> <key>'")
            if statement == "model":
                if model.name is not None or len(arguments) != 2:
                    raise TableError("expected one 'model <Name> <key>'")
                model.name = check_identifier(arguments[0])
                model.key = parse_key(arguments[1])
            elif statement == "include" and len(arguments) == 1:
                model.includes.append(arguments[0])
            elif statement == "option" and len(arguments) == 1 and arguments[0] in OPTIONS:
                model.options.add(arguments[0])
            elif statement == "class":
                current = parse_class(arguments, classes_by_name)
                classes_by_name[current.name] = current
                model.classes.append(current)
            else:
                raise TableError("unknown statement: " + line.strip())
        except TableError as error:
            raise TableError("line %d: %s" % (number, error)) from None
    if model.name is None or not model.classes:
        raise TableError("the table names no model or no class")
    return model


def parse_key(text):
    try:
        key = int(text, 0)
    except ValueError:
        raise TableError("bad model key: " + text) from None
    if not 0 < key < 2**64:
        raise TableError("the model key must be a positive 64-bit number")
    return key


def check_identifier(name):
    if not IDENTIFIER.match(name) or name in RESERVED_NAMES:
        raise TableError("not a usable name: " + name)
    return name


def parse_class(arguments, classes_by_name):
    if not arguments:
        raise TableError("a class needs a name")
    name = check_identifier(arguments[0])
    if name in classes_by_name:
        raise TableError("class %s appears twice" % name)
    rest = arguments[1:]
    full_set_only = "full-set-only" in rest
    rest = [word for word in rest if word != "full-set-only"]
    superclass = None
    if rest:
        if len(rest) != 2 or rest[0] != "extends":
            raise TableError("expected 'class <Name> [extends <Superclass>] [full-set-only]'")
        superclass = classes_by_name.get(rest[1])
        if superclass is None:
            raise TableError("superclass %s must stand above %s" % (rest[1], name))
        if superclass.full_set_only and not full_set_only:
            raise TableError("%s extends a full-set-only class" % name)
    return ModelClass(name, superclass, full_set_only)


def parse_attribute(words, model_class):
    name = check_identifier(words[0])
    bounds = {"min": "min", "max": "max"}
    rest = words[1:]
    if len(rest) % 2:
        raise TableError("expected '<attribute> [min <text>] [max <text>]'")
    for kind, text in zip(rest[0::2], rest[1::2]):
        if kind not in bounds or not BOUND_TEXT.match(text):
            raise TableError("bad bound '%s %s' of %s" % (kind, text, name))
        bounds[kind] = text
    return Attribute(name, model_class, bounds["min"], bounds["max"])


def check_unique_attributes(model_class):
    names = [attribute.name for attribute in model_class.all_attributes()]
    if len(names) != len(set(names)):
        raise TableError("%s has an attribute name twice" % model_class.name)


def narrow(text):
    return '"%s"' % text


def wide(text):
    return 'L"%s"' % text


# The constants are compile-time constants over texts of static storage: they exist before any
# code runs and cost no start-up work. The texts themselves, and the model References (whose
# empty class name is the one the default identifier wraps), are built before any other static
# initialisation of the program (a priority below the default one), so that code running before
# main may read them.
INIT = "__attribute__((init_priority(%d)))" % 200


def array(declaration, elements):
    lines = ["%s = {" % declaration]
    lines += ["    %s," % element for element in elements]
    lines.append("};")
    return lines


class Output:
    """The lines of a vocabulary's header (declarations) and of its source (definitions)."""

    def __init__(self):
        self.header = []
        self.source = []

    def constant(self, type_name, name, initialiser):
        self.header.append("extern const %s %s;" % (type_name, name))
        self.source.append("constexpr %s %s = %s;" % (type_name, name, initialiser))

    def built_constant(self, type_name, name, initialiser):
        self.header.append("extern const %s %s;" % (type_name, name))
        self.source.append("const %s %s %s = %s;" % (type_name, name, INIT, initialiser))

    def table(self, type_name, name, elements):
        declarator = "%s[%d]" % (name, len(elements))
        self.header.append("extern const %s %s;" % (type_name, declarator))
        self.source.extend(array("constexpr %s %s" % (type_name, declarator), elements))

    def storage(self, type_name, name, elements):
        # Only the source sees the texts the constants wrap.
        self.source.extend(array("const %s %s[] %s" % (type_name, name, INIT), elements))


def class_lines(model, model_class, output):
    name = model_class.name
    superclass = model_class.superclass
    own = model_class.own_attributes
    attribute_texts = "attribute-texts" in model.options
    inherited_constants = "inherited-attribute-constants" in model.options
    inherited = superclass.all_attributes() if superclass else []

    described = "%s extends %s" % (name, superclass.name) if superclass else "%s, a root class" % name
    for lines in (output.header, output.source):
        lines += ["// " + described, "namespace %s {" % name]
    if own:
        output.storage("std::string", "attributeNameStorage", [narrow(a.name) for a in own])
        if attribute_texts:
            output.storage("std::wstring", "attributeTextStorage", [wide(a.name) for a in own])
        for index, attribute in enumerate(own):
            output.constant("MIdentifierCRef", attribute.constant,
                            "MIdentifierCRef::nonOwning(attributeNameStorage[%d])" % index)
            if attribute_texts:
                output.constant("MStringCRef", attribute.constant + "Text",
                                "MStringCRef::nonOwning(attributeTextStorage[%d])" % index)
    if inherited_constants:
        for attribute in inherited:
            output.constant("MIdentifierCRef", attribute.constant,
                            "%s::%s" % (superclass.name, attribute.constant))
            if attribute_texts:
                output.constant("MStringCRef", attribute.constant + "Text",
                                "%s::%sText" % (superclass.name, attribute.constant))

    output.source.append("const std::string classNameStorage %s{%s};" % (INIT, narrow(name)))
    output.constant("MIdentifierCRef", "className", "MIdentifierCRef::nonOwning(classNameStorage)")
    output.constant("Reference", "type", "{modelKey, className, 0}")
    output.built_constant("Reference", "model", "{modelKey, MIdentifierCRef(), 0}")

    def name_entry(attribute):
        if inherited_constants or attribute.declaring_class is model_class:
            return attribute.constant
        return "%s::%s" % (attribute.declaring_class.name, attribute.constant)

    tables = ["className", "type", "model"]
    if inherited or own:
        output.table("MIdentifierCRef", "attributeNames", [name_entry(a) for a in inherited + own])
        tables.append("attributeNames")
    else:
        tables.append("{}")
    if own:
        for kind, texts in (("minimum", [a.minimum for a in own]),
                            ("maximum", [a.maximum for a in own])):
            output.storage("std::wstring", "%sTextStorage" % kind, [wide(text) for text in texts])
            output.table("MStringCRef", "%sTexts" % kind,
                         ["MStringCRef::nonOwning(%sTextStorage[%d])" % (kind, index)
                          for index in range(len(texts))])
        tables += ["minimumTexts", "maximumTexts"]
    else:
        tables += ["{}", "{}"]
    tables.append("&%s::vocabulary" % superclass.name if superclass else "nullptr")
    # Built from the constants' addresses alone, the class vocabulary is a compile-time
    # constant that every source may hold in its own right.
    output.header += ["inline constexpr ClassVocabulary vocabulary{", "    %s};" % ", ".join(tables)]
    for lines in (output.header, output.source):
        lines += ["} // namespace %s" % name, ""]


def registry_lines(model, list_name, registry_name, classes):
    lines = array("inline constexpr const ClassVocabulary *%s[]" % list_name,
                  ["&%s::vocabulary" % model_class.name for model_class in classes])
    lines.append("inline constexpr ModelVocabulary %s{%s, modelKey, %s};"
                 % (registry_name, narrow(model.name), list_name))
    return lines


def namespaced_text(model, preamble, body, gap_before_end):
    """The file's lines: the preamble, then the body inside the model's vocabulary namespace."""
    namespace = "vorlund::%sVocabulary" % model.name
    lines = preamble + ["namespace %s {" % namespace, ""] + body
    if gap_before_end:
        lines.append("")
    lines += ["} // namespace %s" % namespace, ""]
    return "\n".join(lines)


def header_text(model, table_name, includes, body):
    preamble = [
        "// The class vocabulary of %s, generated by tools/generate_vocabulary.py from" % model.name,
        "// %s: change the table, not this file." % table_name,
        "// The constants are defined once, in the source generated beside this header.",
        "#pragma once",
        "",
        '#include "vorlund/ValueConstants.h"',
    ]
    preamble += ['#include "%s"' % header for header in includes]
    preamble += [
        '#include "vorlund/metaobject/ClassVocabulary.h"',
        '#include "vorlund/metaobject/ModelVocabulary.h"',
        "",
    ]
    return namespaced_text(model, preamble, body, True)


def source_text(model, table_name, header, body):
    preamble = [
        "// The constants of the class vocabulary of %s, generated by" % model.name,
        "// tools/generate_vocabulary.py from %s:" % table_name,
        "// change the table, not this file.",
        '#include "%s"' % header,
        "",
        "#include <string>",
        "",
    ]
    return namespaced_text(model, preamble, body, False)


def source_path(header):
    return os.path.splitext(header)[0] + ".cpp"


def key_literal(key):
    return "static_cast<MUniqueId>(0x%xull)" % key if key > 9 else str(key)


def generate(model, table_name, header, full_set_header):
    """The generated files by path: HEADER and its source, and for a model with full-set-only
    classes FULL_SET_HEADER and its source."""
    common = [c for c in model.classes if not c.full_set_only]
    full_only = [c for c in model.classes if c.full_set_only]
    if bool(full_only) != bool(full_set_header):
        raise TableError("a full-set header goes with full-set-only classes, and only with them")

    output = Output()
    output.header += ["inline constexpr MUniqueId modelKey = %s;" % key_literal(model.key), ""]
    for model_class in common:
        class_lines(model, model_class, output)
    output.header += registry_lines(model, "classes", "modelVocabulary", common)
    outputs = {header: header_text(model, table_name, model.includes, output.header),
               source_path(header): source_text(model, table_name, header, output.source)}

    if full_only:
        output = Output()
        for model_class in full_only:
            class_lines(model, model_class, output)
        output.header += registry_lines(model, "fullSetClasses", "fullModelVocabulary",
                                        model.classes)
        outputs[full_set_header] = header_text(model, table_name, [header], output.header)
        outputs[source_path(full_set_header)] = source_text(model, table_name, full_set_header,
                                                            output.source)
    return outputs


def main(arguments):
    if len(arguments) not in (3, 4):
        sys.stderr.write(__doc__.split("\n\n")[1] + "\n")
        return 2
    table, output_root, header = arguments[:3]
    full_set_header = arguments[3] if len(arguments) == 4 else None
    repository = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    table_name = os.path.relpath(os.path.abspath(table), repository)
    try:
        with open(table, encoding="utf-8") as source:
            model = parse_table(source.read().splitlines())
        outputs = generate(model, table_name, header, full_set_header)
    except (OSError, TableError) as error:
        sys.stderr.write("%s: %s\n" % (table, error))
        return 1
    for path, text in outputs.items():
        target = os.path.join(output_root, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "w", encoding="utf-8") as output:
            output.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
