// The base of every device: a long-lived object that owns one platform facility (the OpenGL
// scene, the sensors, the preferences, the network) and switches its platform driver on and off.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"

namespace vorlund {

class MApplicationContext;

class MDevice {
public:
    // Keeps a counted copy of the context; the driver starts disabled.
    explicit MDevice(const MSimpleSharedPointer<MApplicationContext> &context);
    // Clears the driver flag when it is still set (a derived device's disableDriver is not
    // called from here), then releases the context.
    virtual ~MDevice();

    MDevice(const MDevice &) = delete;
    MDevice &operator=(const MDevice &) = delete;

    // A derived device starts or stops its driver here and keeps the flag in step.
    virtual void enableDriver();
    virtual void disableDriver();
    virtual bool isDriverEnabled();

    const MSimpleSharedPointer<MApplicationContext> &getContext() const { return _context; }

protected:
    MSimpleSharedPointer<MApplicationContext> _context;
    // Read and written only on the thread that runs the device's life cycle (the main thread).
    bool _driverEnabled = false;
};

} // namespace vorlund
