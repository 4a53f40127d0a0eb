// One sample stream whose samples are handled on the main thread: each sample a source hands over
// on its own thread is posted to the main run loop, and a sample that reaches the main thread
// after its stream was stopped (or started again) is dropped there. Start and stop run on the
// main thread too, so whether a stream still runs is decided on one thread without a lock.
#pragma once

#include <cassert>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace vorlund::sensor {

class MainThreadStream {
public:
    // Posts a block to the main run loop from any thread.
    using Post = std::function<void(std::function<void()>)>;

    explicit MainThreadStream(Post post) : _post(std::move(post)) { assert(_post); }
    MainThreadStream(const MainThreadStream &) = delete;
    MainThreadStream &operator=(const MainThreadStream &) = delete;
    ~MainThreadStream() { stop(); }

    // A new run of the stream, ending any earlier one: the handler to give the source, which
    // calls `handle` on the main thread for each sample while this run lasts.
    template <class Sample>
    std::function<void(const Sample &)> start(std::function<void(const Sample &)> handle) {
        stop();
        _running = std::make_shared<bool>(true);
        return [post = _post, running = _running,
                handle = std::make_shared<const std::function<void(const Sample &)>>(
                    std::move(handle))](const Sample &sample) {
            post([running, handle, sample] {
                if (*running) {
                    (*handle)(sample);
                }
            });
        };
    }
    // The same, keeping only the latest sample between deliveries.
    template <class Sample>
    std::function<void(const Sample &)> startLatest(std::function<void(const Sample &)> handle) {
        stop();
        _running = std::make_shared<bool>(true);
        // Shared by the source's thread, which sets it, and the main thread, which takes it.
        struct Latest {
            std::mutex mutex;
            std::optional<Sample> sample;
        };
        return [post = _post, running = _running,
                handle =
                    std::make_shared<const std::function<void(const Sample &)>>(std::move(handle)),
                latest = std::make_shared<Latest>()](const Sample &sample) {
            {
                std::lock_guard lock(latest->mutex);
                const bool waiting = latest->sample.has_value();
                latest->sample = sample;
                if (waiting) {
                    return; // the block already on its way takes this one
                }
            }
            post([running, handle, latest] {
                std::optional<Sample> taken;
                {
                    std::lock_guard lock(latest->mutex);
                    taken.swap(latest->sample);
                }
                if (*running && taken) {
                    (*handle)(*taken);
                }
            });
        };
    }
    void stop() {
        if (_running) {
            *_running = false;
            _running.reset();
        }
    }

private:
    Post _post;
    // Shared with the posted blocks of the current run; written and read on the main thread only.
    std::shared_ptr<bool> _running;
};

} // namespace vorlund::sensor
