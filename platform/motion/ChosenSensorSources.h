// The sensor sources the program chose at start-up (its --source option), the one place the
// application context's sensor-device factory takes its device's sources from: chosen once, as
// the camera source is, before the device start-up reaches the sensors.
#pragma once

#include "platform/motion/SensorSources.h"

namespace platform::motion {

// The chosen sources; while none are, a new opening of "auto" (the IIO sensors when there are
// any, else the simulated device). Any thread.
SensorSources chosenSensorSources();
// Sources without motion choose none again.
void chooseSensorSources(SensorSources sources);

} // namespace platform::motion
