// The model Reference of the sensor store's classes, by value: the sensor device builds its tree
// mirror of the sensor store for this model.
#pragma once

#include "vorlund/Reference.h"
#include "vorlund/models/SensorModelVocabulary.h"

namespace vorlund::sensor {

// {SensorModel key, "", 0}, equal to getModel of every sensor class.
inline Reference sensorModelReference() {
    return Reference(SensorModelVocabulary::modelKey, MIdentifierCRef());
}

} // namespace vorlund::sensor
