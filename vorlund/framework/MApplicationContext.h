// The platform services the framework's devices reach the platform and each other through: the
// device factories, facts about the device and the system, localized texts, temporary paths,
// bundle resources as byte streams, output files and bundle images as texture bytes. Any number
// of contexts may exist; they hold nothing, and all reach the same process-wide devices.
//
// The operations keep their interface order: the factories come before the destructor.
#pragma once

#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MBytesCRef.h"
#include "vorlund/MOutputStream.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MStringCRef.h"

#include <cstdint>

namespace vorlund {

namespace preferences {
class PreferencesDevice;
}

class MApplicationContext {
public:
    // Makes the process-wide OpenGL device over a new store holding the GLDrawModel and one
    // GLContext, with its driver disabled, and puts it into the OpenGL layer's holder
    // (OpenGLDevice::getOpenGLDevice reaches it). The device lives until the process ends.
    virtual void createOpenGLDevice() = 0;
    // Makes a new network device and keeps it in the process-wide holder
    // (network::NetworkDevice::getNetworkDevice reaches it), replacing any device there.
    virtual void createNetworkDevice() = 0;
    // Makes a new preferences device with its driver disabled and keeps it in the process-wide
    // holder, replacing any device there (which lives on in the copies its users hold).
    virtual void createPreferencesDevice() = 0;
    // Makes the process-wide sensor device over a new store holding the SensorModel, with its
    // driver disabled, and puts it into the sensor layer's holder (SensorDevice::getSensorDevice
    // reaches it). The device lives until the process ends.
    virtual void createSensorDevice() = 0;

    virtual ~MApplicationContext() = default;

    // "Pad" on a tablet, else "Phone".
    virtual MStringCRef getDeviceType() = 0;
    // The main bundle's text for the key from its default string table; the key itself when the
    // table has none. Any thread.
    virtual MStringCRef getLocalizedString(const MStringCRef &key) = 0;
    // The language code of the user's first preferred language ("de"); "en" when there is none.
    virtual MStringCRef getLanguage() = 0;
    // The device's model name as the platform gives it.
    virtual MStringCRef getDeviceModel() = 0;
    // The processor family's name, a space and the frequency in whole MHz followed by "MHz".
    virtual MStringCRef getCPUDescription() = 0;
    // The system's name and version ("Linux 6.1.0").
    virtual MStringCRef getOSVersion() = 0;
    // The installation's identifier: a UUID text made on first use and kept in the user defaults.
    virtual MStringCRef getUniqueIdentifier() = 0;
    // The memory of the hardware in bytes.
    virtual std::uint64_t getPhysicalMemory() = 0;
    virtual bool hasCamera() = 0;
    // A path for a temporary file of this name ("XXXXXXX-" before it) in a folder private to the
    // user and the application. Nothing is created at the path.
    virtual MStringCRef createTemporaryFilePath(const MStringCRef &name) = 0;

    // A byte stream that writes the file at the path (created or truncated). A file that cannot
    // be opened still gives a stream, whose failure shows in MOutputStream::hasFailed.
    virtual MSimpleSharedPointer<MOutputStream> openOutputFile(const MStringCRef &path) = 0;
    // A byte stream over the bundle resource of exactly this name (extension included); empty
    // when the bundle has no such resource or its stream reports an error. Never throws.
    virtual MSimpleSharedPointer<MBufferedInputStream> openResource(const MStringCRef &name) = 0;
    // The pixels of the bundle image of this name (a "-pad" variant first on a tablet), whole
    // rows from the top, packed by pixel format: 0 premultiplied RGBA, 1 luminance and alpha,
    // 2 luminance, 3 alpha. Writes the image's size to width and height. No image: the empty
    // bytes, width and height untouched. Another pixel format, once an image was found, throws
    // MetaStoreException "unknown pixel format". The scale factors are not used.
    virtual MBytesCRef loadImage(int32_t pixelFormat, const MStringCRef &name, int32_t &width,
                                 int32_t &height, float scaleX, float scaleY) = 0;

    // The process-wide preferences device: its holder is read, and when empty this context's
    // factory fills it first. Callers keep the copy they get. Main thread only: the holders are
    // read and filled without a lock, and start-up creates every device before other threads run.
    MSimpleSharedPointer<preferences::PreferencesDevice> getPreferencesDevice();

    // The holder itself, empty at start and never destroyed; factories fill it.
    static MSimpleSharedPointer<preferences::PreferencesDevice> &preferencesDeviceHolder();
};

} // namespace vorlund
