#include "vorlund/framework/UnsavedPreferencesDevice.h"

#include "tests/support/RecordingApplicationContext.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace vorlund;
using namespace vorlund::preferences;
using testsupport::InMemoryPreferencesDevice;

namespace {

class CountingListener : public PreferencesUpdateListener {
public:
    void preferenceChanged(PreferencesDevice *, const MUniqueId &id) override {
        heard.push_back(id);
    }
    std::vector<MUniqueId> heard;
};

// Two preferences of an instrument, under identifiers of the test's own.
constexpr MUniqueId mode = static_cast<MUniqueId>(1);
constexpr MUniqueId subMode = static_cast<MUniqueId>(2);

// Stored: the mode 1. The run over it reads the stored mode, writes its own, and the stored
// preferences keep theirs whatever it does.
class UnsavedPreferencesDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        stored->setPreference(mode, MValue(int32_t{1}));
        run.addPreferenceListener(mode, PreferencesDevice::Listener::nonOwning(&listener));
    }

    // What the stored device holds now: the identifiers written to it and the mode's value.
    void expectStoredUntouched() {
        EXPECT_EQ(stored->stored, std::set<MUniqueId>{mode});
        EXPECT_EQ(stored->getPreference(mode, MValue(int32_t{-1})).getInteger(), 1);
    }

    const MSimpleSharedPointer<MApplicationContext> context{
        new testsupport::RecordingApplicationContext};
    const MSimpleSharedPointer<InMemoryPreferencesDevice> stored{
        new InMemoryPreferencesDevice(context)};
    UnsavedPreferencesDevice run{context, stored};
    CountingListener listener;
};

TEST_F(UnsavedPreferencesDeviceTest, ReadsTheStoredUntilTheRunWritesItsOwn) {
    EXPECT_TRUE(run.hasPreference(mode));
    EXPECT_FALSE(run.hasPreference(subMode));
    EXPECT_EQ(run.getPreference(mode, MValue(int32_t{0})).getInteger(), 1);
    EXPECT_EQ(run.getPreference(subMode, MValue(int32_t{7})).getInteger(), 7);

    run.setPreference(mode, MValue(int32_t{0}));
    run.setPreference(mode, MValue(int32_t{0})); // unchanged: not heard again
    run.setPreference(subMode, MValue(int32_t{2}));
    EXPECT_EQ(run.getPreference(mode, MValue(int32_t{-1})).getInteger(), 0);
    EXPECT_EQ(run.getPreference(subMode, MValue(int32_t{-1})).getInteger(), 2);
    EXPECT_TRUE(run.hasPreference(subMode));
    EXPECT_EQ(listener.heard, std::vector<MUniqueId>{mode});
    expectStoredUntouched();
    // A fire drops what was read, not what the run wrote: that is the run's storage.
    run.firePreferenceChanged(0);
    EXPECT_EQ(run.getPreference(mode, MValue(int32_t{-1})).getInteger(), 0);
    EXPECT_EQ(stored->stored, std::set<MUniqueId>{mode});
}

// A start-up default gives way to the stored value, and one with nothing stored lasts for the
// run only.
TEST_F(UnsavedPreferencesDeviceTest, ADefaultGivesWayToTheStoredValueAndIsKeptInTheRun) {
    run.setDefaultPreference(mode, MValue(int32_t{0}));
    run.setDefaultPreference(subMode, MValue(int32_t{2}));
    EXPECT_EQ(run.getPreference(mode, MValue(int32_t{-1})).getInteger(), 1);
    EXPECT_EQ(run.getPreference(subMode, MValue(int32_t{-1})).getInteger(), 2);
    EXPECT_TRUE(listener.heard.empty());
    expectStoredUntouched();
}

} // namespace
