// Readings through the sensor device, as the driver's thread delivers them: with 0, 1, 2 and 8
// reading objects under the input and 1 to 4 listeners on each, against the processing step
// alone. Every benchmark also counts the heap allocations per reading.
#include "bench/support/AllocationCounter.h"
#include "tests/support/RecordingApplicationContext.h"
#include "tests/support/RecordingSensorDriver.h"
#include "vorlund/MValue.h"
#include "vorlund/framework/sensor/Accelerometer.h"
#include "vorlund/framework/sensor/AccelerometerInput.h"
#include "vorlund/framework/sensor/SensorDeviceSensorInputMetaData.h"
#include "vorlund/framework/sensor/SensorPreferences.h"
#include "vorlund/framework/sensor/iphone/IPhoneSensorDevice.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"
#include "vorlund/models/MetaModelBuilder.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace vorlund;
using namespace vorlund::sensor;

namespace {

class CountingListener : public SensorUpdateListener {
public:
    void sensorUpdated(SensorDevice *, MetaObject *current, MetaObject *) override {
        benchmark::DoNotOptimize(current);
        ++calls;
    }
    long calls = 0;
};

// A sensor store with the accelerometer input, a device over it and the process-wide
// preferences device, with orientation 1 and the axis swap on so that every step runs.
class SensorSetup {
public:
    SensorSetup() {
        MApplicationContext::preferencesDeviceHolder().reset();
        models::buildSensorModel(_store);
        auto driver = std::make_unique<testsupport::RecordingSensorDriver>(
            testsupport::RecordingSensorDriver::Inputs{std::make_shared<AccelerometerInput>()});
        _driver = driver.get();
        _device = std::make_unique<IPhoneSensorDevice>(_context, std::move(driver));
        _device->setStore(_store);
        _device->enableDriver();
        auto &preferences = *_context->getPreferencesDevice();
        preferences.setPreference(SensorPreferences::interfaceOrientation, MValue(int32_t(1)));
        preferences.setPreference(SensorPreferences::axisSwap, MValue(true));
    }
    ~SensorSetup() {
        _device->disableDriver();
        _device.reset();
        MApplicationContext::preferencesDeviceHolder().reset();
    }

    const Reference &input() const { return _driver->input(AccelerometerInput::vocabulary.type); }
    void subscribe(int objects, int listenersPerObject) {
        for (int i = 0; i < objects; ++i) {
            Accelerometer reading(input(), 0);
            _store->put(reading);
            for (int j = 0; j < listenersPerObject; ++j) {
                _device->addSensorUpdateListener(reading.getReference(),
                                                 SensorDevice::Listener::nonOwning(&listener));
            }
        }
    }
    SensorDevice &device() { return *_device; }
    MSimpleSharedPointer<MApplicationContext> &context() { return _context; }

    CountingListener listener;

private:
    MSimpleSharedPointer<MApplicationContext> _context{
        new testsupport::RecordingApplicationContext};
    MSimpleSharedPointer<MetaObjectStore> _store{new StructMetaObjectContainerImpl()};
    testsupport::RecordingSensorDriver *_driver = nullptr;
    std::unique_ptr<IPhoneSensorDevice> _device;
};

// A sample that moves a little each time, so that the smoothing never settles.
void fill(Accelerometer &reading, long step) {
    reading.x = 0.01f * float(step % 50);
    reading.y = -1.0f;
    reading.z = 0.05f;
}

void ReadingThroughTheDevice(benchmark::State &state) {
    SensorSetup setup;
    setup.subscribe(int(state.range(0)), int(state.range(1)));
    Accelerometer reading;
    long step = 0;
    {
        benchsupport::AllocationCount count(state);
        for (auto _ : state) {
            fill(reading, ++step);
            setup.device().updateSensorInput(setup.input(), reading, true, true);
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["listener calls"] =
        benchmark::Counter(double(setup.listener.calls), benchmark::Counter::kAvgIterations);
}
BENCHMARK(ReadingThroughTheDevice)
    ->ArgNames({"objects", "listeners"})
    ->Args({0, 1})
    ->ArgsProduct({{1, 2, 8}, {1, 2, 3, 4}});

// The processing step with the two preference reads, as the device runs it for every reading.
void ProcessingAlone(benchmark::State &state) {
    SensorSetup setup;
    SensorDeviceSensorInputMetaData record;
    Accelerometer reading;
    long step = 0;
    {
        benchsupport::AllocationCount count(state);
        for (auto _ : state) {
            fill(reading, ++step);
            record.processSensorReading(setup.context(), &reading, true, true);
            benchmark::DoNotOptimize(reading.x);
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ProcessingAlone);

// Calibration, smoothing and orientation without the preference reads.
void ProcessingWithoutPreferenceReads(benchmark::State &state) {
    SensorDeviceSensorInputMetaData record;
    Accelerometer reading;
    long step = 0;
    {
        benchsupport::AllocationCount count(state);
        for (auto _ : state) {
            fill(reading, ++step);
            record.processSensorReading(reading, true, true, {1, true});
            benchmark::DoNotOptimize(reading.x);
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(ProcessingWithoutPreferenceReads);

} // namespace
