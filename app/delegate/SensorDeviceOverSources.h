// The process-wide sensor device over the sensor sources the program was given, put into the
// device holder with its driver still disabled (the start-up enables it). Like every device it
// lives until the process ends. Main thread, before the start-up reaches the sensors.
#pragma once

#include "platform/motion/SensorSources.h"

void createSensorDeviceOver(const platform::motion::SensorSources &sources);
