// File addresses through libcurl's escaping of one path component at a time, which keeps
// exactly the unreserved characters.
#include "platform/web/FileAddress.h"

#include <curl/curl.h>

#include <memory>
#include <new>
#include <string_view>

namespace platform::web {
namespace {

struct CurlTextFree {
    void operator()(char *text) const { curl_free(text); }
};

std::string escaped(const std::string &component) {
    // No handle is needed since libcurl 7.82.
    const std::unique_ptr<char, CurlTextFree> text(
        curl_easy_escape(nullptr, component.data(), static_cast<int>(component.size())));
    if (!text) {
        throw std::bad_alloc(); // libcurl's only failure here
    }
    return text.get();
}

} // namespace

std::string fileAddress(const std::filesystem::path &path) {
    const std::filesystem::path normal = std::filesystem::absolute(path).lexically_normal();
    std::string address = "file://";
    // A folder's path ends in an empty component, which keeps its final "/".
    for (const std::filesystem::path &component : normal.relative_path()) {
        address += '/';
        address += escaped(component.string());
    }
    // The root has no component to put its "/" before.
    if (address.size() == std::string_view("file://").size()) {
        address += '/';
    }
    return address;
}

} // namespace platform::web
