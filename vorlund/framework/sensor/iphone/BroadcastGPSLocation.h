// The location broadcast's listener: it subscribes to location readings like any consumer of the
// sensor device (one Location reading object under the store's LocationInput) and republishes
// each reading as the notification "MGPSNotificationUpdate", so that code outside the framework
// can follow the position without a listener of its own.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/Reference.h"
#include "vorlund/framework/MApplicationContext.h"
#include "vorlund/framework/sensor/SensorUpdateListener.h"

namespace platform {
class NotificationCenter;
}

class BroadcastGPSLocation : public vorlund::sensor::SensorUpdateListener {
public:
    // The notification posted for every location reading: no object; the reading's seven doubles
    // under their attribute names (no time stamp), each as the shortest text that reads back as
    // exactly that double.
    static constexpr const char *updateNotification = "MGPSNotificationUpdate";

    // Puts a Location reading object under the first LocationInput of the process-wide sensor
    // device's store (reached through the context, made when there is none) and listens to it.
    // Without a LocationInput it stays idle: nothing is put, nothing is registered, and an input
    // added later is not picked up. The notification centre outlives the broadcaster.
    BroadcastGPSLocation(const vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> &context,
                         platform::NotificationCenter &notificationCenter);
    // Removes the reading object (letting the device stop the location sensor when it was the
    // last one), then the registration; once it returns no reading reaches the broadcaster.
    ~BroadcastGPSLocation() override;

    BroadcastGPSLocation(const BroadcastGPSLocation &) = delete;
    BroadcastGPSLocation &operator=(const BroadcastGPSLocation &) = delete;

    // Posts the notification for a Location reading; any other object is ignored.
    void sensorUpdated(vorlund::sensor::SensorDevice *device, vorlund::MetaObject *current,
                       vorlund::MetaObject *previous) override;

    // The broadcaster's reading object, or the none Reference while idle.
    const vorlund::Reference &getReading() const { return _reading; }

private:
    vorlund::MSimpleSharedPointer<vorlund::sensor::SensorUpdateListener> asListener();

    // Holds nothing but reaches the device anew in the destructor, as the device's holder may
    // have been refilled in between.
    vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> _context;
    platform::NotificationCenter &_notificationCenter;
    vorlund::Reference _reading;
};
