// Ends the process when a test has not finished in time, saying which: a deadlock must fail the
// test at once, not hang the whole suite until CTest gives up on it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace testsupport {

// Lives for the part of the test that must end; what names that part in the message.
class Watchdog {
public:
    Watchdog(std::chrono::seconds limit, std::string what)
        : _thread([this, limit, what = std::move(what)] {
              std::unique_lock lock(_mutex);
              if (!_finished.wait_for(lock, limit, [this] { return _done; })) {
                  std::fprintf(stderr, "watchdog: %s did not finish within %lld s\n", what.c_str(),
                               static_cast<long long>(limit.count()));
                  std::abort();
              }
          }) {}
    Watchdog(const Watchdog &) = delete;
    Watchdog &operator=(const Watchdog &) = delete;
    ~Watchdog() {
        {
            std::lock_guard lock(_mutex);
            _done = true;
        }
        _finished.notify_one();
        _thread.join();
    }

private:
    std::mutex _mutex;
    std::condition_variable _finished;
    bool _done = false;
    std::thread _thread; // last: it starts once the members above exist
};

} // namespace testsupport
