// The platform services the framework's devices reach the platform and each other through: the
// device factories, bundle resources as byte streams and output files. Any number of contexts may
// exist; they hold nothing, and all reach the same process-wide devices.
//
// The operations keep their interface order: the factories come before the destructor.
#pragma once

#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MOutputStream.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MStringCRef.h"

namespace vorlund {

namespace preferences {
class PreferencesDevice;
}

class MApplicationContext {
public:
    // Makes a new preferences device with its driver disabled and keeps it in the process-wide
    // holder, replacing any device there (which lives on in the copies its users hold).
    virtual void createPreferencesDevice() = 0;
    // Makes the process-wide sensor device over a new store holding the SensorModel, with its
    // driver disabled, and puts it into the sensor layer's holder (SensorDevice::getSensorDevice
    // reaches it). The device lives until the process ends.
    virtual void createSensorDevice() = 0;

    virtual ~MApplicationContext() = default;

    // A byte stream that writes the file at the path (created or truncated). A file that cannot
    // be opened still gives a stream, whose failure shows in MOutputStream::hasFailed.
    virtual MSimpleSharedPointer<MOutputStream> openOutputFile(const MStringCRef &path) = 0;
    // A byte stream over the bundle resource of exactly this name (extension included); empty
    // when the bundle has no such resource or its stream reports an error. Never throws.
    virtual MSimpleSharedPointer<MBufferedInputStream> openResource(const MStringCRef &name) = 0;

    // The process-wide preferences device: its holder is read, and when empty this context's
    // factory fills it first. Callers keep the copy they get. Main thread only: the holders are
    // read and filled without a lock, and start-up creates every device before other threads run.
    MSimpleSharedPointer<preferences::PreferencesDevice> getPreferencesDevice();

    // The holder itself, empty at start and never destroyed; factories fill it.
    static MSimpleSharedPointer<preferences::PreferencesDevice> &preferencesDeviceHolder();
};

} // namespace vorlund
