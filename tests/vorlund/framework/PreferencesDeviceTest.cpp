/*
 * Exercises the notification rules of PreferencesDevice through an in-memory device. Listeners for
 * one preference are called before the listeners for all preferences, and only when a value really
 * changes. Duplicate registrations count twice, firing or disabling drops cached values, and
 * registrations may change while a listener runs. RecordingListener appends its name and the
 * identifier to one shared Calls vector, so each test compares the whole order of calls across
 * listeners. Its optional onCall hook lets a listener act, or throw, while it is being called.
 */
#include "vorlund/framework/PreferencesDevice.h"

#include "tests/support/RecordingApplicationContext.h"
#include "vorlund/MetaStoreException.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace vorlund;
using namespace vorlund::preferences;
using testsupport::InMemoryPreferencesDevice;

namespace {

using Calls = std::vector<std::pair<std::string, MUniqueId>>;

class RecordingListener : public PreferencesUpdateListener {
public:
    // calls is held by reference, so all three fixture listeners write into the fixture's single
    // vector and their relative order is kept.
    RecordingListener(std::string name, Calls &calls) : name(std::move(name)), calls(calls) {}
    void preferenceChanged(PreferencesDevice *, const MUniqueId &id) override {
        calls.emplace_back(name, id);
        // An empty onCall means the listener only records; a set hook runs after the record is
        // added, so a throwing hook still leaves its entry behind.
        if (onCall) {
            onCall();
        }
    }

    std::string name;
    Calls &calls;
    std::function<void()> onCall;
};

class PreferencesDeviceTest : public ::testing::Test {
protected:
    // Each call builds a new wrapper around the same pointer; the tests remove with a wrapper
    // other than the one added, so the device matches registrations by the listener they point to.
    PreferencesDevice::Listener wrap(RecordingListener &listener) {
        return PreferencesDevice::Listener::nonOwning(&listener);
    }

    InMemoryPreferencesDevice device{
        MSimpleSharedPointer<MApplicationContext>(new testsupport::RecordingApplicationContext)};
    Calls calls;
    RecordingListener one{"one", calls};
    RecordingListener other{"other", calls};
    RecordingListener all{"all", calls};
};

// Two identifiers used only as distinct nonzero keys; zero is kept apart because the tests use it
// for a change of every preference.
constexpr MUniqueId accelerometerSource = static_cast<MUniqueId>(0x98efa5025cf8edc6ull);
constexpr MUniqueId orientation = static_cast<MUniqueId>(0xc2f9e29487364fccull);

TEST_F(PreferencesDeviceTest, ListenersHearRealChangesOfTheirPreferenceThenTheAllListeners) {
    device.addPreferencesUpdateListener(wrap(all));
    device.addPreferenceListener(accelerometerSource, wrap(one));
    device.addPreferenceListener(orientation, wrap(other));

    // Trace: the first int32 2 is new, so one and then all are called; the repeat is equal and
    // calls nobody; int64 2 compares unequal to int32 2 and calls one and all again; orientation
    // calls other and then all, six entries in all.
    device.setPreference(accelerometerSource, MValue(int32_t(2)));
    device.setPreference(accelerometerSource, MValue(int32_t(2))); // unchanged
    device.setPreference(accelerometerSource, MValue(int64_t(2))); // another type is a change
    device.setPreference(orientation, MValue(int32_t(1)));
    EXPECT_EQ(calls, (Calls{{"one", accelerometerSource},
                            {"all", accelerometerSource},
                            {"one", accelerometerSource},
                            {"all", accelerometerSource},
                            {"other", orientation},
                            {"all", orientation}}));
    // The stored int64 comes back instead of the int32 fallback, so the fallback's type does not
    // change the stored value.
    EXPECT_EQ(device.getPreference(accelerometerSource, MValue(int32_t(0))), MValue(int64_t(2)));
}

TEST_F(PreferencesDeviceTest, DuplicateRegistrationsAreCalledTwiceAndRemovedTogether) {
    device.addPreferenceListener(orientation, wrap(one));
    device.addPreferenceListener(orientation, wrap(one));
    device.addPreferencesUpdateListener(wrap(all));
    device.addPreferencesUpdateListener(wrap(all));
    device.setPreference(orientation, MValue(int32_t(3)));
    // Two registrations for the preference plus two for all preferences give four calls for one
    // change.
    EXPECT_EQ(calls.size(), 4u);

    calls.clear();
    // A single remove takes out both duplicate registrations, and removing a listener that was
    // never added is ignored without error, as the empty calls after the next change show.
    device.removePreferenceListener(orientation, wrap(one));
    device.removePreferencesUpdateListener(wrap(all));
    device.removePreferenceListener(orientation, wrap(other)); // never registered
    device.setPreference(orientation, MValue(int32_t(1)));
    EXPECT_TRUE(calls.empty());

    // The emptied list is gone; a new registration starts a new one.
    device.addPreferenceListener(orientation, wrap(other));
    device.setPreference(orientation, MValue(int32_t(2)));
    EXPECT_EQ(calls, (Calls{{"other", orientation}}));
}

TEST_F(PreferencesDeviceTest, FiringDropsCachedValuesAndNotifies) {
    device.setPreference(orientation, MValue(int32_t(1)));
    device.setPreference(accelerometerSource, MValue(int32_t(2)));
    device.addPreferenceListener(orientation, wrap(one));
    device.addPreferencesUpdateListener(wrap(all));

    // Firing one identifier drops only that cached value, so getPreference returns the caller's
    // fallback -1 for it while the other preference keeps 2; its own listener and then the all
    // listener are told.
    device.firePreferenceChanged(orientation);
    EXPECT_EQ(device.getPreference(orientation, MValue(int32_t(-1))), MValue(int32_t(-1)));
    EXPECT_EQ(device.getPreference(accelerometerSource, MValue(int32_t(-1))), MValue(int32_t(2)));

    // Zero stands for every preference: all cached values go, and only the all listener hears it,
    // with 0 as the identifier.
    device.firePreferenceChanged(0);
    EXPECT_EQ(device.getPreference(accelerometerSource, MValue(int32_t(-1))), MValue(int32_t(-1)));
    EXPECT_EQ(calls, (Calls{{"one", orientation}, {"all", orientation}, {"all", 0}}));
}

TEST_F(PreferencesDeviceTest, DisablingAnEnabledDriverTellsTheAllListenersOnce) {
    device.addPreferencesUpdateListener(wrap(all));
    device.setPreference(orientation, MValue(int32_t(1)));
    calls.clear();
    // Only disabling a driver that was enabled notifies: the all listener hears 0 once and the
    // cached value is dropped, which is why the fallback 0 is read at the end.
    device.disableDriver(); // never enabled: nothing
    EXPECT_TRUE(calls.empty());
    device.enableDriver();
    device.disableDriver();
    EXPECT_FALSE(device.isDriverEnabled());
    EXPECT_EQ(calls, (Calls{{"all", 0}}));
    EXPECT_EQ(device.getPreference(orientation, MValue(int32_t(0))), MValue(int32_t(0)));
}

TEST_F(PreferencesDeviceTest, DefaultsNeverReplaceAStoredValue) {
    // With nothing stored, the default becomes the value and wins over the caller's fallback 5;
    // once 2 is set, a second default neither replaces it nor notifies anyone.
    device.setDefaultPreference(accelerometerSource, MValue(int32_t(0)));
    EXPECT_EQ(device.getPreference(accelerometerSource, MValue(int32_t(5))), MValue(int32_t(0)));
    device.setPreference(accelerometerSource, MValue(int32_t(2)));
    device.addPreferencesUpdateListener(wrap(all));
    device.setDefaultPreference(accelerometerSource, MValue(int32_t(0)));
    EXPECT_EQ(device.getPreference(accelerometerSource, MValue(int32_t(5))), MValue(int32_t(2)));
    EXPECT_TRUE(calls.empty());
}

TEST_F(PreferencesDeviceTest, ListenersMayChangeRegistrationsWhileBeingCalled) {
    // The first listener removes itself and the second one; the copy taken for the change still
    // calls both, and the next change calls neither.
    one.onCall = [&] {
        device.removePreferenceListener(orientation, wrap(one));
        device.removePreferenceListener(orientation, wrap(other));
        device.addPreferencesUpdateListener(wrap(all));
    };
    device.addPreferenceListener(orientation, wrap(one));
    device.addPreferenceListener(orientation, wrap(other));
    // Trace: the first change calls from copies taken beforehand, so other is still called after
    // one removed it, and all, added during that call, is not reached; the second change finds
    // only all, giving three entries.
    device.setPreference(orientation, MValue(int32_t(1)));
    device.setPreference(orientation, MValue(int32_t(2)));
    EXPECT_EQ(calls, (Calls{{"one", orientation}, {"other", orientation}, {"all", orientation}}));
}

TEST_F(PreferencesDeviceTest, AThrowingListenerStopsTheRestAndReleasesTheMutex) {
    one.onCall = [] { throw MetaStoreException(MetaStoreException::internalError, "test", 1); };
    device.addPreferenceListener(orientation, wrap(one));
    device.addPreferencesUpdateListener(wrap(all));
    // The exception leaves setPreference, and the all listener after the throwing one is never
    // called.
    EXPECT_THROW(device.setPreference(orientation, MValue(int32_t(1))), MetaStoreException);
    EXPECT_EQ(calls, (Calls{{"one", orientation}}));
    // Another thread can take the mutex again.
    MValue seen;
    // The read runs on another thread, so it can only finish, and the join only return, if
    // setPreference let go of the device's mutex during the throw.
    std::thread reader([&] { seen = device.getPreference(orientation, MValue(int32_t(0))); });
    reader.join();
    // The value was stored before the listeners ran, and the throw does not undo it.
    EXPECT_EQ(seen, MValue(int32_t(1)));
}

} // namespace
