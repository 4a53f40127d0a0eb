/*
 * Tests OSXPreferencesDevice against a real plist user-defaults file inside a temporary config
 * home, with a notification center whose observer records each posted key. Every test starts with
 * a device built over fresh user defaults. restart() drops the device, then the defaults, and
 * rebuilds both over the same file, so a value survives only if it was stored as text on disk. The
 * cases cover how keys are named, how stored text turns back into a value typed by the caller's
 * default, the count and order of posts and listener calls, how registered defaults behave, what
 * reads keep in memory, refused writes and reads made from several threads.
 */
#include "vorlund/framework/environment/iphone/OSXPreferencesDevice.h"

#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/PlistUserDefaults.h"
#include "tests/support/RecordingApplicationContext.h"
#include "tests/support/ScopedTimeZone.h"
#include "tests/support/TemporaryFolder.h"
#include "vorlund/MetaStoreException.h"

#include <gtest/gtest.h>

#include <atomic>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

using namespace vorlund;
using namespace vorlund::preferences;
using platform::NotificationCenterImpl;
using platform::PlistUserDefaults;

namespace {

// Fixed identifiers whose keys the tests spell out; other is small, so its key "ab" shows that
// keys are not padded to a fixed width.
constexpr MUniqueId accelerometerSource = static_cast<MUniqueId>(0x98efa5025cf8edc6ull);
constexpr MUniqueId orientation = static_cast<MUniqueId>(0xc2f9e29487364fccull);
constexpr MUniqueId other = 0xab;

// Records every identifier it is told about, in order, so a repeated or missing call shows up in
// the vector.
class CountingListener : public PreferencesUpdateListener {
public:
    void preferenceChanged(PreferencesDevice *, const MUniqueId &id) override {
        heard.push_back(id);
    }
    std::vector<MUniqueId> heard;
};

class OSXPreferencesDeviceTest : public ::testing::Test {
protected:
    // The observer is added in the constructor body, after every member including device has been
    // built. It checks that each post carries its key both as the object and under "key" in
    // userInfo.
    OSXPreferencesDeviceTest() {
        center.addObserver("MPreferenceChanged", [this](const platform::Notification &n) {
            posted.push_back(n.object);
            EXPECT_EQ(n.userInfo.at("key"), n.object);
        });
    }

    // Builds a device over the current *userDefaults and the shared center. restart() destroys the
    // device before those defaults, so a device never outlives the defaults it was given.
    std::unique_ptr<OSXPreferencesDevice> makeDevice() {
        return std::make_unique<OSXPreferencesDevice>(
            MSimpleSharedPointer<MApplicationContext>(new testsupport::RecordingApplicationContext),
            *userDefaults, center);
    }
    // A new process, as far as the preferences can tell: new user defaults over the same file.
    void restart() {
        // The device goes first, since it was built over the user defaults about to be replaced.
        device.reset();
        userDefaults.reset();
        // A new PlistUserDefaults over the same file sees only what was saved to disk, not what
        // the old object held in memory.
        userDefaults = std::make_unique<PlistUserDefaults>(file);
        device = makeDevice();
    }

    // Dates are written in local time: the tests fix the zone.
    testSupport::ScopedTimeZone timeZone{"UTC"};
    // Declared before file, so the path below is worked out inside the temporary config home; the
    // first test checks it is configHome/instrument/UserDefaults.plist.
    testsupport::TemporaryConfigHome configHome;
    std::filesystem::path file = PlistUserDefaults::fileForApplication("instrument");
    std::unique_ptr<PlistUserDefaults> userDefaults = std::make_unique<PlistUserDefaults>(file);
    NotificationCenterImpl center;
    std::vector<std::string> posted;
    // Declared last because members are initialized in declaration order: userDefaults and center
    // must exist before the device is built over them.
    std::unique_ptr<OSXPreferencesDevice> device = makeDevice();
};

// A key is the identifier in lowercase hexadecimal with no leading zeros, so 0xab becomes "ab".
// The write check shows setPreference stores under that key and writes the file straight away.
TEST_F(OSXPreferencesDeviceTest, KeysAreTheIdentifiersInLowerCaseHexadecimal) {
    EXPECT_EQ(OSXPreferencesDevice::keyFor(accelerometerSource), "98efa5025cf8edc6");
    EXPECT_EQ(OSXPreferencesDevice::keyFor(other), "ab");
    device->setPreference(orientation, MValue(int32_t(1)));
    EXPECT_TRUE(userDefaults->hasObject("c2f9e29487364fcc"));
    EXPECT_EQ(file, configHome.path() / "instrument" / "UserDefaults.plist");
    EXPECT_TRUE(std::filesystem::exists(file)) << "every write is saved at once";
}

// Each case is written under its own identifier, the process is restarted, then both the raw
// stored text and the value read back are checked. The value read takes the type of the default,
// not of what was written: "Float as Integer" stores "2.75" and reads back 2 against an Integer
// default, dropping the fraction.
TEST_F(OSXPreferencesDeviceTest, ValuesReadBackAfterARestartTypedByTheDefault) {
    struct Case {
        const char *name;
        MValue written;
        MValue defaultValue;
        MValue expected;
        const char *storedText;
    };
    const MValue glWindow =
        MValue::fromString(MValue::typeReference, MStringCRef(L"@b6d2815c54e35037:GLWindow#1f"));
    // Bytes are stored as base64 text ending in a newline, and Date and DateTime as local-time
    // text; a Char is stored as the character itself.
    const Case cases[] = {
        {"Boolean", MValue(true), MValue(false), MValue(true), "1"},
        {"Short", MValue(int16_t(-3)), MValue(int16_t(0)), MValue(int16_t(-3)), "-3"},
        {"Integer", MValue(int32_t(2)), MValue(int32_t(0)), MValue(int32_t(2)), "2"},
        {"Long", MValue(int64_t(1) << 40), MValue(int64_t(0)), MValue(int64_t(1) << 40),
         "1099511627776"},
        {"Float", MValue(0.1f), MValue(1.0f), MValue(0.1f), "0.1"},
        {"Double", MValue(0.1), MValue(0.0), MValue(0.1), "0.1"},
        {"Double as Float", MValue(0.1), MValue(1.0f), MValue(0.1f), "0.1"},
        {"Float as Integer", MValue(2.75f), MValue(int32_t(0)), MValue(int32_t(2)), "2.75"},
        {"String", MValue(MStringCRef(L"Grüße <&>")), MValue(MStringCRef(L"")),
         MValue(MStringCRef(L"Grüße <&>")), "Grüße <&>"},
        {"UniqueId", MValue::fromUniqueId(orientation), MValue::fromUniqueId(0),
         MValue::fromUniqueId(orientation), "c2f9e29487364fcc"},
        {"Date", MValue::fromDate(1236643200), MValue::fromDate(0), MValue::fromDate(1236643200),
         "2009-03-10"},
        {"DateTime", MValue(MDateTime{1236643201, 500}), MValue(MDateTime{}),
         MValue(MDateTime{1236643201, 500}), "2009-03-10T00:00:01.000500"},
        {"Bytes", MValue(MBytesCRef("\x01\x02\x03", 3)), MValue(MBytesCRef()),
         MValue(MBytesCRef("\x01\x02\x03", 3)), "AQID\n"},
        {"Identifier", MValue(MIdentifierCRef("GLWindow")), MValue(MIdentifierCRef("")),
         MValue(MIdentifierCRef("GLWindow")), "GLWindow"},
        {"Reference", glWindow, MValue(Reference()), glWindow, "@b6d2815c54e35037:GLWindow#1f"},
        {"Char", MValue::fromChar(L'x'), MValue::fromChar(0), MValue::fromChar(L'x'), "x"},
        {"Byte", MValue(int8_t(-1)), MValue(int8_t(0)), MValue(int8_t(-1)), "-1"},
    };
    // Identifiers 1, 2, 3 and on are handed out in case order in both loops, so the second loop
    // must walk the cases in the same order as the first.
    MUniqueId id = 1;
    for (const Case &item : cases) {
        device->setPreference(id++, item.written);
    }
    restart();
    id = 1;
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        // The raw text is read straight from the defaults, so the storage format is checked apart
        // from the device's own reading.
        EXPECT_EQ(userDefaults->stringForKey(OSXPreferencesDevice::keyFor(id)), item.storedText);
        const MValue read = device->getPreference(id, item.defaultValue);
        EXPECT_EQ(read.getType(), item.expected.getType());
        // The type is compared separately as well, so a value that compares equal after conversion
        // but has the wrong type still fails.
        EXPECT_TRUE(read == item.expected) << read.toString().toUtf8();
        ++id;
    }
}

// Three writes, two of them the same value. Every setPreference posts, even when nothing changes,
// but each listener hears a change only once: the repeated 2 reaches neither listener a second
// time.
TEST_F(OSXPreferencesDeviceTest, EveryWriteIsPostedAndListenersHearEachChangeOnce) {
    CountingListener ofOrientation;
    CountingListener ofAll;
    // nonOwning, so the device never deletes listeners that live on this stack frame.
    device->addPreferenceListener(orientation,
                                  PreferencesDevice::Listener::nonOwning(&ofOrientation));
    device->addPreferencesUpdateListener(PreferencesDevice::Listener::nonOwning(&ofAll));

    device->setPreference(orientation, MValue(int32_t(2)));
    device->setPreference(orientation, MValue(int32_t(2)));
    device->setPreference(accelerometerSource, MValue(int32_t(2)));

    EXPECT_EQ(posted, (std::vector<std::string>{"c2f9e29487364fcc", "c2f9e29487364fcc",
                                                "98efa5025cf8edc6"}));
    EXPECT_EQ(ofOrientation.heard, std::vector<MUniqueId>{orientation});
    EXPECT_EQ(ofAll.heard, (std::vector<MUniqueId>{orientation, accelerometerSource}));
}

TEST_F(OSXPreferencesDeviceTest, DefaultsNeverOverwriteAStoredValue) {
    device->setPreference(accelerometerSource, MValue(int32_t(2)));
    restart();
    // Throws away the post made by the first write, so only posts after the restart are counted.
    posted.clear();
    CountingListener ofAll;
    device->addPreferencesUpdateListener(PreferencesDevice::Listener::nonOwning(&ofAll));

    device->setDefaultPreference(accelerometerSource, MValue(int32_t(0)));
    // The stored 2 wins over both the registered default 0 and the caller's 5.
    EXPECT_EQ(device->getPreference(accelerometerSource, MValue(int32_t(5))), MValue(int32_t(2)));
    // A registered default that loses to a stored value posts nothing and tells no listener.
    EXPECT_TRUE(posted.empty());
    EXPECT_TRUE(ofAll.heard.empty());

    // A preference nobody stored takes its default, which is stored like a write.
    EXPECT_EQ(device->getPreference(other, MValue(int32_t(5))), MValue(int32_t(5)));
    // Once a default is registered for an unstored preference, it beats the caller's default, and
    // the restart below shows it reached the file.
    device->setDefaultPreference(other, MValue(int32_t(0)));
    EXPECT_EQ(device->getPreference(other, MValue(int32_t(5))), MValue(int32_t(0)));
    restart();
    EXPECT_EQ(device->getPreference(other, MValue(int32_t(5))), MValue(int32_t(0)));
}

// A stored text that is not a reference throws notAReferenceText on every read. The loop runs
// twice to show that the failure is not remembered and then returned in place of a new read.
TEST_F(OSXPreferencesDeviceTest, UnreadableReferenceTextIsNotCached) {
    const std::string key = OSXPreferencesDevice::keyFor(other);
    userDefaults->setString(key, "not/a/reference");
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            device->getPreference(other, MValue(Reference()));
            ADD_FAILURE() << "the unreadable text must throw every time";
        } catch (const MetaStoreException &error) {
            EXPECT_EQ(error.code(), MetaStoreException::notAReferenceText);
        }
    }
    // Nothing was cached, so a repaired text is read without a fire.
    userDefaults->setString(key, "@GLWindow");
    const MValue read = device->getPreference(other, MValue(Reference()));
    EXPECT_EQ(read.getType(), MValue::typeReference);
    EXPECT_EQ(read.toString().toUtf8(), "@0:GLWindow");
}

// A wide string with an embedded NUL is rejected with MetaStoreException instead of being stored
// up to the NUL. The old value "kept" stays in memory and in the file, and nothing is posted or
// heard.
TEST_F(OSXPreferencesDeviceTest, ATextWithANulIsRefusedNotCut) {
    device->setPreference(other, MValue(MStringCRef(L"kept")));
    CountingListener listener;
    // Added after the first write, so that write is never heard by this listener.
    device->addPreferenceListener(
        other, MSimpleSharedPointer<PreferencesUpdateListener>::nonOwning(&listener));
    // Throws away the post from the first write, so only a post from the refused write could
    // appear.
    posted.clear();
    EXPECT_THROW(device->setPreference(other, MValue(MStringCRef(std::wstring(L"cut\0off", 7)))),
                 MetaStoreException);
    EXPECT_TRUE(listener.heard.empty());
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(device->getPreference(other, MValue(MStringCRef())).toString().toUtf8(), "kept");
    restart();
    EXPECT_EQ(device->getPreference(other, MValue(MStringCRef())).toString().toUtf8(), "kept");
}

// Reads of a key nobody wrote return the caller's default every time, even when the default
// changes. A value put in the defaults directly stays unseen until firePreferenceChanged is called
// for that identifier.
TEST_F(OSXPreferencesDeviceTest, APreferenceNobodyWroteIsAnsweredFromMemory) {
    EXPECT_EQ(device->getPreference(other, MValue(int32_t(5))), MValue(int32_t(5)));
    EXPECT_EQ(device->getPreference(other, MValue(int32_t(6))), MValue(int32_t(6)))
        << "still the caller's default";
    // Written behind the device's back: unseen until the change is fired.
    userDefaults->setInteger(OSXPreferencesDevice::keyFor(other), 9);
    EXPECT_EQ(device->getPreference(other, MValue(int32_t(5))), MValue(int32_t(5)));
    // After the fire, the next read reaches the defaults and returns 9.
    device->firePreferenceChanged(other);
    EXPECT_EQ(device->getPreference(other, MValue(int32_t(5))), MValue(int32_t(9)));
}

// Values put in the defaults as text, not through the device, are read by the type of the default.
// An empty text gives the default, "YES" reads as true against a Boolean default, and "12abc"
// reads as 12 against an Integer, taking only the leading digits.
TEST_F(OSXPreferencesDeviceTest, StoredObjectsWithoutATextGiveTheDefault) {
    struct Case {
        const char *name;
        void (*store)(platform::UserDefaults &, const std::string &);
        MValue defaultValue;
        MValue expected;
    };
    const Case cases[] = {
        {"empty text", [](platform::UserDefaults &d, const std::string &k) { d.setString(k, ""); },
         MValue(int32_t(7)), MValue(int32_t(7))},
        {"Boolean text",
         [](platform::UserDefaults &d, const std::string &k) { d.setString(k, "YES"); },
         MValue(false), MValue(true)},
        {"number text",
         [](platform::UserDefaults &d, const std::string &k) { d.setString(k, "12abc"); },
         MValue(int32_t(0)), MValue(int32_t(12))},
    };
    // Each case gets a fresh identifier from 100 on, so no case reads a value an earlier case left
    // behind.
    MUniqueId id = 100;
    for (const Case &item : cases) {
        SCOPED_TRACE(item.name);
        item.store(*userDefaults, OSXPreferencesDevice::keyFor(id));
        EXPECT_TRUE(device->getPreference(id, item.defaultValue) == item.expected);
        ++id;
    }
}

// Four threads read orientation nonstop while the main thread writes 0 to 3 in turn and fires a
// change every 50 writes. A read outside 0..3, including the -1 default, would mean a reader saw
// no stored value or a broken one.
TEST_F(OSXPreferencesDeviceTest, SensorThreadsReadWhileTheMainThreadWrites) {
    // Written before the readers start, so a correct read never falls back to the -1 default.
    device->setPreference(orientation, MValue(int32_t(0)));
    std::atomic<bool> done{false};
    std::atomic<int> outOfRange{0};
    std::vector<std::thread> readers;
    for (int reader = 0; reader < 4; ++reader) {
        readers.emplace_back([&] {
            while (!done) {
                const int32_t value =
                    device->getPreference(orientation, MValue(int32_t(-1))).getInteger();
                if (value < 0 || value > 3) {
                    ++outOfRange;
                }
            }
        });
    }
    for (int write = 0; write < 200; ++write) {
        device->setPreference(orientation, MValue(int32_t(write % 4)));
        if (write % 50 == 0) {
            // Fires for identifier 0 in the middle of the writes, so change handling runs at the
            // same time as the reads.
            device->firePreferenceChanged(0);
        }
    }
    // Readers loop until done is set, so it must be set before the joins or they would wait
    // forever.
    done = true;
    for (auto &reader : readers) {
        reader.join();
    }
    EXPECT_EQ(outOfRange, 0);
}

} // namespace
