// Fetches what a web view shows (pages, style sheets, pictures) into memory with libcurl, side by
// side on a worker thread of the fetcher's own, so that the main thread never waits for the
// network and one slow server holds up only what comes from it. Addresses of http and https
// through libcurl, at most fetchesPerServer at once to one server (as browsers keep to six; the
// rest wait their turn); redirects are followed by the fetcher, only to http and https and at
// most five of them; a connect and a total time-out; a style sheet or picture whose server has
// not begun to answer within resourceAnswerSeconds of its request is given up (a silent host
// holds its page that long, not for the total time-out); a response with an HTTP error status
// fails, as does one whose server closed the connection before its headers ended. Bodies are
// asked for in every encoding libcurl decodes (gzip, deflate, br, zstd) and decoded; one in
// another encoding fails. Headers above 100 KiB and bodies above 8 MiB (decoded) fail. The
// environment's proxy variables are read by the fetcher (EnvironmentProxy), so that a proxy that
// cannot be reached is named as such. Failures are said in the program's words
// (WebFetchFailureWords). Local files only beneath a folder the caller names, opened without
// blocking and only when they are regular files (a FIFO or a device fails at once). A fetch may
// bring a step that prepares its body on the worker too (reading a page is slow work of its
// own). Each result reaches its completion through the poster (the main run loop); a cancelled
// fetch reports nothing at all. Where the worker cannot start (a limit of processes, ulimit -u),
// every fetch fails saying so.
#pragma once

#include "platform/Outcome.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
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
    // A style sheet or picture is given up when its server has not begun to answer within this
    // many seconds (connecting included), counted from its request's start and again from each
    // redirect: the page shows without it, as a browser shows it.
    long resourceAnswerSeconds = 5;
    // Fetches at once to one server (its scheme, host and port), and at all.
    std::size_t fetchesPerServer = 6;
    std::size_t fetchesAtOnce = 24;
    // libcurl refuses a header line above 100 KiB itself: the limit is no larger, so that every
    // refusal says the same.
    std::size_t maximumHeaderBytes = std::size_t{100} << 10;
    std::size_t maximumBodyBytes = std::size_t{8} << 20;
};

// What a fetch is for: a page waits for its server as long as the time-outs allow; a style sheet
// or picture is given up once its server has not begun to answer within resourceAnswerSeconds.
enum class WebFetchPurpose { page, resource };

class WebResourceFetcher {
public:
    // Runs a block on the thread that is to hear the results.
    using Poster = std::function<void(std::function<void()>)>;
    // Exactly one of the two is set.
    using Completion =
        std::function<void(const WebResource *resource, const WebFetchFailure *failure)>;
    // Runs on the worker over a resource that arrived, before its completion: may change it,
    // or make the fetch fail (with the failure it gives).
    using Prepare = std::function<std::optional<WebFetchFailure>(WebResource &resource)>;

    explicit WebResourceFetcher(Poster post, WebFetchLimits limits = {});
    // Stops the running fetch and the worker; nothing more is reported.
    ~WebResourceFetcher();
    WebResourceFetcher(const WebResourceFetcher &) = delete;
    WebResourceFetcher &operator=(const WebResourceFetcher &) = delete;

    // Queues the fetch of an absolute http or https address; any other fails.
    void fetch(const std::string &url, WebFetchPurpose purpose, Completion completion,
               Prepare prepare = {});
    // Queues the read of the file at the relative path beneath the folder (a path that leaves
    // the folder fails); url is the address the result carries.
    void fetchFile(const std::filesystem::path &folder, const std::string &relativePath,
                   const std::string &url, Completion completion, Prepare prepare = {});
    // Every fetch asked for so far reports nothing: queued ones are dropped, the running one is
    // stopped, and results already posted are ignored when they run.
    void cancelAll();

private:
    struct Request {
        std::string url;
        Completion completion;
        std::uint64_t generation;
        // Set for a file: the folder and the path beneath it.
        std::optional<std::filesystem::path> folder;
        std::string relativePath;
        Prepare prepare;
        WebFetchPurpose purpose = WebFetchPurpose::page;
    };
    // The worker's transfers under one libcurl multi handle.
    class Transfers;

    void enqueue(Request request);
    void work();
    void readFile(const Request &request);
    void deliver(const Request &request, std::shared_ptr<WebResource> resource,
                 std::shared_ptr<WebFetchFailure> failure);

    Poster _post;
    const WebFetchLimits _limits;
    // Shared with posted results, which may run after the fetcher is gone.
    std::shared_ptr<std::atomic<std::uint64_t>> _generation;
    // Made before the worker and used by it alone, but for waking it.
    std::unique_ptr<Transfers> _transfers;
    std::mutex _mutex;
    std::deque<Request> _requests;
    bool _stopping = false;
    // Why every fetch fails: the worker could not start (none when it runs).
    std::string _noWorker;
    std::thread _worker;
};

} // namespace platform::web
