// Records every line the system log receives while it lives (from any thread), for tests that
// check what was logged.
#pragma once

#include "platform/log/SystemLog.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {

class LogRecorder {
public:
    LogRecorder() {
        _former = platform::setLogObserver([this](platform::LogLevel, const std::string &line) {
            std::lock_guard lock(_mutex);
            _lines.push_back(line);
        });
    }
    LogRecorder(const LogRecorder &) = delete;
    LogRecorder &operator=(const LogRecorder &) = delete;
    ~LogRecorder() { platform::setLogObserver(std::move(_former)); }

    std::vector<std::string> lines() const {
        std::lock_guard lock(_mutex);
        return _lines;
    }
    // The lines that begin with the prefix.
    std::vector<std::string> linesStartingWith(const std::string &prefix) const {
        std::vector<std::string> found = lines();
        std::erase_if(found, [&](const std::string &line) { return !line.starts_with(prefix); });
        return found;
    }

private:
    mutable std::mutex _mutex;
    std::vector<std::string> _lines;
    platform::LogObserver _former;
};

} // namespace testsupport
