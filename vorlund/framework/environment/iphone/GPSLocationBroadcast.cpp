// The process-wide broadcaster. Start and stop take no lock: the main thread alone calls them.
#include "vorlund/framework/environment/iphone/GPSLocationBroadcast.h"

#include "platform/foundation/NotificationCenterImpl.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"
#include "vorlund/framework/sensor/iphone/BroadcastGPSLocation.h"

#include <memory>

namespace {

// Never destroyed: a broadcaster still on at exit is not torn down during static destruction.
BroadcastGPSLocation *&broadcaster() {
    static BroadcastGPSLocation *holder = nullptr;
    return holder;
}

} // namespace

void GPSLocationBroadcast::startBroadcasting() {
    if (broadcaster()) {
        return;
    }
    broadcaster() = std::make_unique<BroadcastGPSLocation>(
                        vorlund::MSimpleSharedPointer<vorlund::MApplicationContext>(
                            new vorlund::IPhoneApplicationContext),
                        platform::NotificationCenterImpl::defaultCenter())
                        .release();
}

void GPSLocationBroadcast::stopBroadcasting() {
    // Deleted before the holder empties, as its destructor may still reach the sensor device.
    delete broadcaster();
    broadcaster() = nullptr;
}

bool GPSLocationBroadcast::isBroadcasting() {
    return broadcaster() != nullptr;
}
