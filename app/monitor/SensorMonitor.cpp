// sensor-monitor: prints the processed readings of the sensor framework, one line each, from
// the chosen source, so that a source can be checked without the instrument. Its preferences
// (orientation, axis swap, accelerometer source, magnetometer smoothing) live in its own user
// defaults and can be set from the command line.
#include "platform/foundation/EndingSignals.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/OutOfMemory.h"
#include "platform/foundation/PlistUserDefaults.h"
#include "platform/foundation/ProcessSurroundings.h"
#include "platform/foundation/ProgramOptions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/StandardOutput.h"
#include "platform/location/LocationFailureRelay.h"
#include "platform/log/SystemLog.h"
#include "platform/motion/RecordingSource.h"
#include "platform/motion/ReplaySource.h"
#include "platform/motion/SensorRecordingFile.h"
#include "platform/motion/SensorSources.h"
#include "vorlund/MUniqueIdGenerator.h"
#include "vorlund/MValue.h"
#include "vorlund/framework/MApplicationContext.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"
#include "vorlund/framework/environment/iphone/OSXPreferencesDevice.h"
#include "vorlund/framework/sensor/Accelerometer.h"
#include "vorlund/framework/sensor/AccelerometerInput.h"
#include "vorlund/framework/sensor/Gyrometer.h"
#include "vorlund/framework/sensor/GyrometerInput.h"
#include "vorlund/framework/sensor/Location.h"
#include "vorlund/framework/sensor/LocationInput.h"
#include "vorlund/framework/sensor/MagneticField.h"
#include "vorlund/framework/sensor/MagneticFieldInput.h"
#include "vorlund/framework/sensor/SensorPreferences.h"
#include "vorlund/framework/sensor/iphone/IPhoneSensorDevice.h"
#include "vorlund/framework/sensor/iphone/IPhoneSensorDriver.h"
#include "vorlund/metaobject/MCriterionTrue.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"
#include "vorlund/models/MetaModelBuilder.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vorlund;
using namespace vorlund::sensor;

namespace {

void printUsage(std::FILE *stream) {
    std::fputs(
        "usage: sensor-monitor [options]\n"
        "  --source <source>         where the samples come from: auto (the default: the IIO\n"
        "                            sensors when there are any, else the simulated device),\n"
        "                            iio, simulated, replay:<file>, a recording played at its\n"
        "                            own pace, or gpsd[:<host>[:<port>]], location from the GPS\n"
        "                            daemon (by default localhost:2947) with motion as auto\n"
        "  --record <file>           also write every sample of the source to the file\n"
        "  --sensors <list>          comma-separated: accelerometer, magnetic-field, gyrometer,\n"
        "                            location (default: accelerometer,magnetic-field, and\n"
        "                            location too from gpsd)\n"
        "  --count <n>               stop after n readings, n from 1 (default: run until\n"
        "                            interrupted);\n"
        "                            a recording that ends first ends the run with a line that\n"
        "                            says how many there were (status 1 when fewer than n)\n"
        "  --orientation <0-3>       interface orientation the readings are turned to\n"
        "  --axis-swap <0|1>         swap x and y after the orientation\n"
        "  --accelerometer-source <0|2>  2 takes the acceleration from device-motion gravity\n"
        "  --magnetometer-smoothing <0|1>  the adaptive table for the magnetic field\n",
        stream);
}

// The tool's own context: preferences in its own user defaults; the rest as the program's.
class MonitorContext : public IPhoneApplicationContext {
public:
    void createPreferencesDevice() override {
        static platform::PlistUserDefaults userDefaults(
            platform::PlistUserDefaults::fileForApplication("sensor-monitor"));
        preferencesDeviceHolder() = MSimpleSharedPointer<preferences::PreferencesDevice>(
            new preferences::OSXPreferencesDevice(
                MSimpleSharedPointer<MApplicationContext>(new MonitorContext), userDefaults,
                platform::NotificationCenterImpl::defaultCenter()));
    }
    // The tool makes its own device over the chosen source.
    void createSensorDevice() override {}
};

// A value of a reading as printed: a double (a location's) as the shortest text that reads back
// as it, as the recordings write it, where its own text would show every digit of its binary
// form ("17.100000000000001"); any other value as its own text (a float to seven digits).
std::string printedValue(const MValue &value) {
    if (value.getType() != MValue::typeDouble) {
        return value.toString().toUtf8();
    }
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value.getDouble()).ptr);
}

// Prints every reading it hears and counts them.
class PrintingListener : public SensorUpdateListener {
public:
    explicit PrintingListener(long limit) : _limit(limit) {}

    void sensorUpdated(SensorDevice *, MetaObject *current, MetaObject *) override {
        // Readings go on while the main loop ends the run: no more than asked for is printed.
        // The device hands over one reading at a time, so the count needs no more than this.
        if (done()) {
            return;
        }
        std::string line = current->getType().type.text();
        const MIdentifierCRef *names = current->getAttributeNames();
        for (int32_t index = 0; index < current->getAttributeCount(); ++index) {
            line += ' ';
            line += names[index].text();
            line += '=';
            line += printedValue(current->getAttribute(index));
        }
        // Whoever reads the lines may go away (`sensor-monitor | head -3`): the run ends then.
        if (const int error = platform::printLine(line); error != 0) {
            _outputLost = error;
            platform::RunLoop::postToMain([] {});
            return;
        }
        if (++_heard == _limit) {
            // Wakes the main run loop to look at done().
            platform::RunLoop::postToMain([] {});
        }
    }
    bool done() const { return (_limit > 0 && _heard >= _limit) || _outputLost != 0; }
    long heard() const { return _heard; }
    // Why the lines could not be written, or 0.
    int outputLost() const { return _outputLost; }

private:
    long _limit;
    std::atomic<long> _heard = 0;
    std::atomic<int> _outputLost = 0;
};

struct SensorChoice {
    const char *name;
    const Reference &inputClass;
    const Reference &readingClass;
};

const SensorChoice sensorChoices[] = {
    {"accelerometer", AccelerometerInput::vocabulary.type, Accelerometer::vocabulary.type},
    {"magnetic-field", MagneticFieldInput::vocabulary.type, MagneticField::vocabulary.type},
    {"gyrometer", GyrometerInput::vocabulary.type, Gyrometer::vocabulary.type},
    {"location", LocationInput::vocabulary.type, Location::vocabulary.type},
};

// What the command line asks for.
struct Options {
    bool help = false;
    std::string sources = "auto";
    // Not given: the default of the source (defaultSensors).
    std::optional<std::string> sensors;
    std::string recordTo;
    long count = 0;
    std::vector<std::pair<MUniqueId, MValue>> settings;
};

// The sensors shown when none are named: the motion sensors, and the location of a source that
// is chosen for it.
std::string defaultSensors(const std::string &sources) {
    const std::string motion = "accelerometer,magnetic-field";
    return platform::motion::isLocationSource(sources) ? motion + ",location" : motion;
}

// Says a line of the program on standard error.
void say(const std::string &line) {
    std::fprintf(stderr, "sensor-monitor: %s\n", line.c_str());
}

// "--sensors" takes names of sensorChoices only: a misspelt one would silently print nothing.
platform::Outcome<std::string> sensorListValue(std::string_view text) {
    std::string names;
    for (const SensorChoice &choice : sensorChoices) {
        names += names.empty() ? "" : ", ";
        names += choice.name;
    }
    const platform::Failure wrong{"needs a comma-separated list of " + names + ", not \"" +
                                  std::string(text) + "\""};
    std::size_t start = 0;
    do {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string_view name = text.substr(start, comma - start);
        if (std::none_of(std::begin(sensorChoices), std::end(sensorChoices),
                         [&](const SensorChoice &choice) { return name == choice.name; })) {
            return wrong;
        }
        start = comma + 1;
    } while (start <= text.size());
    return std::string(text);
}

// A preference that takes whole numbers, set to the chosen one.
platform::Outcome<void> numberPreference(Options &options, MUniqueId id,
                                         platform::Outcome<std::string> chosen) {
    return platform::applyValue(std::move(chosen), [&](const std::string &value) {
        options.settings.emplace_back(id, MValue(int32_t(std::stoi(value))));
    });
}

// A preference that is on or off, "1" or "0".
platform::Outcome<void> switchPreference(Options &options, MUniqueId id, std::string_view text) {
    return platform::applyValue(
        platform::choiceValue(text, {"0", "1"}),
        [&](const std::string &value) { options.settings.emplace_back(id, MValue(value == "1")); });
}

// The options, each read into `options` (see platform/foundation/ProgramOptions.h).
std::vector<platform::ProgramOption> optionTable(Options &options) {
    return {
        {"--help", false, platform::setFlag(options.help)},
        {"--source", true,
         [&](std::string_view v) {
             return platform::store(options.sources, platform::motion::sensorSourceValue(v));
         }},
        {"--record", true,
         [&](std::string_view v) {
             return platform::store(options.recordTo, platform::nonEmptyValue(v));
         }},
        {"--sensors", true,
         [&](std::string_view v) { return platform::store(options.sensors, sensorListValue(v)); }},
        {"--count", true,
         [&](std::string_view v) {
             return platform::store(
                 options.count, platform::wholeNumberValue(v, 1, std::numeric_limits<long>::max()));
         }},
        {"--orientation", true,
         [&](std::string_view v) {
             return numberPreference(options, SensorPreferences::interfaceOrientation,
                                     platform::choiceValue(v, {"0", "1", "2", "3"}));
         }},
        {"--axis-swap", true,
         [&](std::string_view v) {
             return switchPreference(options, SensorPreferences::axisSwap, v);
         }},
        {"--accelerometer-source", true,
         [&](std::string_view v) {
             return numberPreference(options, SensorPreferences::accelerometerSource,
                                     platform::choiceValue(v, {"0", "2"}));
         }},
        {"--magnetometer-smoothing", true,
         [&](std::string_view v) {
             return switchPreference(options, SensorPreferences::magnetometerSmoothing, v);
         }},
    };
}

} // namespace

int main(int argc, char **argv) {
    platform::ProcessSurroundings::takeIn();
    platform::endWhenOutOfMemory("sensor-monitor");
    // SIGPIPE too: the recording is ended whole when the reader of the lines goes away.
    platform::EndingSignals::catchSignals({SIGINT, SIGTERM, SIGHUP, SIGPIPE});
    Options options;
    const std::vector<platform::ProgramOption> table = optionTable(options);
    if (const std::optional<int> end = platform::readProgramOptionsOrEnd(
            argc, argv, table, "sensor-monitor", options.help, printUsage, [&options] {
                return options.recordTo.empty() ? platform::Outcome<void>()
                                                : platform::motion::recordingSparesTheReplay(
                                                      options.sources, options.recordTo);
            })) {
        return *end;
    }
    const std::string &sources = options.sources;
    const std::string sensors = options.sensors.value_or(defaultSensors(sources));
    const std::string &recordTo = options.recordTo;
    const long count = options.count;
    const std::vector<std::pair<MUniqueId, MValue>> &settings = options.settings;
    // What the sources say beside their readings (a sensor they leave out, values they cannot
    // read, lines of a daemon they skip) is said here too when the log does not reach the user.
    auto opened = platform::motion::openSensorSources(sources, [](const std::string &notice) {
        platform::logNotice(notice);
        if (!platform::systemLogReachesStandardError()) {
            say(notice);
        }
    });
    if (!opened) {
        say(opened.error());
        return 1;
    }
    // Taken out, so that the driver alone owns the sources (below).
    std::shared_ptr<platform::motion::MotionSource> motion = std::move(opened.value().motion);
    std::shared_ptr<platform::location::LocationSource> location =
        std::move(opened.value().location);
    if (!opened.value().warning.empty()) {
        say(opened.value().warning);
    }
    if (location && !platform::systemLogReachesStandardError()) {
        // Why no location comes (a daemon out of reach), said once by the source, which the log
        // does not show here.
        location = std::make_shared<platform::location::LocationFailureRelay>(location, say);
    }
    // A recording ends: the run ends with it, whether or not --count readings came. Held only
    // until it is told so: the driver alone owns the sources.
    auto replay = std::dynamic_pointer_cast<platform::motion::ReplaySource>(motion);
    // Said at once, from the source's thread, as the replay or the recording fails; the
    // failed recording ends the run, which was to make it. Shared with the source's thread,
    // which may still be saying so while the program ends.
    const auto replayFailed = std::make_shared<std::atomic<bool>>(false);
    const auto recordingFailed = std::make_shared<std::atomic<bool>>(false);
    if (const auto &recording = opened.value().recording) {
        recording->whenStreamsFail([replayFailed](const std::string &failure) {
            say(failure);
            *replayFailed = true;
        });
    }
    if (!recordTo.empty()) {
        auto writer = platform::motion::SensorRecordingWriter::create(recordTo);
        if (!writer) {
            say(writer.error());
            return 1;
        }
        writer.value()->whenFailed([recordingFailed](const std::string &failure) {
            say(failure);
            *recordingFailed = true;
            platform::RunLoop::postToMain([] {});
        });
        auto recorder = std::make_shared<platform::motion::RecordingSource>(
            motion, location, std::move(writer).value());
        motion = recorder;
        location = recorder;
    }

    platform::RunLoop loop;
    // Set on the main thread, after the readings the recording's last samples made; shared with
    // the source's thread, which may still be telling the end while the program ends.
    const auto recordingEnded = std::make_shared<bool>(false);
    MSimpleSharedPointer<MApplicationContext> context(new MonitorContext);
    for (const auto &[id, value] : settings) {
        context->getPreferencesDevice()->setPreference(id, value);
    }
    MSimpleSharedPointer<MetaObjectStore> store(new StructMetaObjectContainerImpl());
    models::buildSensorModel(store);
    // The driver alone owns the sources, so that they stop (joining their threads) with it,
    // before the device that their handlers call goes.
    IPhoneSensorDevice device(
        context, std::make_unique<IPhoneSensorDriver>(std::move(motion), std::move(location),
                                                      &platform::RunLoop::postToMain));
    device.setStore(store);
    device.enableDriver();

    PrintingListener listener(count);
    std::vector<MSimpleSharedPointer<MetaObject>> subscriptions;
    for (const SensorChoice &choice : sensorChoices) {
        if (("," + sensors + ",").find(std::string(",") + choice.name + ",") == std::string::npos) {
            continue;
        }
        const auto inputs = store->query(Reference(), choice.inputClass, false, MCriterionTrue(), 0,
                                         1, MStringCRef());
        if (inputs->size() == 0) {
            std::fprintf(stderr, "sensor-monitor: the source offers no %s\n", choice.name);
            continue;
        }
        auto reading = store->getMetaModel()->createObject(choice.readingClass);
        reading->setPartOf((*inputs)[0]->getReference());
        // The put starts the sensor, and a recording hands over its first sample at once: the
        // listener is there before, under the id the object will have in the store.
        reading->setInstanceId(MUniqueIdGenerator::next());
        device.addSensorUpdateListener(reading->getReference(),
                                       SensorDevice::Listener::nonOwning(&listener));
        store->put(reading);
        subscriptions.push_back(reading);
    }
    if (subscriptions.empty()) {
        return 1;
    }
    // Told once every stream started has played its last sample; the readings of those samples
    // that go to the main run loop were posted before, so they are printed by then.
    if (replay) {
        replay->whenPlayedOut([recordingEnded] {
            platform::RunLoop::postToMain([recordingEnded] { *recordingEnded = true; });
        });
        replay.reset();
    }
    // Heading and location readings are handled on the main run loop, as in the program.
    loop.runUntil([&] { return listener.done() || *recordingEnded || *recordingFailed; },
                  std::numeric_limits<double>::infinity());
    int status = 0;
    if (listener.outputLost() != 0 && platform::EndingSignals::received() == 0) {
        std::fprintf(stderr, "sensor-monitor: cannot write the readings: %s\n",
                     std::strerror(listener.outputLost()));
        status = 1;
    } else if (*recordingFailed) {
        status = 1;
    } else if (!listener.done() && *recordingEnded) {
        std::fprintf(stderr, "sensor-monitor: the recording ended after %ld readings\n",
                     listener.heard());
        status = count > 0 ? 1 : 0;
    }
    if (*replayFailed) {
        status = 1;
    }
    for (const auto &reading : subscriptions) {
        device.removeSensorUpdateListener(reading->getReference(),
                                          SensorDevice::Listener::nonOwning(&listener));
        store->remove(reading);
    }
    device.disableDriver();
    return status;
}
