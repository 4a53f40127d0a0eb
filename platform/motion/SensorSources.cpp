// The sensor sources by name.
#include "platform/motion/SensorSources.h"

#include "platform/foundation/ProgramOptions.h"
#include "platform/location/GpsdLocationSource.h"
#include "platform/motion/IioMotionSource.h"
#include "platform/motion/ReplaySource.h"
#include "platform/motion/SensorRecordingFile.h"
#include "platform/motion/SimulatedDevice.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace platform::motion {
namespace {

// Packs one object that is both a motion source and a location source into SensorSources, with
// both pointers set to it and no warning or recording. The simulated device and replays use it.
template <class Source> SensorSources both(std::shared_ptr<Source> source) {
    return {source, source, {}, {}};
}

// A source's name taken apart.
struct SourceName {
    // Only the fields of the parsed kind are filled in: `file` for a replay, `host` and `port` for
    // gpsd. The others keep their defaults.
    enum class Kind { automatic, iio, simulated, replay, gpsd } kind = Kind::automatic;
    std::string file;               // replay
    std::string host = "localhost"; // gpsd: gpsd's own defaults
    std::string port = "2947";
};

const std::string replayPrefix = "replay:";
const std::string gpsdName = "gpsd";
// The forms a name may take, as a refusal lists them: every source's, and those that give
// locations.
const std::string everySource = "auto, iio, simulated, replay:<file> or gpsd[:<host>[:<port>]]";
const std::string locationSources = "auto, simulated, replay:<file> or gpsd[:<host>[:<port>]]";

// Parses the name into its kind and parts without opening anything. `forms` is used only in the
// refusal for text that matches no form, so the location reader can leave iio out of the list.
// Matching is exact and case-sensitive, so "Auto" is refused.
Outcome<SourceName> sourceName(std::string_view text, const std::string &forms = everySource) {
    SourceName name;
    if (text == "auto" || text == "iio" || text == "simulated") {
        name.kind = text == "auto"  ? SourceName::Kind::automatic
                    : text == "iio" ? SourceName::Kind::iio
                                    : SourceName::Kind::simulated;
        return name;
    }
    if (text.starts_with(replayPrefix)) {
        name.kind = SourceName::Kind::replay;
        // Everything after "replay:" is the file, colons included. "replay:" with nothing after it
        // is refused.
        name.file = text.substr(replayPrefix.size());
        if (name.file.empty()) {
            return Failure{"needs a file after " + replayPrefix};
        }
        return name;
    }
    // The text must be exactly "gpsd" or begin with "gpsd:", so "gpsdx" falls through to the final
    // refusal.
    if (text == gpsdName || text.starts_with(gpsdName + ":")) {
        name.kind = SourceName::Kind::gpsd;
        if (text == gpsdName) {
            return name;
        }
        // The port follows the last colon, so that a host may hold colons of its own.
        const std::string_view address = text.substr(gpsdName.size() + 1);
        // With no colon, substr(0, npos) takes the whole address as the host and the default port
        // stays. For example, "gpsd:example" gives host "example" and port "2947".
        // "gpsd:example:1234" gives host "example" and port "1234". "gpsd:" and "gpsd::1234" are
        // refused for their empty host.
        const std::size_t colon = address.rfind(':');
        name.host = address.substr(0, colon);
        if (name.host.empty()) {
            return Failure{"needs a host in gpsd:<host>[:<port>], not \"" + std::string(text) +
                           "\""};
        }
        if (colon != std::string_view::npos) {
            // The library would take any text as the port and fail only at each connection.
            const std::string_view port = address.substr(colon + 1);
            // Text that is not a whole number in 1..65535 is refused here, such as "0" or "http".
            if (!wholeNumberValue(port, 1, 65535)) {
                return Failure{"needs a port from 1 to 65535 in gpsd:<host>:<port>, not \"" +
                               std::string(port) + "\""};
            }
            name.port = port;
        }
        return name;
    }
    return Failure{"needs " + forms + ", not \"" + std::string(text) + "\""};
}

} // namespace

Outcome<std::string> sensorSourceValue(std::string_view name) {
    // Only the form is checked. The caller gets back the text unchanged, and openSensorSources
    // parses it again when the source is opened.
    if (const Outcome<SourceName> read = sourceName(name); !read) {
        return Failure{read.error()};
    }
    return std::string(name);
}

Outcome<std::string> locationSourceValue(std::string_view name) {
    const Outcome<SourceName> read = sourceName(name, locationSources);
    if (!read) {
        return Failure{read.error()};
    }
    // "iio" parses as a valid form and is refused only here. The message has the same shape as
    // sourceName's refusal but lists the location forms.
    if (read.value().kind == SourceName::Kind::iio) {
        return Failure{"needs " + locationSources + ", not \"" + std::string(name) + "\""};
    }
    return std::string(name);
}

bool isLocationSource(std::string_view name) {
    const Outcome<SourceName> read = sourceName(name);
    // Only gpsd names give true. "simulated" and "replay:" give false, even though
    // openSensorSources fills their location too. A name that does not parse also gives false
    // rather than an error.
    return read && read.value().kind == SourceName::Kind::gpsd;
}

Outcome<void> recordingSparesTheReplay(std::string_view name, const std::string &recordTo) {
    const Outcome<SourceName> read = sourceName(name);
    // A name that does not parse, or is not a replay, has no file that recording could overwrite.
    if (!read || read.value().kind != SourceName::Kind::replay) {
        return {};
    }
    // False, without an error to heed, when either is missing: no file is both then.
    std::error_code unknown;
    if (!std::filesystem::equivalent(read.value().file, recordTo, unknown)) {
        return {};
    }
    return Failure{"--record \"" + recordTo + "\" is the recording that --source \"" +
                   std::string(name) + "\" plays: recording onto it would destroy it"};
}

Outcome<SensorSources> openSensorSources(const std::string &name, const SourceNotices &notices) {
    // Parse errors get the prefix "the sensor source ". For example: "the sensor source needs a
    // file after replay:".
    const Outcome<SourceName> read = sourceName(name);
    if (!read) {
        return Failure{"the sensor source " + read.error()};
    }
    const SourceName &source = read.value();
    switch (source.kind) {
    case SourceName::Kind::gpsd: {
        // Motion as "auto" finds it, location from the daemon.
        SensorSources sources = openSensorSources("auto", notices).value();
        sources.location =
            std::make_shared<location::GpsdLocationSource>(source.host, source.port, notices);
        return sources;
    }
    case SourceName::Kind::automatic:
    case SourceName::Kind::iio: {
        // Both "auto" and "iio" try the IIO sensors first. IIO gives motion alone, so location
        // stays null.
        auto iio = IioMotionSource::open(notices);
        if (iio) {
            return SensorSources{iio.value(), nullptr, {}, {}};
        }
        // Only an explicit "iio" reports why the sensors could not be opened. "auto" falls back to
        // the simulated device, which supplies locations as well.
        if (source.kind == SourceName::Kind::iio) {
            return Failure{iio.error()};
        }
        return both(std::make_shared<SimulatedDevice>());
    }
    case SourceName::Kind::simulated:
        return both(std::make_shared<SimulatedDevice>());
    case SourceName::Kind::replay: {
        // The recording file is opened here, so a missing or unreadable file fails at start-up
        // rather than during playback.
        auto recording = SensorRecordingFile::open(source.file);
        if (!recording) {
            return Failure{recording.error()};
        }
        SensorSources sources = both(std::make_shared<ReplaySource>(recording.value()));
        // The same recording object is shared by the ReplaySource and `sources.recording`. The
        // warning is whatever cutShort reports about it.
        sources.warning = recording.value()->cutShort();
        sources.recording = recording.value();
        return sources;
    }
    }
    // Every enumerator returns inside the switch, so this line is reached only for a kind value
    // outside them.
    return Failure{"the sensor source " + name + " is of no known kind"};
}

} // namespace platform::motion
