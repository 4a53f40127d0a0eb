// The GPS daemon (gpsd) as a location source, through libgps: a watch on the daemon's reports
// while location updates run, each position fix (two- or three-dimensional) handed over as a
// location:
//
//   location             from the fix
//   latitude, longitude  latitude, longitude (degrees)
//   horizontalAccuracy   eph, the estimated horizontal error (metres); -1 when not known
//   altitude             altMSL, above mean sea level (metres), in a 3-D fix that has it; else
//                        not known
//   verticalAccuracy     epv (metres) with that altitude; -1 when not known or without altitude
//   speed                speed over ground (metres per second); -1 when not known
//   course               track, degrees from true north; -1 when not known
//
// A fix no place on the earth can have (a negative error estimate, an infinite value, or a
// location ImpossibleLocation.h refuses) comes from a daemon that lies or a receiver that fails:
// it is dropped, and the first of a connection is said in one line. A line of the daemon
// longer than any report is skipped up to its end (GpsdReportLines.h), the first of a
// connection said too; the connection goes on, and the reports after it arrive.
//
// One thread of the source talks to the daemon. It connects at a start, and when the daemon
// cannot be reached or the connection breaks it reports the failure through the error handler
// and tries again a second later, for as long as updates run. A daemon that stays out of reach
// is reported once: the tries after a failure fail quietly until a connection works again. A stop
// wakes the thread from its wait on the socket and returns at once; the thread is joined when the
// source goes.
#pragma once

#include "platform/location/LocationSource.h"
#include "platform/log/SourceNotices.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

struct gps_data_t;

namespace platform::location {

class GpsdLocationSource : public LocationSource {
public:
    // The daemon at host and port (gpsd's own defaults: "localhost", "2947"); what is dropped or
    // skipped is said through the notices. The program ends when the system refuses the
    // source's thread (ThreadStart.h).
    explicit GpsdLocationSource(std::string host = "localhost", std::string port = "2947",
                                SourceNotices notices = logNotice);
    ~GpsdLocationSource() override;
    GpsdLocationSource(const GpsdLocationSource &) = delete;
    GpsdLocationSource &operator=(const GpsdLocationSource &) = delete;

    // Location is offered whenever the source is chosen; whether the daemon answers shows once
    // updates run.
    bool isLocationServicesEnabled() const override { return true; }
    void startUpdatingLocation(LocationHandler onLocation, ErrorHandler onError) override;
    void stopUpdatingLocation() override;

    // The location a report of the daemon holds, when it holds a position fix.
    static bool locationOfFix(const gps_data_t &report, LocationSample &location);
    // Why the report's fix cannot be on the earth, or nullptr when it can. Unknown values (not a
    // number, as the daemon sends them) are no reason.
    static const char *impossibilityOfFix(const gps_data_t &report);

private:
    struct Handlers {
        LocationHandler onLocation;
        ErrorHandler onError;
    };
    struct Connection;

    void run();
    // Reads reports until updates stop or the connection breaks (reported).
    void watch(Connection &connection, const std::shared_ptr<const Handlers> &handlers);
    // Waits until the socket has data (true) or the source is woken (false).
    bool waitForData(int socket);
    void wake();
    std::shared_ptr<const Handlers> currentHandlers();

    const std::string _host;
    const std::string _port;
    const SourceNotices _notices;
    // Written by a stop or by the destructor, so that a thread waiting on the socket wakes.
    int _wakeFd = -1;

    std::mutex _mutex;
    std::condition_variable _changed;
    // The handlers of the current run of updates; empty while updates are stopped.
    std::shared_ptr<const Handlers> _handlers;
    bool _quit = false;
    std::thread _thread;
};

} // namespace platform::location
