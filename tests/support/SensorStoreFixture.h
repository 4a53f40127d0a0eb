// The pieces every sensor-device test starts from: an application context whose preferences
// device is storage-free (put into the process-wide holder for the test and taken out after),
// and an in-memory store holding the SensorModel.
#pragma once

#include "tests/support/RecordingApplicationContext.h"
#include "vorlund/MValue.h"
#include "vorlund/framework/PreferencesDevice.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"
#include "vorlund/models/MetaModelBuilder.h"

#include <gtest/gtest.h>

namespace testsupport {

class SensorStoreFixture : public ::testing::Test {
protected:
    SensorStoreFixture() {
        vorlund::MApplicationContext::preferencesDeviceHolder().reset();
        vorlund::models::buildSensorModel(store);
    }
    ~SensorStoreFixture() override {
        vorlund::MApplicationContext::preferencesDeviceHolder().reset();
    }

    vorlund::preferences::PreferencesDevice &preferences() {
        return *context->getPreferencesDevice();
    }
    void setPreference(vorlund::MUniqueId id, const vorlund::MValue &value) {
        preferences().setPreference(id, value);
    }

    vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> context{
        new RecordingApplicationContext};
    vorlund::MSimpleSharedPointer<vorlund::MetaObjectStore> store{
        new vorlund::StructMetaObjectContainerImpl()};
};

} // namespace testsupport
