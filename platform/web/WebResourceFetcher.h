// Fetches what a web view shows (pages, style sheets, pictures) into memory with libcurl, one
// after the other on a worker thread of the fetcher's own, so the main thread never waits for
// the network. Schemes http, https and file; redirects only between http and https, and at
// most five of them; a connect and a total time-out; bodies above 8 MiB fail; a response with
// an HTTP error status fails. Each result reaches its completion through the poster (the main
// run loop); a cancelled fetch reports nothing at all.
#pragma once

#include "platform/Outcome.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform::web {

// A fetched body and the address it came from after redirects (the base of its relative
// addresses).
struct WebResource {
    std::string url;
    std::string body;
};

// Why a fetch failed: libcurl's code and its message.
struct WebFetchFailure {
    int code = 0;
    std::string message;
};

// What one fetch may take.
struct WebFetchLimits {
    long maximumRedirects = 5;
    long connectTimeoutSeconds = 15;
    long totalTimeoutSeconds = 60;
    std::size_t maximumBodyBytes = std::size_t{8} << 20;
};

class WebResourceFetcher {
public:
    // Runs a block on the thread that is to hear the results.
    using Poster = std::function<void(std::function<void()>)>;
    // Exactly one of the two is set.
    using Completion =
        std::function<void(const WebResource *resource, const WebFetchFailure *failure)>;

    explicit WebResourceFetcher(Poster post, WebFetchLimits limits = {});
    // Stops the running fetch and the worker; nothing more is reported.
    ~WebResourceFetcher();
    WebResourceFetcher(const WebResourceFetcher &) = delete;
    WebResourceFetcher &operator=(const WebResourceFetcher &) = delete;

    // Queues the fetch of an absolute address.
    void fetch(const std::string &url, Completion completion);
    // Every fetch asked for so far reports nothing: queued ones are dropped, the running one is
    // stopped, and results already posted are ignored when they run.
    void cancelAll();

private:
    struct Request {
        std::string url;
        Completion completion;
        std::uint64_t generation;
    };

    void work();
    void perform(const Request &request);

    Poster _post;
    const WebFetchLimits _limits;
    // Shared with posted results, which may run after the fetcher is gone.
    std::shared_ptr<std::atomic<std::uint64_t>> _generation;
    std::mutex _mutex;
    std::condition_variable _queued;
    std::deque<Request> _requests;
    bool _stopping = false;
    std::thread _worker;
};

} // namespace platform::web
