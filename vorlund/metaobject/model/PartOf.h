// A class's permission to stand under objects of another class (and of its subclasses).
#pragma once

#include "vorlund/metaobject/model/BuiltInModelClass.h"

namespace vorlund::model {

class PartOf : public BuiltInModelClass<PartOf> {
public:
    static constexpr const ClassVocabulary &vocabulary = BuiltInModelVocabulary::PartOf::vocabulary;
    // Type codes by attribute index, matching the switches below: 0 is the containing type as a
    // Reference, 1 is maxOccurs as an integer, 2 is the creation date.
    static constexpr int32_t types[] = {MValue::typeReference, MValue::typeInteger,
                                        MValue::typeDateTime};

    PartOf() : PartOf(Reference(), 0) {}
    // The builder passes the description of the class the rule belongs to as parent, and the
    // rule's uid as instance id.
    PartOf(const Reference &parent, MUniqueId instanceId)
        : BuiltInModelClass(parent, Reference(vocabulary.type, instanceId)) {}
    PartOf(const PartOf &) = default;

    MValue getAttribute(int32_t index) const override {
        switch (index) {
        case 0:
            return MValue(type);
        case 1:
            return MValue(maxOccurs);
        case 2:
            return MValue(creationDate);
        default:
            return MValue();
        }
    }
    // Only indexes 0 to 2 are written; any other index leaves the object unchanged.
    void setAttribute(int32_t index, const MValue &value) override {
        switch (index) {
        case 0:
            setReference(type, value);
            break;
        case 1:
            setInteger(maxOccurs, value);
            break;
        case 2:
            setDateTime(creationDate, value);
            break;
        default:
            break;
        }
    }
    using BuiltInModelClass::assign;
    virtual PartOf &assign(const PartOf &other) {
        // Assigning an object to itself leaves it as it is.
        if (&other != this) {
            assignReferences(other);
            type = other.type;
            maxOccurs = other.maxOccurs;
            creationDate = other.creationDate;
        }
        return *this;
    }

    Reference type;
    // The builder sets only type and creation date, so a rule it writes keeps this -1.
    int32_t maxOccurs = -1;
    MDateTime creationDate{0, 0};
};

} // namespace vorlund::model
