/*
 * Checks the sensor model's two vocabularies against fixed counts and shapes. The full set and the
 * common set report one model key and hold the very same class objects, the common set lacking
 * only OrientationInput. Reading and input classes are checked against the Sensor3D and
 * SensorInput superclasses, whose name and bound constants they reuse by payload rather than copy.
 * Location stands alone with equal but separate texts, and type constants are compared with
 * references built from the model key and class name.
 */
#include "vorlund/models/SensorModelVocabulary.h"
#include "vorlund/models/SensorModelFullVocabulary.h"

#include "tests/support/ModelVocabularyChecks.h"

#include <gtest/gtest.h>

using namespace vorlund;
namespace sensor = vorlund::SensorModelVocabulary;

namespace {

// The key both vocabularies must report; TypeAndModelConstants also builds the expected Sensor3D
// type reference from it.
constexpr MUniqueId sensorModelKey = static_cast<MUniqueId>(0x98d1ab2ea797ba4dull);

// Counts classes whose minimumTexts table is non-empty. The bool from !empty() adds as 0 or 1, so
// a class counts once however long its table is.
size_t tablesWithBounds(const ModelVocabulary &model) {
    size_t tables = 0;
    for (const ClassVocabulary *vocabulary : model.classes) {
        tables += !vocabulary->minimumTexts.empty();
    }
    return tables;
}

TEST(SensorModelVocabularyTest, FullAndCommonSets) {
    struct Case {
        const ModelVocabulary &model;
        size_t classes, attributeNameConstants, tablesWithBounds;
    } cases[] = {{sensor::fullModelVocabulary, 11, 21, 7}, {sensor::modelVocabulary, 10, 20, 6}};
    for (const Case &c : cases) {
        // The class counts 11 and 10 differ, so tracing on them tells the two cases apart in a
        // failure message.
        SCOPED_TRACE(c.classes);
        EXPECT_EQ(c.model.modelKey, sensorModelKey);
        EXPECT_EQ(c.model.classes.size(), c.classes);
        EXPECT_EQ(vocabularyChecks::declaredAttributeNames(c.model).size(),
                  c.attributeNameConstants);
        EXPECT_EQ(tablesWithBounds(c.model), c.tablesWithBounds);
        vocabularyChecks::expectWellFormed(c.model);
    }
    // Only the full set goes through the thread check; the common set's classes are the same
    // objects, as the next test shows.
    vocabularyChecks::expectSharedAcrossThreadsWithoutCounting(sensor::fullModelVocabulary);
}

// The common set is the full set without OrientationInput, over the very same constants.
TEST(SensorModelVocabularyTest, CommonSetLeavesOutOnlyOrientationInput) {
    EXPECT_EQ(sensor::modelVocabulary.findClass("OrientationInput"), nullptr);
    EXPECT_EQ(sensor::fullModelVocabulary.findClass("OrientationInput"),
              &sensor::OrientationInput::vocabulary);
    // Each remaining full-set class is looked up by name in the common set and compared by
    // address, so an equal copy would fail where the shared object passes.
    for (const ClassVocabulary *vocabulary : sensor::fullModelVocabulary.classes) {
        if (vocabulary != &sensor::OrientationInput::vocabulary) {
            EXPECT_EQ(sensor::modelVocabulary.findClass(vocabulary->className.view()), vocabulary);
        }
    }
}

TEST(SensorModelVocabularyTest, ReadingsShareSensor3DNames) {
    struct Case {
        const ClassVocabulary &vocabulary;
        size_t attributes;
    } cases[] = {{sensor::MagneticField::vocabulary, 7},
                 {sensor::Accelerometer::vocabulary, 4},
                 {sensor::Gyrometer::vocabulary, 7}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vocabulary.className.text());
        EXPECT_EQ(c.vocabulary.superclass, &sensor::Sensor3D::vocabulary);
        EXPECT_EQ(c.vocabulary.attributeCount(), c.attributes);
        // Index 3 of each reading's names must share its payload with Sensor3D's timestamp
        // constant, not merely hold an equal text.
        EXPECT_TRUE(
            c.vocabulary.attributeNames[3].sharesPayloadWith(sensor::Sensor3D::timestampAttribute));
    }
    EXPECT_EQ(sensor::MagneticField::vocabulary.indexOfAttribute("heading"), 4);
    EXPECT_EQ(sensor::MagneticField::vocabulary.attributeNames[6].text(), "accuracy");
    // Accelerometer has no minimum table of its own, yet attributeMinimum(2) still yields
    // Sensor3D's text at the same position, so a bound lookup falls through to the superclass
    // table.
    EXPECT_TRUE(sensor::Accelerometer::vocabulary.minimumTexts.empty());
    EXPECT_TRUE(sensor::Accelerometer::vocabulary.attributeMinimum(2).sharesPayloadWith(
        sensor::Sensor3D::minimumTexts[2]));
}

TEST(SensorModelVocabularyTest, InputsShareSensorRate) {
    for (const ClassVocabulary *input :
         {&sensor::AccelerometerInput::vocabulary, &sensor::MagneticFieldInput::vocabulary,
          &sensor::GyrometerInput::vocabulary}) {
        SCOPED_TRACE(input->className.text());
        EXPECT_EQ(input->superclass, &sensor::SensorInput::vocabulary);
        // ASSERT rather than EXPECT, so attributeNames[0] below is only read from a one-entry
        // table.
        ASSERT_EQ(input->attributeCount(), 1u);
        EXPECT_TRUE(
            input->attributeNames[0].sharesPayloadWith(sensor::SensorInput::sensorRateAttribute));
        EXPECT_EQ(input->indexOfAttribute("sensorRate"), 0);
    }
}

TEST(SensorModelVocabularyTest, OrientationInputBounds) {
    const ClassVocabulary &orientation = sensor::OrientationInput::vocabulary;
    // Bounds are texts, not numbers: orientation runs from "-1" to "5".
    EXPECT_EQ(orientation.attributeMinimum(0).text(), L"-1");
    EXPECT_EQ(orientation.attributeMaximum(0).text(), L"5");
    EXPECT_EQ(orientation.indexOfAttribute("orientation"), 0);
    // indexOfAttribute reports a name the class lacks as -1; sensorRate is absent here.
    EXPECT_EQ(orientation.indexOfAttribute("sensorRate"), -1);
}

TEST(SensorModelVocabularyTest, LocationIsARootWithNamesOfItsOwn) {
    const ClassVocabulary &location = sensor::Location::vocabulary;
    EXPECT_EQ(location.superclass, nullptr);
    ASSERT_EQ(location.attributeCount(), 8u);
    EXPECT_EQ(location.indexOfAttribute("timestamp"), 0);
    EXPECT_EQ(location.indexOfAttribute("course"), 7);
    EXPECT_EQ(location.indexOfAttribute("x"), -1);
    // Location's timestamp equals Sensor3D's by text but is a separate constant, so equality and
    // payload sharing are checked apart.
    EXPECT_EQ(sensor::Location::timestampAttribute, sensor::Sensor3D::timestampAttribute);
    EXPECT_FALSE(sensor::Location::timestampAttribute.sharesPayloadWith(
        sensor::Sensor3D::timestampAttribute));
}

TEST(SensorModelVocabularyTest, TypeAndModelConstants) {
    EXPECT_EQ(sensor::Sensor3D::type, Reference(sensorModelKey, MIdentifierCRef("Sensor3D")));
    // Type constants name a class, not an instance, and carry instance id 0.
    EXPECT_EQ(sensor::Sensor3D::type.instanceId, 0);
    EXPECT_EQ(sensor::Location::model, sensor::Gyrometer::model);
    // An input class and the reading class of the same sensor have distinct types.
    EXPECT_FALSE(sensor::AccelerometerInput::type == sensor::Accelerometer::type);
}

} // namespace
