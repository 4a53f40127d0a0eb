// The worker waits for the first buffered hit, then for the rest of the interval, and writes
// the batch with one append. Writes hold the write mutex from taking the batch to the end of the
// write, so batches reach the file in the order they were taken.
#include "platform/analytics/AnalyticsClient.h"

#include "platform/bundle/Bundle.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/ThreadStart.h"
#include "platform/foundation/XdgDirectories.h"
#include "platform/log/SystemLog.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

constexpr const char *fileName = "analytics.jsonl";

std::atomic<AnalyticsClient *> exceptionTrackingClient{nullptr};
std::atomic<std::terminate_handler> handlerBeforeAnalytics{nullptr};

// UTC with milliseconds: sortable, and free of the time zone the program runs in.
std::string timestamp() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char text[40];
    const std::size_t length = std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf(text + length, sizeof text - length, ".%03ldZ", now.tv_nsec / 1'000'000);
    return text;
}

// Invalid UTF-8 in a caller's text is replaced rather than refused: a hit is never lost.
std::string jsonLine(nlohmann::ordered_json hit) {
    return hit.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

nlohmann::ordered_json hitHeader(const std::string &trackingId, const char *type) {
    return {{"time", timestamp()}, {"tracker", trackingId}, {"type", type}};
}

std::string describe(std::exception_ptr exception) {
    try {
        std::rethrow_exception(exception);
    } catch (const std::exception &error) {
        return error.what();
    } catch (...) {
        return "an exception of an unknown type";
    }
}

bool writeAll(int descriptor, const std::string &bytes) {
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t count = ::write(descriptor, bytes.data() + written, bytes.size() - written);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count <= 0) {
            return false;
        }
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// The position just past the file's last line end: the end of its last whole record.
off_t endOfLastWholeLine(int descriptor, off_t size) {
    char buffer[4096];
    for (off_t end = size; end > 0;) {
        const off_t start = std::max<off_t>(0, end - static_cast<off_t>(sizeof buffer));
        const ssize_t count = ::pread(descriptor, buffer, static_cast<size_t>(end - start), start);
        if (count <= 0) {
            return -1;
        }
        for (ssize_t index = count; index > 0; --index) {
            if (buffer[index - 1] == '\n') {
                return start + index;
            }
        }
        end = start;
    }
    return 0;
}

// Appends whole lines under an exclusive lock on the file, so that every line stays one whole
// record: a record an earlier writer left cut (killed, or out of space part-way) is cut back
// first, and a write that fails part-way is cut back again. False with errno set on failure.
bool appendWholeLines(int descriptor, const std::string &bytes) {
    while (::flock(descriptor, LOCK_EX) != 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    struct stat status;
    if (::fstat(descriptor, &status) != 0) {
        return false;
    }
    off_t end = status.st_size;
    char last = '\n';
    if (end > 0 && ::pread(descriptor, &last, 1, end - 1) == 1 && last != '\n') {
        end = endOfLastWholeLine(descriptor, end);
        if (end < 0 || ::ftruncate(descriptor, end) != 0) {
            return false;
        }
    }
    if (!writeAll(descriptor, bytes)) {
        const int error = errno;
        (void)!::ftruncate(descriptor, end);
        errno = error;
        return false;
    }
    return true;
}

} // namespace

void AnalyticsTracker::sendEvent(std::string_view category, std::string_view action,
                                 std::string_view label, std::int64_t value) {
    nlohmann::ordered_json hit = hitHeader(_trackingId, "event");
    hit["category"] = category;
    hit["action"] = action;
    hit["label"] = label;
    hit["value"] = value;
    _client.enqueue(jsonLine(std::move(hit)));
}

void AnalyticsTracker::sendView(std::string_view path) {
    nlohmann::ordered_json hit = hitHeader(_trackingId, "view");
    hit["path"] = path;
    _client.enqueue(jsonLine(std::move(hit)));
}

AnalyticsClient::AnalyticsClient(std::filesystem::path file) : _file(std::move(file)) {
    Outcome<std::thread> worker = startThread("the usage records' thread", [this] { work(); });
    if (worker) {
        _worker = std::move(worker).value();
        return;
    }
    // Nothing would write the hits as they come, and kept they would grow for the whole run:
    // none are kept, which the run says once.
    _recording = false;
    systemLogAndStandardError(LogLevel::error, "%s: %s; usage is not recorded this run",
                              program_invocation_short_name, worker.error().c_str());
}

AnalyticsClient::~AnalyticsClient() {
    setTrackUncaughtExceptions(false);
    {
        std::lock_guard lock(_queueMutex);
        _stopping = true;
    }
    _queueChanged.notify_all();
    if (_worker.joinable()) {
        _worker.join();
    }
    flush();
}

std::filesystem::path AnalyticsClient::fileForApplication(std::string_view applicationName) {
    return stateHome() / std::string(applicationName) / fileName;
}

AnalyticsClient &AnalyticsClient::shared() {
    static AnalyticsClient *const client = [] {
        auto *made = new AnalyticsClient(fileForApplication(Bundle::mainIdentifier()));
        std::atexit([] { shared().flush(); });
        return made;
    }();
    return *client;
}

AnalyticsTracker &AnalyticsClient::trackerWithTrackingId(std::string_view trackingId) {
    std::lock_guard lock(_trackersMutex);
    for (AnalyticsTracker &tracker : _trackers) {
        if (tracker.trackingId() == trackingId) {
            return tracker;
        }
    }
    return _trackers.emplace_back(*this, std::string(trackingId));
}

AnalyticsTracker *AnalyticsClient::defaultTracker() {
    std::lock_guard lock(_trackersMutex);
    return _trackers.empty() ? nullptr : &_trackers.front();
}

void AnalyticsClient::setDispatchInterval(std::chrono::duration<double> interval) {
    {
        std::lock_guard lock(_queueMutex);
        _interval = interval;
    }
    _queueChanged.notify_all();
}

std::chrono::duration<double> AnalyticsClient::dispatchInterval() {
    std::lock_guard lock(_queueMutex);
    return _interval;
}

void AnalyticsClient::setTrackUncaughtExceptions(bool track) {
    if (track) {
        AnalyticsClient *expected = nullptr;
        if (exceptionTrackingClient.compare_exchange_strong(expected, this)) {
            handlerBeforeAnalytics.store(std::set_terminate(&terminateHandler));
        }
    } else {
        AnalyticsClient *expected = this;
        if (exceptionTrackingClient.compare_exchange_strong(expected, nullptr)) {
            std::set_terminate(handlerBeforeAnalytics.exchange(nullptr));
        }
    }
}

void AnalyticsClient::terminateHandler() {
    if (AnalyticsClient *client = exceptionTrackingClient.load()) {
        if (AnalyticsTracker *tracker = client->defaultTracker()) {
            nlohmann::ordered_json hit = hitHeader(tracker->trackingId(), "exception");
            const std::exception_ptr exception = std::current_exception();
            hit["description"] = exception ? describe(exception) : "terminate without exception";
            client->enqueue(jsonLine(std::move(hit)));
            client->flush();
        }
    }
    if (std::terminate_handler previous = handlerBeforeAnalytics.load()) {
        previous();
    }
    std::abort();
}

void AnalyticsClient::enqueue(std::string line) {
    if (!_recording) {
        return;
    }
    {
        std::lock_guard lock(_queueMutex);
        _pending.push_back(std::move(line));
    }
    _queueChanged.notify_all();
}

void AnalyticsClient::flush() {
    std::lock_guard writing(_writeMutex);
    std::vector<std::string> lines;
    {
        std::lock_guard lock(_queueMutex);
        lines.swap(_pending);
    }
    write(std::move(lines));
}

void AnalyticsClient::work() {
    std::unique_lock lock(_queueMutex);
    for (;;) {
        _queueChanged.wait(lock, [this] { return _stopping || !_pending.empty(); });
        if (_stopping) {
            return;
        }
        // Hits arriving meanwhile join the batch; a shorter interval set meanwhile counts.
        const auto firstHit = std::chrono::steady_clock::now();
        while (!_stopping && !_pending.empty()) {
            const auto due =
                firstHit +
                std::chrono::duration_cast<std::chrono::steady_clock::duration>(_interval);
            if (std::chrono::steady_clock::now() >= due) {
                break;
            }
            _queueChanged.wait_until(lock, due);
        }
        lock.unlock();
        flush();
        lock.lock();
    }
}

void AnalyticsClient::write(std::vector<std::string> lines) {
    if (lines.empty()) {
        return;
    }
    std::string bytes;
    for (const std::string &line : lines) {
        bytes += line;
        bytes += '\n';
    }
    // The cause said is the step's that failed: a folder that cannot be made, or the append.
    std::string failure;
    if (createPrivateFolder(_file.parent_path(), failure)) {
        const FileDescriptor file(
            ::open(_file.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600));
        if (!file.valid() || !appendWholeLines(file.get(), bytes)) {
            failure = std::strerror(errno);
        }
    }
    if (!failure.empty()) {
        // Once for a run of failures (a full disk fails every batch the same way), wherever
        // stderr goes; the run goes on without the records meanwhile.
        if (!std::exchange(_failing, true)) {
            systemLogAndStandardError(LogLevel::error,
                                      "usage records not written to %s: %s; they are dropped "
                                      "until a write works again",
                                      _file.c_str(), failure.c_str());
        }
        return;
    }
    if (std::exchange(_failing, false)) {
        // Where the failure was told.
        systemLogAndStandardError(LogLevel::info, "usage records written to %s again",
                                  _file.c_str());
    }
}

} // namespace platform
