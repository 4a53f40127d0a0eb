// Downloads URLs into files, all of them on one worker thread of its own (libcurl's multi
// interface), redirects followed. Only the body of a final 2xx response becomes the file: it is
// streamed into a new file beside the target, which replaces the target once complete
// (FileReplacement), so memory stays bounded and a failed download leaves the target as it was.
// Events reach each download's client on the main run loop of NetworkSettings.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

namespace platform {

class UrlDownloadClient;

class UrlDownloader {
public:
    UrlDownloader();
    // Stops the downloads still running (their clients hear nothing more; their partial files
    // are removed) and the worker.
    ~UrlDownloader();
    UrlDownloader(const UrlDownloader &) = delete;
    UrlDownloader &operator=(const UrlDownloader &) = delete;

    // Starts the download of an http or https URL and returns at once. The worker starts with
    // the first download. Without a main run loop in NetworkSettings, or when the system refuses
    // the worker's thread (ThreadStart.h; the next download asks again), the client hears at
    // once, on this thread, that the download failed.
    void download(const std::string &url, const std::filesystem::path &target,
                  std::shared_ptr<UrlDownloadClient> client);

private:
    class Worker;

    std::mutex _mutex;
    std::unique_ptr<Worker> _worker;
};

} // namespace platform
