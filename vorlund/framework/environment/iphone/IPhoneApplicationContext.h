// The application context over this system's platform layer: the preferences device over the
// process's user defaults and notification centre; device and system facts from the kernel;
// localized texts from the main bundle's string tables; temporary paths in a folder private to
// the user; resources, output files and images from the main bundle. It holds nothing; make one
// wherever a context is needed.
#pragma once

#include "vorlund/framework/MApplicationContext.h"

namespace vorlund {

class IPhoneApplicationContext : public MApplicationContext {
public:
    // An IPhoneOpenGLDevice over a new in-memory store holding the GLDrawModel and one GLContext
    // (the parent of every window); its driver stays disabled.
    void createOpenGLDevice() override;
    // An OSXNetworkDevice over a new context; its driver flag stays clear.
    void createNetworkDevice() override;
    // An OSXPreferencesDevice over a new context, the standard user defaults and the default
    // notification centre; its driver stays disabled.
    void createPreferencesDevice() override;
    // An IPhoneSensorDevice over a new in-memory store holding the SensorModel, driving the
    // sensor sources the program chose at start-up (platform/motion/ChosenSensorSources.h; when
    // it chose none, the IIO sensors when there are any and else the simulated device), with
    // heading and location handled on the main run loop; its driver stays disabled.
    void createSensorDevice() override;

    // From the platform's idiom setting (phone unless set).
    MStringCRef getDeviceType() override;
    // The main bundle's "Localizable" table, through the process's string lookup.
    MStringCRef getLocalizedString(const MStringCRef &key) override;
    MStringCRef getLanguage() override;
    // The firmware's product name, else the machine's hardware name.
    MStringCRef getDeviceModel() override;
    // Linux reports no processor family code: "Unknown Processor" and the nominal frequency.
    // A frequency that cannot be read is reported on stderr and counts as 0.
    MStringCRef getCPUDescription() override;
    // The platform's system name and version (the kernel's unless set by an option).
    MStringCRef getOSVersion() override;
    // "M_UNIQUEIDENTIFIER" of the standard user defaults, made and saved on first use; two first
    // callers on two threads get the same text.
    MStringCRef getUniqueIdentifier() override;
    std::uint64_t getPhysicalMemory() override;
    // Whether a V4L2 device reports video capture.
    bool hasCamera() override;
    // In the application's private temporary folder; the empty text when no such folder can be
    // made (logged).
    MStringCRef createTemporaryFilePath(const MStringCRef &name) override;

    // The path's text as UTF-8 names the file.
    MSimpleSharedPointer<MOutputStream> openOutputFile(const MStringCRef &path) override;
    // A stream with 1024-byte blocks over the main bundle's resource; the file is opened by the
    // first read.
    MSimpleSharedPointer<MBufferedInputStream> openResource(const MStringCRef &name) override;
    // Over the main bundle's PNG images; a damaged image counts as none (logged). A name of fewer
    // than four characters has no pad variant.
    MBytesCRef loadImage(int32_t pixelFormat, const MStringCRef &name, int32_t &width,
                         int32_t &height, float scaleX, float scaleY) override;
};

} // namespace vorlund
