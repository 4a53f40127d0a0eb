// The watch on the GPS daemon and the fixes it reports.
#include "platform/location/GpsdLocationSource.h"

#include "platform/foundation/ThreadStart.h"
#include "platform/location/GpsdReportLines.h"
#include "platform/location/ImpossibleLocation.h"

#include <gps.h>

#include <cassert>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <optional>
#include <poll.h>
#include <pthread.h>
#include <string_view>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform::location {
namespace {

constexpr auto retryDelay = std::chrono::seconds(1);
// What one read takes from the socket: a few reports of the daemon.
constexpr std::size_t receiveSize = 16384;
constexpr std::string_view positionReport = "{\"class\":\"TPV\"";

double orInvalid(double value) {
    return std::isfinite(value) ? value : -1;
}

} // namespace

// One open connection to the daemon with the watch enabled; closed with the object.
struct GpsdLocationSource::Connection {
    gps_data_t data{};
    bool open = false;

    // Empty when connected, else why not.
    std::string connect(const std::string &host, const std::string &port) {
        if (gps_open(host.c_str(), port.c_str(), &data) != 0) {
            return "cannot reach gpsd at " + host + ":" + port + ": " + gps_errstr(errno);
        }
        open = true;
        if (gps_stream(&data, WATCH_ENABLE | WATCH_JSON, nullptr) != 0) {
            return "gpsd at " + host + ":" + port + " refuses the watch: " + gps_errstr(errno);
        }
        return {};
    }
    ~Connection() {
        if (open) {
            gps_stream(&data, WATCH_DISABLE, nullptr);
            gps_close(&data);
        }
    }
};

GpsdLocationSource::GpsdLocationSource(std::string host, std::string port, SourceNotices notices)
    : _host(std::move(host)), _port(std::move(port)), _notices(std::move(notices)),
      _wakeFd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    // Without the wake a stop still takes effect, at the daemon's next report.
    assert(_wakeFd >= 0);
    // The source's locations come from nowhere else.
    _thread = startThreadOrEnd("the GPS daemon's thread", [this] { run(); });
}

GpsdLocationSource::~GpsdLocationSource() {
    {
        std::lock_guard lock(_mutex);
        _quit = true;
        _handlers.reset();
    }
    _changed.notify_all();
    wake();
    _thread.join();
    if (_wakeFd >= 0) {
        close(_wakeFd);
    }
}

void GpsdLocationSource::startUpdatingLocation(LocationHandler onLocation, ErrorHandler onError) {
    assert(onLocation);
    {
        std::lock_guard lock(_mutex);
        _handlers =
            std::make_shared<const Handlers>(Handlers{std::move(onLocation), std::move(onError)});
    }
    _changed.notify_all();
    wake();
}

void GpsdLocationSource::stopUpdatingLocation() {
    {
        std::lock_guard lock(_mutex);
        _handlers.reset();
    }
    _changed.notify_all();
    wake();
}

bool GpsdLocationSource::locationOfFix(const gps_data_t &report, LocationSample &location) {
    const gps_fix_t &fix = report.fix;
    if (fix.mode < MODE_2D || !std::isfinite(fix.latitude) || !std::isfinite(fix.longitude)) {
        return false;
    }
    // The daemon may report a 3-D fix before it knows the altitude of the epoch.
    const bool hasAltitude = fix.mode >= MODE_3D && std::isfinite(fix.altMSL);
    location.latitude = fix.latitude;
    location.longitude = fix.longitude;
    location.horizontalAccuracy = orInvalid(fix.eph);
    location.altitude = hasAltitude ? std::optional(fix.altMSL) : std::nullopt;
    location.verticalAccuracy = hasAltitude ? orInvalid(fix.epv) : -1;
    location.speed = orInvalid(fix.speed);
    location.course = orInvalid(fix.track);
    return true;
}

const char *GpsdLocationSource::impossibilityOfFix(const gps_data_t &report) {
    const gps_fix_t &fix = report.fix;
    // What the location would hide: a negative or infinite value of the daemon becomes "not
    // valid" there.
    if (fix.eph < 0 || fix.epv < 0) {
        return "a negative error estimate";
    }
    for (const double value : {fix.altMSL, fix.eph, fix.epv, fix.speed, fix.track}) {
        if (std::isinf(value)) {
            return "an infinite value";
        }
    }
    LocationSample location;
    return locationOfFix(report, location) ? impossibilityOfLocation(location) : nullptr;
}

std::shared_ptr<const GpsdLocationSource::Handlers> GpsdLocationSource::currentHandlers() {
    std::lock_guard lock(_mutex);
    return _handlers;
}

void GpsdLocationSource::wake() {
    if (_wakeFd >= 0) {
        const std::uint64_t one = 1;
        // A full counter already wakes the thread.
        [[maybe_unused]] const ssize_t written = write(_wakeFd, &one, sizeof one);
    }
}

bool GpsdLocationSource::waitForData(int socket) {
    pollfd watched[2] = {{socket, POLLIN, 0}, {_wakeFd, POLLIN, 0}};
    const int count = _wakeFd >= 0 ? 2 : 1;
    while (poll(watched, count, -1) < 0) {
        if (errno != EINTR) {
            return true; // gps_read will tell what is wrong with the socket
        }
    }
    if (count == 2 && (watched[1].revents & POLLIN) != 0) {
        std::uint64_t drained = 0;
        [[maybe_unused]] const ssize_t read = ::read(_wakeFd, &drained, sizeof drained);
        return false;
    }
    return true;
}

void GpsdLocationSource::watch(Connection &connection,
                               const std::shared_ptr<const Handlers> &handlers) {
    const std::string daemon = "gpsd at " + _host + ":" + _port;
    bool impossibleFixSaid = false;
    bool skipSaid = false;
    const auto say = [this](bool &said, const std::string &notice) {
        if (!std::exchange(said, true) && _notices) {
            _notices(notice);
        }
    };
    const GpsdReportLines::SkipHandler onSkip = [&] {
        say(skipSaid, daemon + " sent a line longer than " +
                          std::to_string(GpsdReportLines::longestReport) +
                          " bytes, which no report is; such lines are skipped");
    };
    const GpsdReportLines::LineHandler onLine = [&](char *line) {
        // Only a position report carries a fix; the library keeps the last one in every other.
        const bool isPosition = std::string_view(line).starts_with(positionReport);
        LocationSample location;
        if (gps_unpack(line, &connection.data) != 0 || !isPosition ||
            !locationOfFix(connection.data, location)) {
            return;
        }
        if (const char *impossibility = impossibilityOfFix(connection.data)) {
            say(impossibleFixSaid,
                daemon + " reports a fix with " + impossibility + "; such fixes are dropped");
            return;
        }
        if (currentHandlers() == handlers) {
            handlers->onLocation(location);
        }
    };
    // The lines are cut here rather than by libgps, which fails for good at a line too long.
    GpsdReportLines lines;
    std::vector<char> received(receiveSize);
    while (currentHandlers() == handlers) {
        if (!waitForData(connection.data.gps_fd)) {
            continue;
        }
        const ssize_t count = recv(connection.data.gps_fd, received.data(), received.size(), 0);
        if (count < 0 && (errno == EINTR || errno == EAGAIN)) {
            continue;
        }
        if (count <= 0) {
            // A connection that ends after the stop (the daemon hung up meanwhile) is no news
            // to anyone.
            if (handlers->onError && currentHandlers() == handlers) {
                handlers->onError("lost the connection to " + daemon);
            }
            return;
        }
        lines.take(std::string_view(received.data(), std::size_t(count)), onLine, onSkip);
    }
}

void GpsdLocationSource::run() {
    // libgps writes to the daemon's socket with write(2): a daemon that has gone away must fail
    // such a write, not end the process with SIGPIPE (the signal stays pending on this thread).
    sigset_t brokenPipe;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr);
    // The run of updates whose failure to connect was reported: the tries after it fail
    // quietly until a connection works again.
    std::shared_ptr<const Handlers> reported;
    std::unique_lock lock(_mutex);
    while (!_quit) {
        if (!_handlers) {
            _changed.wait(lock);
            continue;
        }
        const std::shared_ptr<const Handlers> handlers = _handlers;
        lock.unlock();
        {
            Connection connection;
            const std::string failure = connection.connect(_host, _port);
            if (failure.empty()) {
                // A broken connection is reported by the watch.
                watch(connection, handlers);
                reported = handlers;
            } else if (reported != handlers) {
                reported = handlers;
                if (handlers->onError) {
                    handlers->onError(failure);
                }
            }
        }
        lock.lock();
        // After a failure, a pause before the next try; a stop or a new start ends it.
        _changed.wait_for(lock, retryDelay, [&] { return _quit || _handlers != handlers; });
    }
}

} // namespace platform::location
