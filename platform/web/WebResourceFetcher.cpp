// The fetch worker: one easy handle per request, performed on the worker thread; a progress
// callback stops a request whose generation has been cancelled.
#include "platform/web/WebResourceFetcher.h"

#include "platform/bundle/Bundle.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/net/CurlLibrary.h"
#include "platform/net/NetworkSettings.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace platform::web {
namespace {

struct Transfer {
    std::string body;
    std::size_t maximumBodyBytes;
    bool tooLarge = false;
    std::uint64_t generation;
    const std::atomic<std::uint64_t> *current;
};

size_t receiveBody(char *bytes, size_t size, size_t count, void *data) {
    auto &transfer = *static_cast<Transfer *>(data);
    const std::size_t length = size * count;
    if (transfer.body.size() + length > transfer.maximumBodyBytes) {
        transfer.tooLarge = true;
        return 0; // fewer bytes than given stops the transfer
    }
    transfer.body.append(bytes, length);
    return length;
}

int progress(void *data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto &transfer = *static_cast<const Transfer *>(data);
    return transfer.current->load() != transfer.generation ? 1 : 0;
}

struct EasyCleanup {
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};

} // namespace

WebResourceFetcher::WebResourceFetcher(Poster post, WebFetchLimits limits)
    : _post(std::move(post)), _limits(limits),
      _generation(std::make_shared<std::atomic<std::uint64_t>>(0)) {
    initialiseCurl();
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
    _queued.notify_all();
    if (_worker.joinable()) {
        _worker.join();
    }
}

void WebResourceFetcher::fetch(const std::string &url, Completion completion, Prepare prepare) {
    enqueue(Request{url, std::move(completion), 0, std::nullopt, {}, std::move(prepare)});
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
    _queued.notify_all();
}

void WebResourceFetcher::cancelAll() {
    std::lock_guard lock(_mutex);
    _requests.clear();
    ++*_generation;
}

void WebResourceFetcher::work() {
    for (;;) {
        Request request;
        {
            std::unique_lock lock(_mutex);
            _queued.wait(lock, [this] { return _stopping || !_requests.empty(); });
            if (_stopping) {
                return;
            }
            request = std::move(_requests.front());
            _requests.pop_front();
        }
        if (request.folder) {
            readFile(request);
        } else {
            perform(request);
        }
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

void WebResourceFetcher::perform(const Request &request) {
    Transfer transfer{{}, _limits.maximumBodyBytes, false, request.generation, _generation.get()};
    std::unique_ptr<CURL, EasyCleanup> easy(curl_easy_init());
    CURLcode result = CURLE_FAILED_INIT;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string effectiveUrl = request.url;
    if (easy) {
        CURL *handle = easy.get();
        curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
        // Local files are read beneath their folder (readFile), never through libcurl.
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, _limits.maximumRedirects);
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, _limits.connectTimeoutSeconds);
        curl_easy_setopt(handle, CURLOPT_TIMEOUT, _limits.totalTimeoutSeconds);
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE,
                         static_cast<curl_off_t>(_limits.maximumBodyBytes));
        curl_easy_setopt(handle, CURLOPT_FAILONERROR, 1L);
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, receiveBody);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
        curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, progress);
        curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);
        applyTrustSettings(handle, NetworkSettings::current());
        result = curl_easy_perform(handle);
        const char *location = nullptr;
        if (curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &location) == CURLE_OK && location) {
            effectiveUrl = location;
        }
    }
    if (result == CURLE_ABORTED_BY_CALLBACK) {
        return; // cancelled
    }
    std::shared_ptr<WebResource> resource;
    std::shared_ptr<WebFetchFailure> failure;
    if (result == CURLE_OK) {
        resource =
            std::make_shared<WebResource>(WebResource{effectiveUrl, std::move(transfer.body)});
    } else {
        // A body that grows past the limit without announcing its length fails as one that
        // announced it.
        const CURLcode reported = transfer.tooLarge ? CURLE_FILESIZE_EXCEEDED : result;
        std::string message = curl_easy_strerror(reported);
        if (!transfer.tooLarge && errorBuffer[0] != '\0') {
            message = errorBuffer;
        }
        failure = std::make_shared<WebFetchFailure>(WebFetchFailure{reported, std::move(message)});
    }
    deliver(request, std::move(resource), std::move(failure));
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
