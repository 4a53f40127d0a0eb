// Preference reads as the sensor threads make them for every reading: a cached read through the
// preferences device against a std::unordered_map under a std::mutex, and a read of a preference
// nobody wrote (answered from memory) against asking the user defaults each time, as a device
// without the absence record would.
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "vorlund/framework/MApplicationContext.h"
#include "vorlund/framework/environment/iphone/OSXPreferencesDevice.h"

#include <benchmark/benchmark.h>

#include <map>
#include <mutex>
#include <unordered_map>

using namespace vorlund;

namespace {

// User defaults in a locked ordered map of texts, like the real store's dictionary.
class MapUserDefaults : public platform::UserDefaults {
public:
    // Locks on every call, as each read and write here does, so the peer below pays for the same
    // lock a store shared by threads takes.
    bool hasObject(std::string_view key) const override {
        std::lock_guard lock(mutex);
        return values.find(key) != values.end();
    }
    std::optional<std::string> stringForKey(std::string_view key) const override {
        std::lock_guard lock(mutex);
        const auto found = values.find(key);
        // Returns a copy of the stored text; a missing key gives nullopt.
        return found == values.end() ? std::nullopt : std::optional(found->second);
    }
    // A missing key compares unequal to "1", so it reads as false, as does a stored "0".
    bool boolForKey(std::string_view key) const override { return stringForKey(key) == "1"; }
    // Numbers always read as 0; the reads measured here go through texts and presence only.
    int64_t integerForKey(std::string_view) const override { return 0; }
    double doubleForKey(std::string_view) const override { return 0; }
    void setBool(std::string_view key, bool value) override { set(key, value ? "1" : "0"); }
    void setInteger(std::string_view key, int64_t value) override {
        set(key, std::to_string(value));
    }
    void setFloat(std::string_view key, float value) override { set(key, std::to_string(value)); }
    void setDouble(std::string_view key, double value) override { set(key, std::to_string(value)); }
    void setString(std::string_view key, std::string_view value) override { set(key, value); }
    void removeObject(std::string_view key) override {
        std::lock_guard lock(mutex);
        values.erase(std::string(key));
    }
    // Nothing is kept outside memory, so there is nothing to flush.
    bool synchronize() override { return true; }

private:
    void set(std::string_view key, std::string_view value) {
        std::lock_guard lock(mutex);
        values[std::string(key)] = std::string(value);
    }
    mutable std::mutex mutex;
    // The transparent std::less<> lets find take a string_view without building a std::string for
    // each lookup.
    std::map<std::string, std::string, std::less<>> values;
};

// Drops every observer (each gets token 0) and every notification, so a posted change costs
// nothing.
class SilentNotificationCenter : public platform::NotificationCenter {
public:
    ObserverToken addObserver(std::string, Observer) override { return 0; }
    void removeObserver(ObserverToken) override {}
    void post(const platform::Notification &) override {}
};

// Opens no files and makes no device, so nothing outside the fixture's memory is touched.
class NoContext : public MApplicationContext {
public:
    void createPreferencesDevice() override {}
    MSimpleSharedPointer<MOutputStream> openOutputFile(const MStringCRef &) override { return {}; }
    MSimpleSharedPointer<MBufferedInputStream> openResource(const MStringCRef &) override {
        return {};
    }
};

// The fixture writes this id; neverWritten it never does.
constexpr MUniqueId orientation = static_cast<MUniqueId>(0xc2f9e29487364fccull);
constexpr MUniqueId neverWritten = static_cast<MUniqueId>(0x98efa5025cf8edc6ull);

struct Fixture {
    Fixture() {
        // Twenty ids, 1 to 20, plus orientation: 21 preferences, so a read searches among
        // neighbours and not a lone entry.
        for (MUniqueId id = 1; id <= 20; ++id) {
            device.setPreference(id, MValue(int32_t(id)));
        }
        device.setPreference(orientation, MValue(int32_t(1)));
    }
    // Declared before device, so both are built before device's initialiser takes references to
    // them, and destroyed after it.
    MapUserDefaults userDefaults;
    SilentNotificationCenter center;
    preferences::OSXPreferencesDevice device{
        MSimpleSharedPointer<MApplicationContext>(new NoContext), userDefaults, center};
};

void CachedReadThroughTheDevice(benchmark::State &state) {
    Fixture fixture;
    const MValue defaultValue(int32_t(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.device.getPreference(orientation, defaultValue));
    }
}
BENCHMARK(CachedReadThroughTheDevice);

// Holds the same 21 entries as the fixture, so the lookup work matches the device's.
void PeerReadOfAStdMapUnderAStdMutex(benchmark::State &state) {
    std::mutex mutex;
    std::unordered_map<MUniqueId, MValue> cache;
    for (MUniqueId id = 1; id <= 20; ++id) {
        cache.emplace(id, MValue(int32_t(id)));
    }
    cache.emplace(orientation, MValue(int32_t(1)));
    for (auto _ : state) {
        std::lock_guard lock(mutex);
        // orientation was just emplaced, so find never returns end here.
        MValue copy = cache.find(orientation)->second;
        benchmark::DoNotOptimize(copy);
    }
}
BENCHMARK(PeerReadOfAStdMapUnderAStdMutex);

void UnwrittenReadFromMemory(benchmark::State &state) {
    Fixture fixture;
    const MValue defaultValue(int32_t(0));
    for (auto _ : state) {
        // The default is handed in each time, as a reader of an unwritten preference must.
        benchmark::DoNotOptimize(fixture.device.getPreference(neverWritten, defaultValue));
    }
}
BENCHMARK(UnwrittenReadFromMemory);

void PeerUnwrittenReadAskingTheUserDefaults(benchmark::State &state) {
    Fixture fixture;
    for (auto _ : state) {
        // Only presence is asked, under the store's lock, once per iteration.
        benchmark::DoNotOptimize(fixture.userDefaults.hasObject(
            preferences::OSXPreferencesDevice::keyFor(neverWritten)));
    }
}
BENCHMARK(PeerUnwrittenReadAskingTheUserDefaults);

} // namespace
