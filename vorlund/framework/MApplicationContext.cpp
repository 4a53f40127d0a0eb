// The process-wide device holders and the one rule by which users reach a device.
#include "vorlund/framework/MApplicationContext.h"

#include "vorlund/framework/PreferencesDevice.h"

namespace vorlund {
namespace {

// Reads the holder; when it is empty, lets the factory fill it and reads it again.
template <class Device>
MSimpleSharedPointer<Device> reachDevice(MSimpleSharedPointer<Device> &holder,
                                         MApplicationContext &context,
                                         void (MApplicationContext::*factory)()) {
    if (!holder) {
        (context.*factory)();
    }
    return holder;
}

// Devices live until the process ends, so their holders are never destroyed: no device is torn
// down during static destruction while another part of the program may still use it.
template <class Device> MSimpleSharedPointer<Device> &processWideHolder() {
    static auto *const holder = new MSimpleSharedPointer<Device>();
    return *holder;
}

} // namespace

MSimpleSharedPointer<preferences::PreferencesDevice> &
MApplicationContext::preferencesDeviceHolder() {
    return processWideHolder<preferences::PreferencesDevice>();
}

MSimpleSharedPointer<preferences::PreferencesDevice> MApplicationContext::getPreferencesDevice() {
    return reachDevice(preferencesDeviceHolder(), *this,
                       &MApplicationContext::createPreferencesDevice);
}

} // namespace vorlund
