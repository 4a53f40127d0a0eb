// libcurl's global initialisation is not safe to race with the first handles; one call_once
// guards it.
#include "platform/net/CurlLibrary.h"

#include "platform/log/SystemLog.h"

#include <mutex>

namespace platform {

void initialiseCurl() {
    static std::once_flag once;
    std::call_once(once, [] {
        const CURLcode result = curl_global_init(CURL_GLOBAL_DEFAULT);
        if (result != CURLE_OK) {
            systemLog(LogLevel::error, "libcurl cannot start: %s", curl_easy_strerror(result));
        }
    });
}

void applyTrustSettings(CURL *handle, const NetworkSettings &settings) {
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!settings.certificateAuthorities.empty()) {
        curl_easy_setopt(handle, CURLOPT_CAINFO, settings.certificateAuthorities.c_str());
    }
}

} // namespace platform
