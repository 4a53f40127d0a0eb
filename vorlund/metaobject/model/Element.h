// An attribute that a class declares: name, type, default text and bound texts.
#pragma once

#include "vorlund/metaobject/model/BuiltInModelClass.h"

namespace vorlund::model {

class Element : public BuiltInModelClass<Element> {
public:
    // BuiltInModelClass reads the type, the model, the attribute names and the bound texts from
    // this vocabulary.
    static constexpr const ClassVocabulary &vocabulary =
        BuiltInModelVocabulary::Element::vocabulary;
    // One code per attribute index, in the order the switches below use: name, type, default text,
    // required, minimum, maximum, creation date.
    static constexpr int32_t types[] = {
        MValue::typeIdentifier, MValue::typeReference, MValue::typeString,  MValue::typeBoolean,
        MValue::typeString,     MValue::typeString,    MValue::typeDateTime};

    // The bound texts that stand for no bound.
    static inline const MStringCRef unboundedMinimum{L"min"};
    static inline const MStringCRef unboundedMaximum{L"max"};

    // Id 0 and an empty parent, for objects that are filled in later by assign or setAttribute.
    Element() : Element(Reference(), 0) {}
    Element(const Reference &parent, MUniqueId instanceId)
        : BuiltInModelClass(parent, Reference(vocabulary.type, instanceId)) {}
    Element(const Element &) = default;

    // An index outside 0 to 6 gives an empty MValue rather than an error.
    MValue getAttribute(int32_t index) const override {
        switch (index) {
        case 0:
            return MValue(name);
        case 1:
            return MValue(type);
        case 2:
            return MValue(defaultText);
        case 3:
            return MValue(required);
        case 4:
            return MValue(minimum);
        case 5:
            return MValue(maximum);
        case 6:
            return MValue(creationDate);
        default:
            return MValue();
        }
    }
    // Each index goes through the setter of its type code; an index outside 0 to 6 changes
    // nothing.
    void setAttribute(int32_t index, const MValue &value) override {
        switch (index) {
        case 0:
            setIdentifier(name, value);
            break;
        case 1:
            setReference(type, value);
            break;
        case 2:
            setString(defaultText, value);
            break;
        case 3:
            setBoolean(required, value);
            break;
        case 4:
            setString(minimum, value);
            break;
        case 5:
            setString(maximum, value);
            break;
        case 6:
            setDateTime(creationDate, value);
            break;
        default:
            break;
        }
    }
    void setName(const MIdentifierCRef &attributeName) { name = attributeName; }
    using BuiltInModelClass::assign;
    // Called by the base assign when the other object is an Element. Self-assignment is skipped;
    // otherwise the parent, the own Reference and all seven attributes are copied.
    virtual Element &assign(const Element &other) {
        if (&other != this) {
            assignReferences(other);
            name = other.name;
            type = other.type;
            defaultText = other.defaultText;
            required = other.required;
            minimum = other.minimum;
            maximum = other.maximum;
            creationDate = other.creationDate;
        }
        return *this;
    }

    MIdentifierCRef name;
    Reference type;
    MStringCRef defaultText;
    bool required = false;
    // The bounds start as the texts for no bound, so an element is unbounded until minimum or
    // maximum is set.
    MStringCRef minimum = unboundedMinimum;
    MStringCRef maximum = unboundedMaximum;
    // The creation date starts at zero in both parts until it is set.
    MDateTime creationDate{0, 0};
};

} // namespace vorlund::model
