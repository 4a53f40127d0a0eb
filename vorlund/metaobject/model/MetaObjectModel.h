// A model: its name, author and dates. Its instance id is the model key.
#pragma once

#include "vorlund/metaobject/model/BuiltInModelClass.h"

namespace vorlund::model {

class MetaObjectModel : public BuiltInModelClass<MetaObjectModel> {
public:
    static constexpr const ClassVocabulary &vocabulary =
        BuiltInModelVocabulary::MetaObjectModel::vocabulary;
    // Type codes by attribute index, in the same order as the switches below: indexes 0 to 3 are
    // strings, 4 and 5 date-times. A new attribute needs an entry here and a case in each switch.
    static constexpr int32_t types[] = {MValue::typeString,   MValue::typeString,
                                        MValue::typeString,   MValue::typeString,
                                        MValue::typeDateTime, MValue::typeDateTime};

    MetaObjectModel() : MetaObjectModel(0) {}
    // A model object has no parent. Its own Reference is built from the vocabulary's type and the
    // given id, which the builder sets to the definition's uid.
    explicit MetaObjectModel(MUniqueId instanceId)
        : BuiltInModelClass(Reference(), Reference(vocabulary.type, instanceId)) {}
    MetaObjectModel(const MetaObjectModel &) = default;

    // An index outside 0 to 5 yields an empty MValue rather than throwing.
    MValue getAttribute(int32_t index) const override {
        switch (index) {
        case 0:
            return MValue(name);
        case 1:
            return MValue(author);
        case 2:
            return MValue(institution);
        case 3:
            return MValue(description);
        case 4:
            return MValue(modificationDate);
        case 5:
            return MValue(creationDate);
        default:
            return MValue();
        }
    }
    // Indexes outside 0 to 5 are ignored, so a value for an unknown attribute changes nothing.
    void setAttribute(int32_t index, const MValue &value) override {
        switch (index) {
        case 0:
            setString(name, value);
            break;
        case 1:
            setString(author, value);
            break;
        case 2:
            setString(institution, value);
            break;
        case 3:
            setString(description, value);
            break;
        case 4:
            setDateTime(modificationDate, value);
            break;
        case 5:
            setDateTime(creationDate, value);
            break;
        default:
            break;
        }
    }
    using BuiltInModelClass::assign;
    virtual MetaObjectModel &assign(const MetaObjectModel &other) {
        // The copy is skipped when an object is assigned to itself. Otherwise the references are
        // copied first, then all six attribute fields.
        if (&other != this) {
            assignReferences(other);
            name = other.name;
            author = other.author;
            institution = other.institution;
            description = other.description;
            modificationDate = other.modificationDate;
            creationDate = other.creationDate;
        }
        return *this;
    }

    MStringCRef name;
    MStringCRef author;
    MStringCRef institution;
    MStringCRef description;
    // Both dates start at {0, 0} until set through setAttribute or assign.
    MDateTime modificationDate{0, 0};
    MDateTime creationDate{0, 0};
};

} // namespace vorlund::model
