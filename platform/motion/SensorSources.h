// Choosing the sensor sources at start-up, as the program's video output is chosen: by name, or
// the hardware that is found and else the simulated device.
#pragma once

#include "platform/Outcome.h"
#include "platform/location/LocationSource.h"
#include "platform/log/SourceNotices.h"
#include "platform/motion/MotionSource.h"

#include <memory>
#include <string>
#include <string_view>

namespace platform::motion {

class SensorRecordingFile;

struct SensorSources {
    std::shared_ptr<MotionSource> motion;
    // Empty when the source has no location.
    std::shared_ptr<location::LocationSource> location;
    // For the program to say once when not empty: what the source leaves out (the cut last
    // line of a recording).
    std::string warning;
    // The recording a replay plays, or empty: for a program to hear of it when it changes
    // while it plays (SensorRecordingFile::whenStreamsFail).
    std::shared_ptr<const SensorRecordingFile> recording;
};

// "auto" (the IIO sensors when there are any, else the simulated device), "iio", "simulated",
// "replay:<file>", or "gpsd[:<host>[:<port>]]" (motion as "auto" finds it, location from the GPS
// daemon, by default at localhost:2947, the port a number from 1 to 65535); or why the named
// source cannot be had. "auto" always succeeds. What the IIO sensors and the GPS daemon's
// source say beside their readings goes to the notices (SourceNotices.h).
Outcome<SensorSources> openSensorSources(const std::string &name,
                                         const SourceNotices &notices = logNotice);

// The reader of a program's --source option (platform/foundation/ProgramOptions.h): the name
// when it has one of the forms above, whether or not that source can be had when it is opened;
// else what is wrong with it, as the other readers say it:
//
//   "bogus"             needs auto, iio, simulated, replay:<file> or gpsd[:<host>[:<port>]],
//                       not "bogus"
//   "gpsd:localhost:0"  needs a port from 1 to 65535 in gpsd:<host>:<port>, not "0"
//   "replay:"           needs a file after replay:
Outcome<std::string> sensorSourceValue(std::string_view name);
// The same for a program that shows locations alone (the GPS distance screen): every form but
// "iio", whose sensors give none.
//
//   "iio"               needs auto, simulated, replay:<file> or gpsd[:<host>[:<port>]], not "iio"
Outcome<std::string> locationSourceValue(std::string_view name);

// Whether the named source (of a form sensorSourceValue takes) is chosen for its locations, the
// GPS daemon's, so that a program shows them without being asked.
bool isLocationSource(std::string_view name);

// For a program that records what its source gives (--record): what is wrong with recording to
// `recordTo` while the source named `name` plays, checked before anything is opened for writing.
// A replay of that very file would have it emptied before it is read, so the files are compared,
// not their names: a link to it, a hard link, a relative path all name the recording. A record
// file that does not exist yet is another file.
//
//   "replay:a.rec", "./a.rec"   --record "./a.rec" is the recording that --source "replay:a.rec"
//                               plays: recording onto it would destroy it
Outcome<void> recordingSparesTheReplay(std::string_view name, const std::string &recordTo);

} // namespace platform::motion
