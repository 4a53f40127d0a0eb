// The fetch worker: the fetches queued by any thread, taken by the worker, files read at once and
// network fetches run side by side under one libcurl multi handle (Transfers), at most so many to
// a server, each request one WebTransfer and each redirect a new one.
#include "platform/web/WebResourceFetcher.h"

#include "platform/bundle/Bundle.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/net/CurlLibrary.h"
#include "platform/net/UrlParts.h"
#include "platform/web/WebFetchFailureWords.h"
#include "platform/web/WebTransfer.h"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace platform::web {
namespace {

using Clock = std::chrono::steady_clock;

// The address's scheme, host and port ("http://example.org:80"), which fetches to one server
// share; none when it is no http or https address.
std::optional<std::string> serverOf(const std::string &url) {
    const std::optional<UrlParts> parts = urlParts(url);
    if (!parts || (parts->scheme != "http" && parts->scheme != "https")) {
        return std::nullopt;
    }
    return parts->scheme + "://" + parts->host + ":" + parts->port;
}

} // namespace

class WebResourceFetcher::Transfers {
public:
    explicit Transfers(WebResourceFetcher &fetcher)
        : _fetcher(fetcher), _limits(fetcher._limits), _multi(curl_multi_init()) {}
    ~Transfers() {
        for (auto &[easy, running] : _running) {
            curl_multi_remove_handle(_multi, easy);
        }
        _running.clear();
        if (_multi) {
            curl_multi_cleanup(_multi);
        }
    }
    Transfers(const Transfers &) = delete;
    Transfers &operator=(const Transfers &) = delete;

    bool valid() const { return _multi != nullptr; }
    // Ends the worker's wait at once. Any thread.
    void wake() const { curl_multi_wakeup(_multi); }

    // Queues a network fetch; it starts once its server has room.
    void queue(Request request) {
        std::string url = request.url;
        _waiting.push_back(Fetch{std::move(request), std::move(url), 0, std::nullopt});
    }

    // One turn: fetches of an earlier generation dropped, waiting ones started where there is
    // room, libcurl's work done and its ended transfers delivered, resources whose server has
    // not begun to answer in time given up, and the fetches that left room or a redirect behind
    // started; then a wait for the network, the next deadline or a wake-up (libcurl ends it at
    // once for a transfer just started).
    void turn(std::uint64_t generation) {
        dropCancelled(generation);
        startWaiting();
        int active = 0;
        curl_multi_perform(_multi, &active);
        finishEnded();
        giveUpSilent();
        startWaiting();
        curl_multi_poll(_multi, nullptr, 0, waitMilliseconds(), nullptr);
    }

private:
    struct Fetch {
        Request request;
        // This request's address: the first, or where the last redirect sent it.
        std::string url;
        long redirects;
        // The whole fetch's time-out, from its first request's start (not its wait for a turn).
        std::optional<Clock::time_point> ends;
    };
    struct Running {
        Fetch fetch;
        std::string server;
        std::unique_ptr<WebTransfer> transfer;
        // A resource's: when its server must have begun to answer.
        std::optional<Clock::time_point> answerBy;
    };

    void fail(const Request &request, WebFetchFailure failure) {
        _fetcher.deliver(request, nullptr, std::make_shared<WebFetchFailure>(std::move(failure)));
    }

    void dropCancelled(std::uint64_t generation) {
        std::erase_if(_waiting, [generation](const Fetch &fetch) {
            return fetch.request.generation != generation;
        });
        for (auto running = _running.begin(); running != _running.end();) {
            if (running->second.fetch.request.generation != generation) {
                running = remove(running);
            } else {
                ++running;
            }
        }
    }

    std::map<CURL *, Running>::iterator remove(std::map<CURL *, Running>::iterator running) {
        curl_multi_remove_handle(_multi, running->first);
        if (--_perServer[running->second.server] == 0) {
            _perServer.erase(running->second.server);
        }
        return _running.erase(running);
    }

    void startWaiting() {
        for (auto waiting = _waiting.begin();
             waiting != _waiting.end() && _running.size() < _limits.fetchesAtOnce;) {
            const std::optional<std::string> server = serverOf(waiting->url);
            if (!server) {
                fail(waiting->request, waiting->redirects == 0 ? notFetched(waiting->url)
                                                               : redirectNotFollowed(waiting->url));
                waiting = _waiting.erase(waiting);
                continue;
            }
            if (const auto busy = _perServer.find(*server);
                busy != _perServer.end() && busy->second >= _limits.fetchesPerServer) {
                ++waiting;
                continue;
            }
            start(std::move(*waiting), *server);
            waiting = _waiting.erase(waiting);
        }
    }

    void start(Fetch fetch, const std::string &server) {
        const Clock::time_point now = Clock::now();
        if (!fetch.ends) {
            fetch.ends = now + std::chrono::seconds(_limits.totalTimeoutSeconds);
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*fetch.ends - now);
        auto transfer = std::make_unique<WebTransfer>(fetch.url, _limits, left);
        CURL *easy = transfer->handle();
        if (!easy || curl_multi_add_handle(_multi, easy) != CURLM_OK) {
            fail(fetch.request, {CURLE_FAILED_INIT, "libcurl cannot start a transfer."});
            return;
        }
        std::optional<Clock::time_point> answerBy;
        if (fetch.request.purpose == WebFetchPurpose::resource) {
            answerBy = now + std::chrono::seconds(_limits.resourceAnswerSeconds);
        }
        ++_perServer[server];
        _running.emplace(easy, Running{std::move(fetch), server, std::move(transfer), answerBy});
    }

    void finishEnded() {
        int queued = 0;
        while (CURLMsg *message = curl_multi_info_read(_multi, &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            const auto running = _running.find(message->easy_handle);
            if (running == _running.end()) {
                continue;
            }
            WebTransfer::Ending ending = running->second.transfer->finish(message->data.result);
            Fetch fetch = std::move(running->second.fetch);
            remove(running);
            if (auto *body = std::get_if<std::string>(&ending)) {
                _fetcher.deliver(
                    fetch.request,
                    std::make_shared<WebResource>(WebResource{fetch.url, std::move(*body)}),
                    nullptr);
            } else if (auto *failure = std::get_if<WebFetchFailure>(&ending)) {
                fail(fetch.request, std::move(*failure));
            } else if (fetch.redirects >= _limits.maximumRedirects) {
                fail(fetch.request, tooManyRedirects(_limits));
            } else {
                // The next request first: its fetch has waited its turn already.
                fetch.url = std::get<WebTransfer::Redirect>(ending).target;
                ++fetch.redirects;
                _waiting.push_front(std::move(fetch));
            }
        }
    }

    void giveUpSilent() {
        const Clock::time_point now = Clock::now();
        for (auto running = _running.begin(); running != _running.end();) {
            const Running &fetch = running->second;
            if (fetch.answerBy && now >= *fetch.answerBy && !fetch.transfer->answerBegan()) {
                const Request request = std::move(running->second.fetch.request);
                running = remove(running);
                fail(request, noAnswerInTime(_limits));
            } else {
                ++running;
            }
        }
    }

    // Until the next resource's answer is due, a second at most.
    int waitMilliseconds() const {
        Clock::duration wait = std::chrono::seconds(1);
        const Clock::time_point now = Clock::now();
        for (const auto &[easy, running] : _running) {
            if (running.answerBy && !running.transfer->answerBegan()) {
                wait = std::min(wait, *running.answerBy - now);
            }
        }
        return static_cast<int>(std::max<std::chrono::milliseconds::rep>(
            0, std::chrono::ceil<std::chrono::milliseconds>(wait).count()));
    }

    WebResourceFetcher &_fetcher;
    const WebFetchLimits &_limits;
    CURLM *_multi;
    std::deque<Fetch> _waiting;
    std::map<CURL *, Running> _running;
    // Running fetches by their server.
    std::map<std::string, std::size_t> _perServer;
};

WebResourceFetcher::WebResourceFetcher(Poster post, WebFetchLimits limits)
    : _post(std::move(post)), _limits(limits),
      _generation(std::make_shared<std::atomic<std::uint64_t>>(0)) {
    initialiseCurl();
    _transfers = std::make_unique<Transfers>(*this);
    if (!_transfers->valid()) {
        _noWorker = "libcurl cannot start the fetches.";
        return;
    }
    try {
        _worker = std::thread([this] { work(); });
    } catch (const std::system_error &error) {
        // A limit of processes (ulimit -u): the fetches fail, saying why.
        _noWorker = "No thread for the fetches could start: " + error.code().message() + ".";
    }
}

WebResourceFetcher::~WebResourceFetcher() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
        _requests.clear();
    }
    ++*_generation;
    if (_worker.joinable()) {
        _transfers->wake();
        _worker.join();
    }
}

void WebResourceFetcher::fetch(const std::string &url, WebFetchPurpose purpose,
                               Completion completion, Prepare prepare) {
    enqueue(Request{url, std::move(completion), 0, std::nullopt, {}, std::move(prepare), purpose});
}

void WebResourceFetcher::fetchFile(const std::filesystem::path &folder,
                                   const std::string &relativePath, const std::string &url,
                                   Completion completion, Prepare prepare) {
    enqueue(Request{url, std::move(completion), 0, folder, relativePath, std::move(prepare)});
}

void WebResourceFetcher::enqueue(Request request) {
    if (!_noWorker.empty()) {
        request.generation = _generation->load();
        deliver(request, nullptr,
                std::make_shared<WebFetchFailure>(WebFetchFailure{CURLE_FAILED_INIT, _noWorker}));
        return;
    }
    {
        std::lock_guard lock(_mutex);
        request.generation = _generation->load();
        _requests.push_back(std::move(request));
    }
    _transfers->wake();
}

void WebResourceFetcher::cancelAll() {
    {
        std::lock_guard lock(_mutex);
        _requests.clear();
        ++*_generation;
    }
    if (_worker.joinable()) {
        _transfers->wake();
    }
}

void WebResourceFetcher::work() {
    for (;;) {
        std::deque<Request> arrived;
        {
            std::lock_guard lock(_mutex);
            if (_stopping) {
                return;
            }
            arrived.swap(_requests);
        }
        const std::uint64_t generation = _generation->load();
        for (Request &request : arrived) {
            if (request.generation != generation) {
                continue;
            }
            if (request.folder) {
                readFile(request);
            } else {
                _transfers->queue(std::move(request));
            }
        }
        _transfers->turn(generation);
    }
}

void WebResourceFetcher::readFile(const Request &request) {
    // The file and the system's reason, in words a reader of the page follows; libcurl's
    // code only says which kind of failure it was.
    const auto fail = [&](CURLcode code, const std::string &why) {
        deliver(request, nullptr, std::make_shared<WebFetchFailure>(WebFetchFailure{code, why}));
    };
    const FileDescriptor folder(::open(request.folder->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const FileDescriptor file(folder.valid() ? openBeneath(folder.get(), request.relativePath)
                                             : -1);
    if (!file.valid()) {
        return fail(CURLE_FILE_COULDNT_READ_FILE,
                    request.relativePath + ": " + std::strerror(errno));
    }
    std::string body;
    const std::unique_ptr<char[]> buffer(new char[readPieceBytes]);
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer.get(), readPieceBytes);
        if (count < 0 && errno == EINTR) {
            continue;
        }
        if (count < 0) {
            return fail(CURLE_READ_ERROR, request.relativePath + ": " + std::strerror(errno));
        }
        if (count == 0) {
            break;
        }
        if (body.size() + static_cast<std::size_t>(count) > _limits.maximumBodyBytes) {
            return fail(CURLE_FILESIZE_EXCEEDED,
                        request.relativePath + ": " + curl_easy_strerror(CURLE_FILESIZE_EXCEEDED));
        }
        body.append(buffer.get(), static_cast<std::size_t>(count));
    }
    deliver(request, std::make_shared<WebResource>(WebResource{request.url, std::move(body)}),
            nullptr);
}

void WebResourceFetcher::deliver(const Request &request, std::shared_ptr<WebResource> resource,
                                 std::shared_ptr<WebFetchFailure> failure) {
    if (resource && request.prepare && _generation->load() == request.generation) {
        if (std::optional<WebFetchFailure> refused = request.prepare(*resource)) {
            resource.reset();
            failure = std::make_shared<WebFetchFailure>(std::move(*refused));
        }
    }
    _post([generation = _generation, asked = request.generation, completion = request.completion,
           resource, failure] {
        if (generation->load() == asked) {
            completion(resource.get(), failure.get());
        }
    });
}

} // namespace platform::web
