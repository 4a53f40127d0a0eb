/*
 * Checks the sound model vocabulary: three root classes under one model key. Two declare a single
 * attribute whose bounds are the placeholder texts "min" and "max", and SoundPlayer has neither
 * attributes nor a bound table. The model constant must be the same for its classes, carry an
 * empty type part, and differ from the sensor and GL drawing models' constants.
 */
#include "vorlund/models/SoundModelVocabulary.h"

#include "vorlund/models/GLDrawModelVocabulary.h"
#include "vorlund/models/SensorModelVocabulary.h"

#include "tests/support/ModelVocabularyChecks.h"

#include <gtest/gtest.h>

using namespace vorlund;
namespace sound = vorlund::SoundModelVocabulary;

namespace {

constexpr MUniqueId soundModelKey = static_cast<MUniqueId>(0xae6f41434c1a464eull);

TEST(SoundModelVocabularyTest, ThreeRootClasses) {
    EXPECT_EQ(sound::modelVocabulary.modelKey, soundModelKey);
    ASSERT_EQ(sound::modelVocabulary.classes.size(), 3u);
    vocabularyChecks::expectWellFormed(sound::modelVocabulary);
    vocabularyChecks::expectSharedAcrossThreadsWithoutCounting(sound::modelVocabulary);

    struct Case {
        const ClassVocabulary &vocabulary;
        // A null attribute marks a class whose names and minimum table must both be empty.
        const char *attribute; // null: no attribute and no table
    } cases[] = {{sound::SoundPlayTrack::vocabulary, "state"},
                 {sound::SoundTrack::vocabulary, "url"},
                 {sound::SoundPlayer::vocabulary, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vocabulary.className.text());
        EXPECT_EQ(c.vocabulary.superclass, nullptr);
        if (!c.attribute) {
            EXPECT_TRUE(c.vocabulary.attributeNames.empty());
            EXPECT_TRUE(c.vocabulary.minimumTexts.empty());
            // Skips the single-attribute checks, which would index into an empty table.
            continue;
        }
        ASSERT_EQ(c.vocabulary.attributeCount(), 1u);
        EXPECT_EQ(c.vocabulary.attributeNames[0].text(), c.attribute);
        // The placeholder texts on both sides show that neither attribute has a bound of its own.
        EXPECT_EQ(c.vocabulary.attributeMinimum(0).text(), L"min");
        EXPECT_EQ(c.vocabulary.attributeMaximum(0).text(), L"max");
    }
}

TEST(SoundModelVocabularyTest, ModelConstantsDifferFromOtherModels) {
    EXPECT_EQ(sound::SoundPlayer::type, Reference(soundModelKey, MIdentifierCRef("SoundPlayer")));
    EXPECT_EQ(sound::SoundPlayer::model, sound::SoundTrack::model);
    // The model constant's type part is empty, so it names the model without naming a class.
    EXPECT_TRUE(sound::SoundPlayer::model.type.empty());
    EXPECT_FALSE(sound::SoundPlayer::model == SensorModelVocabulary::Sensor3D::model);
    EXPECT_FALSE(sound::SoundPlayer::model == GLDrawModelVocabulary::GLData::model);
}

} // namespace
