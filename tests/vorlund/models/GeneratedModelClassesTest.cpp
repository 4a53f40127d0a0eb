// Every generated class of the drawing and sensor models holds every one of its attributes: a
// value other than the default reads back, survives a clone and makes the object differ from
// its prototype. Catches a field that a name of the generated code hides.
#include "vorlund/MValue.h"
#include "vorlund/models/MetaModelDefinition.h"

#include <gtest/gtest.h>

#include <string>

using namespace vorlund;
using namespace vorlund::models;

namespace {

// A value of the attribute's type that differs from the given one.
MValue otherValue(int32_t type, const MValue &value) {
    // Each branch moves the value one step away within its own type so the assertion below can
    // tell it from the default. A boolean is negated, numbers are raised, and texts get a suffix.
    switch (type) {
    case MValue::typeBoolean:
        return MValue(!value.getBoolean());
    case MValue::typeShort:
        // The sum is computed in int and then cast back, so 32767 wraps to -32768 and still
        // differs from the default.
        return MValue(static_cast<int16_t>(value.getShort() + 1));
    case MValue::typeInteger:
        return MValue(value.getInteger() + 1);
    case MValue::typeLong:
        return MValue(value.getLong() + 1);
    case MValue::typeUniqueId:
        return MValue::fromUniqueId(value.getUniqueId() + 1);
    case MValue::typeFloat:
        return MValue(value.getFloat() + 1.5f);
    case MValue::typeDouble:
        return MValue(value.getDouble() + 1.5);
    case MValue::typeDateTime:
        return MValue(MDateTime{value.getDateTime().seconds + 1, 7});
    case MValue::typeString:
        return MValue(MStringCRef(value.toString().text() + L" changed"));
    case MValue::typeIdentifier:
        return MValue(MIdentifierCRef(value.getIdentifier().text() + "Changed"));
    case MValue::typeBytes:
        // This is a fixed value whatever the default is. If a default ever held exactly these two
        // bytes, the assertion on the changed value would fail for that attribute.
        return MValue(MBytesCRef("\x01\x02", 2));
    case MValue::typeReference:
        return MValue(
            Reference(0x5151, MIdentifierCRef("Other"), value.getReference().instanceId + 1));
    default:
        // An attribute type with no branch fails the test and returns the default unchanged, so
        // the assertion below then stops the test.
        ADD_FAILURE() << "no other value for type " << type;
        return value;
    }
}

struct ModelCase {
    const char *name;
    const MetaModelDefinition &definition;
};

// Every class of both generated models is walked; a further model needs a row here.
const ModelCase models[] = {
    {"GLDrawModel", glDrawModelDefinition},
    {"SensorModel", sensorModelDefinition},
};

TEST(GeneratedModelClassesTest, EveryAttributeReadsBackSurvivesCloneAndCountsForEquals) {
    for (const ModelCase &model : models) {
        for (const ClassDefinition &modelClass : model.definition.classes) {
            // A fresh prototype for each class is kept unmodified as the baseline for the equality
            // checks and the untouched-attribute checks.
            const MSimpleSharedPointer<MetaObject> prototype = modelClass.makePrototype();
            for (int32_t index = 0; index < prototype->getAttributeCount(); ++index) {
                const std::string where = std::string(model.name) + " " +
                                          prototype->getType().type.text() + "." +
                                          prototype->getAttributeNames()[index].text();
                const MValue defaultValue = prototype->getAttribute(index);
                const MValue changed = otherValue(prototype->getAttributeType(index), defaultValue);
                // ASSERT ends the whole test, not only this attribute, since the later checks mean
                // nothing without a differing value.
                ASSERT_FALSE(changed == defaultValue) << where;

                // Changing a clone keeps the prototype at its defaults for the comparisons below.
                const MSimpleSharedPointer<MetaObject> object = prototype->clone();
                object->setAttribute(index, changed);
                EXPECT_TRUE(object->getAttribute(index) == changed) << where;
                // A second clone, taken after the change, must carry the changed value as well.
                EXPECT_TRUE(object->clone()->getAttribute(index) == changed) << where;
                // Checked in both directions, so equals must compare this attribute whichever
                // object it is called on.
                EXPECT_FALSE(object->equals(*prototype)) << where;
                EXPECT_FALSE(prototype->equals(*object)) << where;
                // Every other attribute is untouched.
                for (int32_t other = 0; other < prototype->getAttributeCount(); ++other) {
                    if (other != index) {
                        EXPECT_TRUE(object->getAttribute(other) == prototype->getAttribute(other))
                            << where << " changed attribute " << other;
                    }
                }
            }
        }
    }
}

} // namespace
