// A class of a model: its name, whether it may stand at the top level (maxOccurs not 0), and
// its place in the class tree (its parent is its superclass's description, or the model).
#pragma once

#include "vorlund/metaobject/model/BuiltInModelClass.h"

namespace vorlund::model {

class MetaObject : public BuiltInModelClass<MetaObject> {
public:
    static constexpr const ClassVocabulary &vocabulary =
        BuiltInModelVocabulary::MetaObject::vocabulary;
    // Index order is name, maxOccurs, abstract, then creation date, and both switches below follow
    // it.
    static constexpr int32_t types[] = {MValue::typeIdentifier, MValue::typeInteger,
                                        MValue::typeBoolean, MValue::typeDateTime};

    MetaObject() : MetaObject(Reference(), 0) {}
    // The own Reference pairs the vocabulary's type with the given instance id.
    MetaObject(const Reference &parent, MUniqueId instanceId)
        : BuiltInModelClass(parent, Reference(vocabulary.type, instanceId)) {}
    MetaObject(const MetaObject &) = default;

    // An index outside 0 to 3 gives an empty MValue.
    MValue getAttribute(int32_t index) const override {
        switch (index) {
        case 0:
            return MValue(name);
        case 1:
            return MValue(maxOccurs);
        case 2:
            return MValue(abstract);
        case 3:
            return MValue(creationDate);
        default:
            return MValue();
        }
    }
    // Each index goes through the setter of its type code; other indexes are ignored.
    void setAttribute(int32_t index, const MValue &value) override {
        switch (index) {
        case 0:
            setIdentifier(name, value);
            break;
        case 1:
            setInteger(maxOccurs, value);
            break;
        case 2:
            setBoolean(abstract, value);
            break;
        case 3:
            setDateTime(creationDate, value);
            break;
        default:
            break;
        }
    }
    void setName(const MIdentifierCRef &className) { name = className; }
    // Puts every attribute back to its default.
    virtual void reset() {
        name = MIdentifierCRef();
        maxOccurs = -1;
        abstract = false;
        creationDate = MDateTime{0, 0};
    }
    using BuiltInModelClass::assign;
    // Reached from the base assign when the other object is of this class. Self-assignment is
    // skipped; otherwise the references and all four attributes are copied.
    virtual MetaObject &assign(const MetaObject &other) {
        if (&other != this) {
            assignReferences(other);
            name = other.name;
            maxOccurs = other.maxOccurs;
            abstract = other.abstract;
            creationDate = other.creationDate;
        }
        return *this;
    }

    MIdentifierCRef name;
    // Starts at -1, which is not 0, so a new class may stand at the top level.
    int32_t maxOccurs = -1;
    bool abstract = false;
    MDateTime creationDate{0, 0};
};

} // namespace vorlund::model
