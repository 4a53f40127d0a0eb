// The copy of a reading into a subscribed reading object, which happens once per sample and
// subscriber: the assign from a MetaObject (which first checks the class) and the typed assign,
// against copying a plain struct of the same fields. And the by-index attribute read of a scene
// component against reading it from a table of values.
#include "vorlund/MValue.h"
#include "vorlund/framework/opengl/GLDrawArrays.h"
#include "vorlund/framework/sensor/MagneticField.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace vorlund;

namespace {

struct PlainReading {
    Reference parent;
    Reference self;
    float x, y, z;
    MDateTime timestamp;
    float heading, trueHeading, accuracy;
};

sensor::MagneticField sampleReading() {
    sensor::MagneticField reading(Reference(sensor::MagneticField::vocabulary.type, 0x11), 0x22);
    reading.x = 12.5f;
    reading.heading = 271.0f;
    reading.timestamp = MDateTime{1700000000, 250000};
    return reading;
}

void assignFromMetaObject(benchmark::State &state) {
    const sensor::MagneticField source = sampleReading();
    const MetaObject &asMetaObject = source;
    sensor::MagneticField target;
    for (auto _ : state) {
        target.assign(asMetaObject);
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(assignFromMetaObject);

void assignTyped(benchmark::State &state) {
    const sensor::MagneticField source = sampleReading();
    sensor::MagneticField target;
    for (auto _ : state) {
        target.assign(source);
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(assignTyped);

void copyPlainStruct(benchmark::State &state) {
    const sensor::MagneticField reading = sampleReading();
    const PlainReading source{
        reading.getPartOf(), reading.getReference(), reading.x,       reading.y,
        reading.z,           reading.timestamp,      reading.heading, reading.trueHeading,
        reading.accuracy};
    PlainReading target{};
    for (auto _ : state) {
        target = source;
        benchmark::DoNotOptimize(target);
    }
}
BENCHMARK(copyPlainStruct);

void readAttributeByIndex(benchmark::State &state) {
    const opengl::GLDrawArrays component;
    const MetaObject &object = component;
    int32_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(object.getAttribute(index));
        index = index == 29 ? 0 : index + 1;
    }
}
BENCHMARK(readAttributeByIndex);

// The design the typed fields replace: an object that keeps its attributes as a table of values.
void readAttributeFromValueTable(benchmark::State &state) {
    const opengl::GLDrawArrays component;
    std::vector<MValue> values;
    for (int32_t index = 0; index < component.getAttributeCount(); ++index) {
        values.push_back(component.getAttribute(index));
    }
    size_t index = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(MValue(values[index]));
        index = index == 29 ? 0 : index + 1;
    }
}
BENCHMARK(readAttributeFromValueTable);

} // namespace
