// Usage analytics kept on this machine: hits are buffered and appended as JSON lines, one per
// hit, to $XDG_STATE_HOME/<application>/analytics.jsonl by a worker thread of the client's own,
// every dispatch interval (at once when it is 0). Nothing leaves the machine. Safe to use from
// any thread. A worker the system refuses (ThreadStart.h) is said once, and that client then
// records nothing.
//
// A line: {"time":"2026-12-12T21:40:00.123Z","tracker":"<id>","type":"event","category":...,
// "action":...,"label":...,"value":0}, or "type":"view" with "path", or "type":"exception"
// with "description" for an uncaught exception.
#pragma once

#include "platform/analytics/AnalyticsTracker.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <list>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

class AnalyticsClient {
public:
    explicit AnalyticsClient(std::filesystem::path file);
    // Writes what is buffered, then stops the worker.
    ~AnalyticsClient();
    AnalyticsClient(const AnalyticsClient &) = delete;
    AnalyticsClient &operator=(const AnalyticsClient &) = delete;

    // The process's client, over the main bundle's file; never destroyed, flushed at exit.
    static AnalyticsClient &shared();
    static std::filesystem::path fileForApplication(std::string_view applicationName);

    const std::filesystem::path &file() const { return _file; }

    // The tracker for the identifier, made on first request; the first made is the default.
    AnalyticsTracker &trackerWithTrackingId(std::string_view trackingId);
    // Null until a tracker is made.
    AnalyticsTracker *defaultTracker();

    // How long hits wait in the buffer; 0 or less writes each at once.
    void setDispatchInterval(std::chrono::duration<double> interval);
    std::chrono::duration<double> dispatchInterval();
    // On: an uncaught exception is recorded on the default tracker (written at once) and then
    // handed to the terminate handler that was installed before. Off: that handler is back.
    void setTrackUncaughtExceptions(bool track);

    // Writes every buffered hit now, on the calling thread.
    void flush();

    // Buffers one JSON line; called by the trackers.
    void enqueue(std::string line);

private:
    void work();
    void write(std::vector<std::string> lines);
    static void terminateHandler();

    const std::filesystem::path _file;
    std::mutex _trackersMutex;
    std::list<AnalyticsTracker> _trackers; // a list: trackers never move

    std::mutex _queueMutex;
    std::condition_variable _queueChanged;
    std::vector<std::string> _pending;
    std::chrono::duration<double> _interval{0};
    bool _stopping = false;

    // Orders whole writes, so that lines of one flush are never interleaved with another's.
    std::mutex _writeMutex;
    // Whether the last write failed (said once for a run of failures); under the write mutex.
    bool _failing = false;
    // False when the worker could not be started: hits are dropped. Set before any other
    // thread sees the client.
    bool _recording = true;
    std::thread _worker;
};

} // namespace platform
