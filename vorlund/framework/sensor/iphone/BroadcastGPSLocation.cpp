// Subscription, unsubscription and the notification of the location broadcast.
#include "vorlund/framework/sensor/iphone/BroadcastGPSLocation.h"

#include "platform/foundation/NotificationCenter.h"
#include "vorlund/framework/sensor/Location.h"
#include "vorlund/framework/sensor/LocationInput.h"
#include "vorlund/framework/sensor/SensorDevice.h"
#include "vorlund/metaobject/MCriterionTrue.h"
#include "vorlund/metaobject/MetaObjectStore.h"

#include <cassert>
#include <charconv>
#include <string>
#include <system_error>

using vorlund::MSimpleSharedPointer;
using vorlund::sensor::Location;
using vorlund::sensor::SensorDevice;

namespace {

// The shortest text that reads back as exactly this double ("nan" and "inf" included).
std::string numberText(double value) {
    char text[32];
    // With no format given, to_chars writes the shortest form that reads back exactly; the longest
    // double in that form, such as -1.7976931348623157e+308, takes 24 characters, so 32 leave
    // room.
    const auto result = std::to_chars(text, text + sizeof text, value);
    assert(result.ec == std::errc());
    return std::string(text, result.ptr);
}

} // namespace

BroadcastGPSLocation::BroadcastGPSLocation(
    const MSimpleSharedPointer<vorlund::MApplicationContext> &context,
    platform::NotificationCenter &notificationCenter)
    : _context(context), _notificationCenter(notificationCenter) {
    const MSimpleSharedPointer<SensorDevice> device = SensorDevice::getSensorDevice(*_context);
    const MSimpleSharedPointer<vorlund::MetaObjectStore> store = device->getStore();
    const vorlund::MetaObjectList inputs =
        store->query(vorlund::Reference(), vorlund::sensor::LocationInput::vocabulary.type, false,
                     vorlund::MCriterionTrue(), 0, 1, vorlund::MStringCRef());
    // Without a LocationInput, _reading stays the none Reference, which the destructor takes as
    // the mark of an idle broadcaster.
    if (inputs->empty()) {
        return;
    }
    Location reading((*inputs)[0]->getReference(), 0);
    store->put(reading);
    // _reading is copied only after put, so it holds the reference the reading object has once it
    // is in the store.
    _reading = reading.getReference();
    // The listener is registered for the reading object's reference, not for the input's.
    device->addSensorUpdateListener(_reading, asListener());
}

BroadcastGPSLocation::~BroadcastGPSLocation() {
    // An empty type or a zero instance id means the constructor returned early, so there is
    // nothing to remove and nothing to unregister.
    if (_reading.type.empty() || _reading.instanceId == 0) {
        return;
    }
    const MSimpleSharedPointer<SensorDevice> device = SensorDevice::getSensorDevice(*_context);
    device->getStore()->remove(_reading);
    device->removeSensorUpdateListener(_reading, asListener());
}

void BroadcastGPSLocation::sensorUpdated(SensorDevice * /*device*/, vorlund::MetaObject *current,
                                         vorlund::MetaObject * /*previous*/) {
    const auto *location = dynamic_cast<const Location *>(current);
    // The cast and the type compare must both pass, so an object of a class derived from Location
    // but of another type is ignored as well.
    if (location == nullptr || !(current->getType() == Location::vocabulary.type)) {
        return;
    }
    const Location &reading = *location;
    // The notification's name, an empty object part, then the seven key and text pairs.
    platform::Notification notification{updateNotification,
                                        {},
                                        {{"longitude", numberText(reading.longitude)},
                                         {"latitude", numberText(reading.latitude)},
                                         {"accuracy", numberText(reading.accuracy)},
                                         {"altitude", numberText(reading.altitude)},
                                         {"altitudeAccuracy", numberText(reading.altitudeAccuracy)},
                                         {"speed", numberText(reading.speed)},
                                         {"course", numberText(reading.course)}}};
    _notificationCenter.post(notification);
}

MSimpleSharedPointer<vorlund::sensor::SensorUpdateListener> BroadcastGPSLocation::asListener() {
    // Non-owning: the device's registration does not keep the broadcaster alive, so the destructor
    // must unregister before the object goes.
    return MSimpleSharedPointer<vorlund::sensor::SensorUpdateListener>::nonOwning(this);
}
