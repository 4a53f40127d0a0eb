// Collects the samples a source delivers on its own thread, so that a test can wait for a
// number of them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <vector>

namespace testsupport {

template <class Sample> class SampleCollector {
public:
    void add(const Sample &sample) {
        std::lock_guard lock(_mutex);
        _samples.push_back(sample);
        _added.notify_all();
    }
    // A handler to give the source; the collector must outlive the source's thread.
    std::function<void(const Sample &)> handler() {
        return [this](const Sample &sample) { add(sample); };
    }
    // The first `count` samples, once there are that many (a failure after ten seconds).
    std::vector<Sample> waitFor(std::size_t count) {
        std::unique_lock lock(_mutex);
        EXPECT_TRUE(_added.wait_for(lock, std::chrono::seconds(10),
                                    [&] { return _samples.size() >= count; }));
        return {_samples.begin(), _samples.begin() + std::min(count, _samples.size())};
    }
    std::size_t size() {
        std::lock_guard lock(_mutex);
        return _samples.size();
    }

private:
    std::mutex _mutex;
    std::condition_variable _added;
    std::vector<Sample> _samples;
};

} // namespace testsupport
