#!/usr/bin/env python3
"""Writes the C++ meta-object classes of a model and the table its model builder walks.

Usage: generate_model_classes.py DEFINITION OUTPUT_ROOT
       generate_model_classes.py --list DEFINITION

A model is described by two tables. Its class vocabulary table (tools/generate_vocabulary.py)
holds the model's name and key, every class with its superclass and every attribute name with
its bound texts. Its definition table, read here, adds what only the classes and the builder
need. The vocabulary table is read with the vocabulary generator's own parser, so names, order
and bounds are written down once. With --list the generator prints the files it would write
(include paths under OUTPUT_ROOT, separated by ';') and writes nothing.

Definition format: one statement per line; '#' starts a comment; blank lines are ignored.

    vocabulary <file>            the vocabulary table, relative to this file (first statement)
    vocabularyFolder <path>      where the vocabulary's headers are included from
                                 (default vorlund/models)
    namespace <name>             the classes live in vorlund::<name>
    folder <path>                their headers and sources: <path>/<Class>.h and .cpp
    definition <name>            the builder's table: vorlund::models::<name>, written to
                                 vorlund/models/<Model>Definition.cpp
    author "<text>"              the model object's author, kept as written
    modificationDate <date>      the model object's dates, as local-time texts
    creationDate <date>
    option other-class-assign ignore|by-name
                                 what `assign` from an object of another class does: nothing,
                                 or the base copy by attribute names (the default)
    class <Name> <uid> maxOccurs <n> created <date> [<flag>...]
        A class, in the order the builder describes it; every class of the vocabulary appears
        once, after its superclass. Flags: abstract (the builder's description says so);
        reset (the class and its subclasses get `reset`, which puts every attribute back to
        its default); no-parent (the instance constructor takes only the instance id: the
        class's objects never stand under another object).
    <attribute> <Type> <default> <uid> <date> [field <name>] [setter]
        Indented under its class: each own attribute of the vocabulary, in the same order.
        Type is one of Boolean Short Integer Long Float Double String Identifier Bytes
        Reference DateTime UniqueId. Default: a number, true or false; "" (the empty text,
        identifier or bytes); any other text of a String; none (the none Reference); zero
        (the zero date-time). The C++ field takes the attribute's name unless `field` gives
        another; `setter` adds set<Field>(value). A field, its setter and its default text
        constant must not take a name the generated code or its bases use (a C++ keyword, a
        member of the meta-object classes, a type, another field's name): such a definition is
        refused and needs a `field`. Generated bodies reach fields through `this->`, so a
        parameter (`index`, `value`, `other`) never hides a field of the same name.
    partOf <ContainingClass> <uid> <date>
        Indented under its class: a containment rule, in the order the builder puts them.

A model that no builder writes into a store (the built-in model) leaves out definition,
author and both dates, and then every uid, maxOccurs, date and partOf: its class lines read
`class <Name> [<flag>...]` and its attribute lines
`<attribute> <Type> <default> [field <name>] [setter]`.

Uids are 16 hexadecimal digits; dates read "2009-02-19T12:00:00.000".
"""

import os
import re
import shlex
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import generate_vocabulary as vocabulary_tables  # noqa: E402

UID = re.compile(r"[0-9a-f]{16}\Z")
DATE = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.000\Z")
NUMBER = re.compile(r"-?\d+(\.\d+)?\Z")


class DefinitionError(Exception):
    pass


# type name: (C++ field type, setter, value expression with {} for the field)
TYPES = {
    "Boolean": ("bool", "setBoolean", "MValue({})"),
    "Short": ("int16_t", "setShort", "MValue({})"),
    "Integer": ("int32_t", "setInteger", "MValue({})"),
    "Long": ("int64_t", "setLong", "MValue({})"),
    "Float": ("float", "setFloat", "MValue({})"),
    "Double": ("double", "setDouble", "MValue({})"),
    "String": ("MStringCRef", "setString", "MValue({})"),
    "Identifier": ("MIdentifierCRef", "setIdentifier", "MValue({})"),
    "Bytes": ("MBytesCRef", "setBytes", "MValue({})"),
    "Reference": ("Reference", "setReference", "MValue({})"),
    "DateTime": ("MDateTime", "setDateTime", "MValue({})"),
    "UniqueId": ("MUniqueId", "setUniqueId", "MValue::fromUniqueId({})"),
}
SHARED_DEFAULTS = {
    ("String", ""): "constants::emptyString",
    ("Identifier", ""): "constants::emptyIdentifier",
    ("Bytes", ""): "constants::emptyBytes",
    ("Reference", "none"): "constants::noneReference",
    ("DateTime", "zero"): "constants::defaultDateTime",
}
IDENTIFIER = re.compile(r"[A-Za-z][A-Za-z0-9_]*\Z")
# Names that a field, setter or default constant of a generated class must not take: C++
# keywords, the members of the meta-object classes and of the generated code, and the types
# and namespaces its bodies name. Names starting with '_' are refused by IDENTIFIER (the base
# classes' own fields use them).
RESERVED = frozenset("""
    alignas alignof and and_eq asm auto bitand bitor bool break case catch char char8_t char16_t
    char32_t class compl concept const consteval constexpr constinit const_cast continue
    co_await co_return co_yield decltype default delete do double dynamic_cast else enum
    explicit export extern false float for friend goto if inline int long mutable namespace new
    noexcept not not_eq nullptr operator or or_eq private protected public register
    reinterpret_cast requires return short signed sizeof static static_assert static_cast
    struct switch template this thread_local throw true try typedef typeid typename union
    unsigned using virtual void volatile wchar_t while xor xor_eq
    clone getType getModel getAttributeCount getAttributeNames indexOfAttribute getAttribute
    setAttribute getAttributeType getAttributeMin getAttributeMax assign equals setInstanceId
    getInstanceId duplicate getPartOf setPartOf getReference cloneOf asSameClass findAttribute
    typeCode boundText setBoolean setShort setInteger setLong setUniqueId setFloat setDouble
    setDateTime setString setIdentifier setBytes setReference
    vocabulary attributeTypes assignsOtherClassesByName copyFields reset self attributeCount
    MetaObject MetaObjectImpl GeneratedMetaObject ClassVocabulary MValue MStringCRef
    MIdentifierCRef MBytesCRef MDateTime MUniqueId MSimpleSharedPointer Reference
    int16_t int32_t int64_t std vorlund constants
""".split())
CLASS_FLAGS = ("abstract", "reset", "no-parent")


def default_initializer(type_name, text, field):
    shared = SHARED_DEFAULTS.get((type_name, text))
    if shared:
        return shared
    if type_name == "String":
        # Every object shares the one text of the class constant.
        return field + "Default"
    if type_name == "Boolean" and text in ("true", "false"):
        return text
    if NUMBER.match(text):
        if type_name == "Float":
            return (text if "." in text else text + ".0") + "f"
        if type_name == "Double":
            return text if "." in text else text + ".0"
        if "." not in text and type_name in ("Short", "Integer", "Long", "UniqueId"):
            return text
    raise DefinitionError("%s is no default of a %s attribute" % (text or '""', type_name))


class AttributeDefinition:
    def __init__(self, words, built):
        self.field = None
        self.setter = words[-1] == "setter"
        if self.setter:
            words = words[:-1]
        if len(words) >= 2 and words[-2] == "field":
            self.field = check_identifier(words[-1])
            words = words[:-2]
        if len(words) != (5 if built else 3):
            raise DefinitionError("expected '<attribute> <Type> <default>%s"
                                  " [field <name>] [setter]'" % (" <uid> <date>" if built else ""))
        self.name, self.type, self.default = words[:3]
        self.field = self.field or self.name
        if self.type not in TYPES:
            raise DefinitionError("unknown type " + self.type)
        self.initializer = default_initializer(self.type, self.default, self.field)
        self.has_own_text = self.type == "String" and self.default != ""
        if built:
            self.uid = check_uid(words[3])
            self.date = check_date(words[4])


class ContainmentDefinition:
    def __init__(self, words):
        if len(words) != 4:
            raise DefinitionError("expected 'partOf <ContainingClass> <uid> <date>'")
        _, self.container, self.uid, self.date = words
        check_uid(self.uid)
        check_date(self.date)


class ClassDefinition:
    def __init__(self, words, built):
        self.name = words[1] if len(words) > 1 else None
        flags = words[2:]
        if built:
            if len(words) < 7 or words[3] != "maxOccurs" or words[5] != "created":
                raise DefinitionError(
                    "expected 'class <Name> <uid> maxOccurs <n> created <date> [<flag>...]'")
            self.uid = check_uid(words[2])
            try:
                self.max_occurs = int(words[4])
            except ValueError:
                raise DefinitionError("bad maxOccurs " + words[4]) from None
            self.date = check_date(words[6])
            flags = words[7:]
        elif not self.name:
            raise DefinitionError("expected 'class <Name> [<flag>...]'")
        unknown = [flag for flag in flags if flag not in CLASS_FLAGS]
        if unknown:
            raise DefinitionError("unknown class flag " + unknown[0])
        self.abstract = "abstract" in flags
        self.declares_reset = "reset" in flags
        self.without_parent = "no-parent" in flags
        self.attributes = []
        self.containers = []
        self.vocabulary = None  # the vocabulary generator's ModelClass


class Definition:
    def __init__(self):
        self.settings = {"vocabularyFolder": "vorlund/models"}
        self.options = {"other-class-assign": "by-name"}
        self.classes = []
        self.model = None  # the vocabulary generator's Model

    @property
    def built(self):
        """A builder writes the model into a store: its table carries uids and dates."""
        return "definition" in self.settings


def check_uid(text):
    if not UID.match(text):
        raise DefinitionError("a uid is 16 lower-case hexadecimal digits: " + text)
    return text


def check_date(text):
    if not DATE.match(text):
        raise DefinitionError("a date reads 2009-02-19T12:00:00.000: " + text)
    return text


def check_identifier(text):
    if not IDENTIFIER.match(text):
        raise DefinitionError("not a usable field name: " + text)
    return text


SETTINGS = ("vocabulary", "vocabularyFolder", "namespace", "folder")
BUILDER_SETTINGS = ("definition", "author", "modificationDate", "creationDate")


def parse_definition(path):
    definition = Definition()
    current = None
    with open(path, encoding="utf-8") as source:
        lines = source.read().splitlines()
    for number, raw in enumerate(lines, start=1):
        try:
            words = shlex.split(raw, comments=True)
        except ValueError as error:
            raise DefinitionError("line %d: %s" % (number, error)) from None
        if not words:
            continue
        try:
            if raw[0].isspace():
                if current is None:
                    raise DefinitionError("an attribute or rule must stand under a class")
                if words[0] == "partOf":
                    if not definition.built:
                        raise DefinitionError("only a model with a builder has containment rules")
                    current.containers.append(ContainmentDefinition(words))
                else:
                    current.attributes.append(AttributeDefinition(words, definition.built))
                continue
            current = None
            if words[0] in SETTINGS + BUILDER_SETTINGS and len(words) == 2:
                if definition.classes:
                    raise DefinitionError("settings stand above the classes")
                definition.settings[words[0]] = words[1]
            elif words[0] == "option" and len(words) == 3 and words[1] == "other-class-assign" \
                    and words[2] in ("ignore", "by-name"):
                definition.options[words[1]] = words[2]
            elif words[0] == "class":
                current = ClassDefinition(words, definition.built)
                definition.classes.append(current)
            else:
                raise DefinitionError("unknown statement: " + raw.strip())
        except DefinitionError as error:
            raise DefinitionError("line %d: %s" % (number, error)) from None
    missing = [name for name in SETTINGS if name not in definition.settings]
    given = [name for name in BUILDER_SETTINGS if name in definition.settings]
    if given:
        missing += [name for name in BUILDER_SETTINGS if name not in given]
    if missing:
        raise DefinitionError("missing " + ", ".join(missing))
    if definition.built:
        for name in ("modificationDate", "creationDate"):
            check_date(definition.settings[name])
    vocabulary_path = os.path.join(os.path.dirname(path), definition.settings["vocabulary"])
    with open(vocabulary_path, encoding="utf-8") as source:
        definition.model = vocabulary_tables.parse_table(source.read().splitlines())
    definition.vocabulary_path = vocabulary_path
    match_vocabulary(definition)
    return definition


def match_vocabulary(definition):
    """Every class and attribute of the definition is the vocabulary's, in the same order."""
    by_name = {model_class.name: model_class for model_class in definition.model.classes}
    defined = {}
    for model_class in definition.classes:
        vocabulary = by_name.get(model_class.name)
        if vocabulary is None:
            raise DefinitionError("%s is not in the vocabulary" % model_class.name)
        if model_class.name in defined:
            raise DefinitionError("%s is defined twice" % model_class.name)
        if vocabulary.superclass and vocabulary.superclass.name not in defined:
            raise DefinitionError("%s must follow its superclass %s"
                                  % (model_class.name, vocabulary.superclass.name))
        names = [attribute.name for attribute in vocabulary.own_attributes]
        if [attribute.name for attribute in model_class.attributes] != names:
            raise DefinitionError("the attributes of %s must be the vocabulary's: %s"
                                  % (model_class.name, " ".join(names) or "none"))
        model_class.vocabulary = vocabulary
        defined[model_class.name] = model_class
    left_out = set(by_name) - set(defined)
    if left_out:
        raise DefinitionError("no definition of " + ", ".join(sorted(left_out)))
    for model_class in definition.classes:
        for rule in model_class.containers:
            if rule.container not in defined:
                raise DefinitionError("%s may stand under the unknown class %s"
                                      % (model_class.name, rule.container))
            rule.container_uid = defined[rule.container].uid
        model_class.superclass = (defined[model_class.vocabulary.superclass.name]
                                  if model_class.vocabulary.superclass else None)
        inherited = model_class.superclass.all_attributes() if model_class.superclass else []
        model_class.all_attributes = (lambda inherited=inherited, own=model_class.attributes:
                                      inherited + own)
        check_generated_names(model_class, set(defined))


def generated_names(attribute):
    """The names that an attribute's field adds to its class."""
    names = [attribute.field]
    if attribute.setter:
        names.append("set" + attribute.field[0].upper() + attribute.field[1:])
    if attribute.has_own_text:
        names.append(attribute.field + "Default")
    return names


def check_generated_names(model_class, class_names):
    """No name a field adds may be taken already in the class, inherited levels included."""
    taken = set()
    for attribute in model_class.all_attributes():
        for name in generated_names(attribute):
            if name in RESERVED or name in class_names or name in taken:
                raise DefinitionError(
                    "%s: the attribute %s would name %s, which the generated code already uses;"
                    " give it another name with 'field <name>'"
                    % (model_class.name, attribute.name, name))
            taken.add(name)


def vocabulary_header(model_class, definition):
    kind = "FullVocabulary" if model_class.vocabulary.full_set_only else "Vocabulary"
    return "%s/%s%s.h" % (definition.settings["vocabularyFolder"], definition.model.name, kind)


def resets(model_class):
    """The class or one of its superclasses declares `reset`."""
    return model_class.declares_reset or bool(model_class.superclass
                                              and resets(model_class.superclass))


def generated_note(definition, table_name):
    return ["// generated by tools/generate_model_classes.py from %s" % table_name,
            "// and %s: change the tables, not this file."
            % os.path.basename(definition.vocabulary_path)]


def class_header(definition, model_class, table_name):
    name = model_class.name
    folder = definition.settings["folder"]
    superclass = model_class.superclass
    base = superclass.name if superclass else "MetaObjectImpl"
    own = model_class.attributes
    every = model_class.all_attributes()
    answers_by_index = bool(own) or superclass is None
    by_name = "true" if definition.options["other-class-assign"] == "by-name" else "false"
    lines = ["// %s, a class of the %s," % (name, definition.model.name)]
    lines += generated_note(definition, table_name)
    lines += ["#pragma once", ""]
    if superclass:
        lines.append('#include "%s/%s.h"' % (folder, superclass.name))
    lines += ['#include "vorlund/MValue.h"',
              '#include "vorlund/ValueConstants.h"',
              '#include "vorlund/metaobject/GeneratedMetaObject.h"',
              '#include "%s"' % vocabulary_header(model_class, definition),
              "",
              "#include <array>",
              "#include <cstdint>",
              "",
              "namespace vorlund::%s {" % definition.settings["namespace"],
              ""]
    template = "GeneratedMetaObject<%s, %s>" % (name, base)
    lines += ["class %s : public %s {" % (name, template),
              "public:",
              "    static constexpr const ClassVocabulary &vocabulary ="
              "\n        %sVocabulary::%s::vocabulary;" % (definition.model.name, name),
              "    static constexpr std::array<int32_t, %d> attributeTypes{" % len(every)]
    lines += ["        MValue::type%s, // %d %s" % (a.type, index, a.name)
              for index, a in enumerate(every)]
    lines += ["    };",
              "    static constexpr bool assignsOtherClassesByName = %s;" % by_name,
              "",
              "    // The prototype: no parent, the class Reference, every attribute at its default.",
              "    %s();" % name,
              ("    explicit %s(MUniqueId instanceId);" % name if model_class.without_parent
               else "    %s(const Reference &parent, MUniqueId instanceId);" % name),
              "    %s(const %s &) = default;" % (name, name)]
    text_defaults = [a for a in own if a.has_own_text]
    if text_defaults:
        lines += ["", "    // The texts that String attributes start with."]
        lines += ["    static inline const MStringCRef %sDefault{%s};" % (a.field, wide(a.default))
                  for a in text_defaults]
    if answers_by_index:
        lines += ["",
                  "    MValue getAttribute(int32_t index) const override;",
                  "    void setAttribute(int32_t index, const MValue &value) override;"]
    if own:
        lines.append("")
        lines += ["    void set%s(const %s &value) { this->%s = value; }"
                  % (a.field[0].upper() + a.field[1:], TYPES[a.type][0], a.field)
                  for a in own if a.setter]
        if any(a.setter for a in own):
            lines.append("")
        lines += ["    %s %s = %s;" % (TYPES[a.type][0], a.field, a.initializer) for a in own]
    if resets(model_class):
        lines += ["",
                  "    // Puts every attribute back to its default.",
                  ("    void reset() override;" if superclass and resets(superclass)
                   else "    virtual void reset();")]
    lines += ["",
              "protected:",
              "    %s(const Reference &parent, const Reference &self)" % name,
              "        : GeneratedMetaObject(parent, self) {}",
              "    // The fields of every level down to this one, inherited ones first.",
              "    void copyFields(const %s &other);" % name,
              "",
              "private:",
              "    friend class %s;" % template,
              "};",
              "",
              "} // namespace vorlund::%s" % definition.settings["namespace"],
              ""]
    return "\n".join(lines)


def class_source(definition, model_class, table_name):
    name = model_class.name
    superclass = model_class.superclass
    own = model_class.attributes
    first = len(model_class.all_attributes()) - len(own)
    lines = ["// %s, a class of the %s," % (name, definition.model.name)]
    lines += generated_note(definition, table_name)
    lines += ['#include "%s/%s.h"' % (definition.settings["folder"], name),
              "",
              "namespace vorlund::%s {" % definition.settings["namespace"],
              "",
              "%s::%s() : %s(constants::noneReference, vocabulary.type) {}" % (name, name, name),
              "",
              "%s::%s(%sMUniqueId instanceId)"
              % (name, name, "" if model_class.without_parent else "const Reference &parent, "),
              "    : %s(%s, Reference(vocabulary.type, instanceId)) {}"
              % (name, "constants::noneReference" if model_class.without_parent else "parent"),
              ""]
    inherited_answer = "%s::getAttribute(index)" % superclass.name if superclass else "MValue()"
    inherited_set = "%s::setAttribute(index, value);" % superclass.name if superclass else ""
    if own:
        lines += ["MValue %s::getAttribute(int32_t index) const {" % name,
                  "    switch (index) {"]
        for offset, attribute in enumerate(own):
            lines += ["    case %d:" % (first + offset),
                      "        return %s;" % TYPES[attribute.type][2].format(
                          "this->" + attribute.field)]
        lines += ["    default:",
                  "        return %s;" % inherited_answer,
                  "    }",
                  "}",
                  "",
                  "void %s::setAttribute(int32_t index, const MValue &value) {" % name,
                  "    switch (index) {"]
        for offset, attribute in enumerate(own):
            lines += ["    case %d:" % (first + offset),
                      "        %s(this->%s, value);" % (TYPES[attribute.type][1], attribute.field),
                      "        break;"]
        lines += ["    default:"]
        if inherited_set:
            lines.append("        " + inherited_set)
        lines += ["        break;",
                  "    }",
                  "}",
                  ""]
    elif superclass is None:
        lines += ["MValue %s::getAttribute(int32_t) const { return MValue(); }" % name,
                  "",
                  "void %s::setAttribute(int32_t, const MValue &) {}" % name,
                  ""]
    parameter = "other" if own or superclass else ""
    lines.append("void %s::copyFields(const %s &%s) {" % (name, name, parameter))
    if superclass:
        lines.append("    %s::copyFields(other);" % superclass.name)
    lines += ["    this->%s = other.%s;" % (a.field, a.field) for a in own]
    lines.append("}")
    if resets(model_class):
        lines += ["", "void %s::reset() {" % name]
        lines += ["    this->%s = %s;" % (a.field, a.initializer)
                  for a in model_class.all_attributes()]
        lines.append("}")
    lines += ["", "} // namespace vorlund::%s" % definition.settings["namespace"], ""]
    return "\n".join(lines)


def uid_literal(uid):
    return "static_cast<MUniqueId>(0x%sull)" % uid


def wide(text):
    return 'L"%s"' % text.replace("\\", "\\\\").replace('"', '\\"')


def definition_source(definition, table_name):
    namespace = definition.settings["namespace"]
    lines = ["// The %s definition that the model builder walks," % definition.model.name]
    lines += generated_note(definition, table_name)
    lines += ['#include "vorlund/models/MetaModelDefinition.h"', ""]
    lines += ['#include "%s/%s.h"' % (definition.settings["folder"], c.name)
              for c in definition.classes]
    lines += ["", "namespace vorlund::models {", "", "namespace {", ""]
    for model_class in definition.classes:
        if model_class.attributes:
            lines.append("const AttributeDefinition %sAttributes[] = {" % model_class.name)
            lines += ["    {%s, %s}," % (uid_literal(a.uid), wide(a.date))
                      for a in model_class.attributes]
            lines.append("};")
        if model_class.containers:
            lines.append("const ContainmentDefinition %sContainers[] = {" % model_class.name)
            lines += ["    {%s, %s, %s}," % (uid_literal(rule.uid),
                                             wide("@1:MetaObject#" + rule.container_uid),
                                             wide(rule.date))
                      for rule in model_class.containers]
            lines.append("};")
    # Named after the model: the definitions of several models share a unity-build unit.
    classes = "%sClasses" % (definition.model.name[0].lower() + definition.model.name[1:])
    lines += ["", "const ClassDefinition %s[] = {" % classes]
    for model_class in definition.classes:
        qualified = "%s::%s" % (namespace, model_class.name)
        lines += ["    {%s::vocabulary," % qualified,
                  "     %s," % uid_literal(model_class.uid),
                  "     %d," % model_class.max_occurs,
                  "     %s," % ("true" if model_class.abstract else "false"),
                  "     %s," % wide(model_class.date),
                  "     &makePrototype<%s>," % qualified,
                  "     %s," % ("%sAttributes" % model_class.name
                                if model_class.attributes else "{}"),
                  "     %s}," % ("%sContainers" % model_class.name
                                 if model_class.containers else "{}")]
    lines += ["};",
              "",
              "} // namespace",
              "",
              "const MetaModelDefinition %s{" % definition.settings["definition"],
              "    %s," % wide(definition.model.name),
              "    %s," % uid_literal("%016x" % definition.model.key),
              "    %s," % wide(definition.settings["author"]),
              "    %s," % wide(definition.settings["modificationDate"]),
              "    %s," % wide(definition.settings["creationDate"]),
              "    %s," % classes,
              "};",
              "",
              "} // namespace vorlund::models",
              ""]
    return "\n".join(lines)


def outputs(definition, table_name):
    folder = definition.settings["folder"]
    files = {}
    for model_class in definition.classes:
        files["%s/%s.h" % (folder, model_class.name)] = class_header(
            definition, model_class, table_name)
        files["%s/%s.cpp" % (folder, model_class.name)] = class_source(
            definition, model_class, table_name)
    if definition.built:
        files["vorlund/models/%sDefinition.cpp" % definition.model.name] = definition_source(
            definition, table_name)
    return files


def main(arguments):
    listing = arguments[:1] == ["--list"]
    if listing:
        arguments = arguments[1:]
    if len(arguments) != (1 if listing else 2):
        sys.stderr.write(__doc__.split("\n\n")[1] + "\n")
        return 2
    table = arguments[0]
    repository = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    table_name = os.path.relpath(os.path.abspath(table), repository)
    try:
        definition = parse_definition(table)
        files = outputs(definition, table_name)
    except (OSError, DefinitionError, vocabulary_tables.TableError) as error:
        sys.stderr.write("%s: %s\n" % (table, error))
        return 1
    if listing:
        sys.stdout.write(";".join(sorted(files)))
        return 0
    for path, text in files.items():
        target = os.path.join(arguments[1], path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        # Unchanged files keep their time stamps, so a table edit rebuilds only what it touched.
        try:
            with open(target, encoding="utf-8") as existing:
                if existing.read() == text:
                    continue
        except OSError:
            pass
        with open(target, "w", encoding="utf-8") as output:
            output.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
