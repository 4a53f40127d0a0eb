// The download worker: one thread runs a libcurl multi handle over every transfer, writes each
// body into its file as it arrives, and posts the transfer's events to the main run loop.
#include "platform/net/UrlDownloader.h"

#include "platform/foundation/FileReplacement.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/ThreadStart.h"
#include "platform/net/CurlLibrary.h"
#include "platform/net/NetworkSettings.h"
#include "platform/net/UrlDownloadClient.h"

#include <curl/curl.h>

#include <cassert>
#include <functional>
#include <map>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace platform {
namespace {

struct Request {
    std::string url;
    std::filesystem::path target;
    std::shared_ptr<UrlDownloadClient> client;
    NetworkSettings settings;
};

bool isSuccess(long statusCode) {
    return statusCode >= 200 && statusCode < 300;
}

std::string statusFailure(long statusCode) {
    return "the server answered with HTTP status " + std::to_string(statusCode);
}

// One download on the worker thread.
class Transfer {
public:
    // Takes the handle, which the callbacks find the transfer by.
    Transfer(Request request, FileReplacement file, CURL *easy)
        : _easy(easy), _client(std::move(request.client)), _loop(request.settings.mainRunLoop),
          _file(std::move(file)) {
        assert(_easy && _loop);
    }
    ~Transfer() { curl_easy_cleanup(_easy); }
    Transfer(const Transfer &) = delete;
    Transfer &operator=(const Transfer &) = delete;

    // The client's events run on the main run loop, in the order they are posted.
    void post(std::function<void(UrlDownloadClient &)> event) {
        _loop->post([client = _client, event = std::move(event)] { event(*client); });
    }

    // A response's headers are complete (interim 1xx responses are not reported).
    void endOfHeaders() {
        long statusCode = 0;
        curl_easy_getinfo(_easy, CURLINFO_RESPONSE_CODE, &statusCode);
        if (statusCode < 200) {
            return;
        }
        if (statusCode == 401 || statusCode == 407) {
            // There are no credentials to answer with: the response itself fails the download.
            post([](UrlDownloadClient &client) { client.didReceiveAuthenticationChallenge(); });
        }
        const char *type = nullptr;
        curl_easy_getinfo(_easy, CURLINFO_CONTENT_TYPE, &type);
        post([statusCode, mimeType = std::string(type ? type : "")](UrlDownloadClient &client) {
            client.didReceiveResponse(statusCode, mimeType);
        });
    }

    // False stops the transfer. The body of a response that is not a success is not taken.
    bool body(std::string_view bytes) {
        long statusCode = 0;
        curl_easy_getinfo(_easy, CURLINFO_RESPONSE_CODE, &statusCode);
        if (!isSuccess(statusCode)) {
            _failure = statusFailure(statusCode);
            return false;
        }
        const Outcome<void> written = _file->write(bytes);
        if (!written) {
            _failure = written.error();
            return false;
        }
        post([length = bytes.size()](UrlDownloadClient &client) { client.didReceiveData(length); });
        return true;
    }

    void finish(CURLcode result) {
        long statusCode = 0;
        curl_easy_getinfo(_easy, CURLINFO_RESPONSE_CODE, &statusCode);
        if (_failure.empty() && result != CURLE_OK) {
            // libcurl's name of the failure, and its details when it has some.
            _failure = curl_easy_strerror(result);
            if (_errorBuffer[0]) {
                _failure += std::string(": ") + _errorBuffer;
            }
        }
        if (_failure.empty() && !isSuccess(statusCode)) {
            _failure = statusFailure(statusCode);
        }
        if (_failure.empty()) {
            const Outcome<void> committed = _file->commit();
            if (!committed) {
                _failure = committed.error();
            }
        }
        _file.reset();
        if (_failure.empty()) {
            post([](UrlDownloadClient &client) { client.didFinishLoading(); });
        } else {
            post([reason = _failure](UrlDownloadClient &client) { client.didFail(reason); });
        }
    }

    char *errorBuffer() { return _errorBuffer; }

private:
    CURL *_easy;
    std::shared_ptr<UrlDownloadClient> _client;
    RunLoop *_loop;
    // Removes the partial file when the transfer ends without success.
    std::optional<FileReplacement> _file;
    std::string _failure;
    char _errorBuffer[CURL_ERROR_SIZE] = {};
};

size_t receiveHeader(char *bytes, size_t size, size_t count, void *data) {
    const std::string_view line(bytes, size * count);
    if (line == "\r\n" || line == "\n") {
        static_cast<Transfer *>(data)->endOfHeaders();
    }
    return size * count;
}

size_t receiveBody(char *bytes, size_t size, size_t count, void *data) {
    // Fewer bytes than given stops the transfer with a write error.
    return static_cast<Transfer *>(data)->body(std::string_view(bytes, size * count)) ? size * count
                                                                                      : 0;
}

} // namespace

class UrlDownloader::Worker {
public:
    Worker() : _multi(curl_multi_init()) {}

    ~Worker() {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        curl_multi_wakeup(_multi);
        if (_thread.joinable()) {
            _thread.join();
        }
        for (auto &[easy, transfer] : _transfers) {
            curl_multi_remove_handle(_multi, easy);
        }
        _transfers.clear();
        curl_multi_cleanup(_multi);
    }

    // Starts the thread; fails when the system refuses it.
    Outcome<void> launch() {
        Outcome<std::thread> thread = startThread("the downloads' thread", [this] { run(); });
        if (!thread) {
            return Failure{thread.error()};
        }
        _thread = std::move(thread).value();
        return {};
    }

    void add(Request request) {
        {
            std::lock_guard lock(_mutex);
            _requests.push_back(std::move(request));
        }
        curl_multi_wakeup(_multi);
    }

private:
    void run() {
        for (;;) {
            std::vector<Request> requests;
            {
                std::lock_guard lock(_mutex);
                if (_stopping) {
                    return;
                }
                requests.swap(_requests);
            }
            for (Request &request : requests) {
                start(std::move(request));
            }
            int running = 0;
            curl_multi_perform(_multi, &running);
            finishDone();
            curl_multi_poll(_multi, nullptr, 0, 1000, nullptr);
        }
    }

    void start(Request request) {
        Outcome<FileReplacement> file = FileReplacement::begin(request.target);
        CURL *easy = file ? curl_easy_init() : nullptr;
        if (!easy) {
            const std::string reason = file ? "cannot start a transfer" : file.error();
            request.settings.mainRunLoop->post(
                [client = request.client, reason] { client->didFail(reason); });
            return;
        }
        const NetworkSettings settings = request.settings;
        const long timeout = settings.downloadTimeoutSeconds;
        const std::string url = request.url;
        auto transfer =
            std::make_unique<Transfer>(std::move(request), std::move(file).value(), easy);
        curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        // The time-out is the platform's: how long a request may go without progress, not how
        // long a large download may take.
        curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, timeout);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
        curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, timeout);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, transfer->errorBuffer());
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, receiveHeader);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, transfer.get());
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, receiveBody);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, transfer.get());
        applyTrustSettings(easy, settings);
        curl_multi_add_handle(_multi, easy);
        _transfers.emplace(easy, std::move(transfer));
    }

    void finishDone() {
        int queued = 0;
        while (CURLMsg *message = curl_multi_info_read(_multi, &queued)) {
            if (message->msg != CURLMSG_DONE) {
                continue;
            }
            CURL *easy = message->easy_handle;
            const CURLcode result = message->data.result;
            const auto transfer = _transfers.find(easy);
            assert(transfer != _transfers.end());
            transfer->second->finish(result);
            curl_multi_remove_handle(_multi, easy);
            _transfers.erase(transfer);
        }
    }

    CURLM *_multi;
    std::mutex _mutex;
    std::vector<Request> _requests;
    bool _stopping = false;
    // Worker thread only.
    std::map<CURL *, std::unique_ptr<Transfer>> _transfers;
    std::thread _thread;
};

UrlDownloader::UrlDownloader() {
    initialiseCurl();
}

UrlDownloader::~UrlDownloader() = default;

void UrlDownloader::download(const std::string &url, const std::filesystem::path &target,
                             std::shared_ptr<UrlDownloadClient> client) {
    assert(client);
    NetworkSettings settings = NetworkSettings::current();
    if (!settings.mainRunLoop) {
        client->didFail("there is no main run loop to deliver the download's events on");
        return;
    }
    Outcome<void> started;
    {
        std::lock_guard lock(_mutex);
        if (!_worker) {
            // A worker the system refused is asked for again by the next download.
            auto worker = std::make_unique<Worker>();
            started = worker->launch();
            if (started) {
                _worker = std::move(worker);
            }
        }
        if (started) {
            _worker->add(Request{url, target, client, std::move(settings)});
            return;
        }
    }
    client->didFail(started.error());
}

} // namespace platform
