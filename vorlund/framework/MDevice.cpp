// The device base: the context it was made with and the driver flag.
#include "vorlund/framework/MDevice.h"

#include "vorlund/framework/MApplicationContext.h"

namespace vorlund {

MDevice::MDevice(const MSimpleSharedPointer<MApplicationContext> &context) : _context(context) {}

MDevice::~MDevice() {
    _driverEnabled = false;
    _context.reset();
}

void MDevice::enableDriver() {
    _driverEnabled = true;
}

void MDevice::disableDriver() {
    _driverEnabled = false;
}

bool MDevice::isDriverEnabled() {
    return _driverEnabled;
}

} // namespace vorlund
