// The device base: the context it was made with and the driver flag.
#include "vorlund/framework/MDevice.h"

#include "vorlund/framework/MApplicationContext.h"

namespace vorlund {

MDevice::MDevice(const MSimpleSharedPointer<MApplicationContext> &context) : context(context) {}

MDevice::~MDevice() {
    driverEnabled = false;
    context.reset();
}

void MDevice::enableDriver() {
    driverEnabled = true;
}

void MDevice::disableDriver() {
    driverEnabled = false;
}

bool MDevice::isDriverEnabled() {
    return driverEnabled;
}

} // namespace vorlund
