// An application context for tests: its preferences factory makes a storage-free device and
// counts the calls; it has no resources, no files and no images, and answers with empty texts.
#pragma once

#include "vorlund/framework/MApplicationContext.h"
#include "vorlund/framework/PreferencesDevice.h"

#include <functional>
#include <set>

namespace testsupport {

// A preferences device whose storage is a set of identifiers that count as stored.
class InMemoryPreferencesDevice : public vorlund::preferences::PreferencesDevice {
public:
    using PreferencesDevice::PreferencesDevice;

    bool hasPreference(vorlund::MUniqueId id) override { return stored.count(id) != 0; }
    void setPreference(vorlund::MUniqueId id, const vorlund::MValue &value) override {
        stored.insert(id);
        PreferencesDevice::setPreference(id, value);
    }

    std::set<vorlund::MUniqueId> stored;
};

class RecordingApplicationContext : public vorlund::MApplicationContext {
public:
    // Counts the calls and makes nothing: tests build their own OpenGL devices.
    void createOpenGLDevice() override { ++openGLFactoryCalls; }
    void createNetworkDevice() override { ++networkFactoryCalls; }
    void createPreferencesDevice() override {
        ++preferencesFactoryCalls;
        preferencesDeviceHolder() =
            vorlund::MSimpleSharedPointer<vorlund::preferences::PreferencesDevice>(
                new InMemoryPreferencesDevice(
                    vorlund::MSimpleSharedPointer<vorlund::MApplicationContext>(
                        new RecordingApplicationContext)));
    }
    // Runs the test's sensor factory, when it set one.
    void createSensorDevice() override {
        ++sensorFactoryCalls;
        if (sensorFactory()) {
            sensorFactory()();
        }
    }
    vorlund::MStringCRef getDeviceType() override { return L"Phone"; }
    vorlund::MStringCRef getLocalizedString(const vorlund::MStringCRef &key) override {
        return key;
    }
    vorlund::MStringCRef getLanguage() override { return L"en"; }
    vorlund::MStringCRef getDeviceModel() override { return {}; }
    vorlund::MStringCRef getCPUDescription() override { return {}; }
    vorlund::MStringCRef getOSVersion() override { return {}; }
    vorlund::MStringCRef getUniqueIdentifier() override { return {}; }
    std::uint64_t getPhysicalMemory() override { return 0; }
    bool hasCamera() override { return false; }
    vorlund::MStringCRef createTemporaryFilePath(const vorlund::MStringCRef &) override {
        return {};
    }
    vorlund::MSimpleSharedPointer<vorlund::MOutputStream>
    openOutputFile(const vorlund::MStringCRef &) override {
        return {};
    }
    vorlund::MSimpleSharedPointer<vorlund::MBufferedInputStream>
    openResource(const vorlund::MStringCRef &) override {
        return {};
    }
    vorlund::MBytesCRef loadImage(int32_t, const vorlund::MStringCRef &, int32_t &, int32_t &,
                                  float, float) override {
        return {};
    }

    // Shared by every context, as the process-wide devices are.
    static std::function<void()> &sensorFactory() {
        static std::function<void()> factory;
        return factory;
    }

    int openGLFactoryCalls = 0;
    int networkFactoryCalls = 0;
    int preferencesFactoryCalls = 0;
    int sensorFactoryCalls = 0;
};

} // namespace testsupport
