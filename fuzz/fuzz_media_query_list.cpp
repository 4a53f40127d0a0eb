// Reads arbitrary bytes as a media query list (an @media block's, a media attribute's) the way the
// web view hands it to litehtml (MediaQueryListForLitehtml). It may not crash or hang, and what it
// gives litehtml must keep to the promise: litehtml reads it without throwing, a second reading
// gives it again, and it grows in proportion (16 queries of litehtml's at most for one written).
#include "platform/web/css/MediaQueryListForLitehtml.h"

#include <litehtml/litehtml.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

namespace {

[[noreturn]] void finding(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

bool litehtmlMatches(const std::string &list, int width, int height) {
    litehtml::media_features features;
    features.type = litehtml::media_type_screen;
    features.width = features.device_width = width;
    features.height = features.device_height = height;
    const litehtml::media_query_list::ptr read =
        litehtml::media_query_list::create_from_string(list, nullptr);
    if (!read) {
        return true;
    }
    read->apply_media_features(features);
    return read->is_used();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string written(reinterpret_cast<const char *>(data), size);
    const std::string given = platform::web::mediaQueryListForLitehtml(written);
    if (given.size() > 64 * written.size() + 64) {
        finding("the list grew more than 64-fold");
    }
    if (platform::web::mediaQueryListForLitehtml(given) != given) {
        finding("a second reading changed the list");
    }
    try {
        for (const int width : {0, 1, 320, 599, 600, 601, 1024, 1000000}) {
            for (const int height : {0, 480, 600, 768}) {
                litehtmlMatches(given, width, height);
            }
        }
    } catch (const std::exception &) {
        finding("litehtml threw on the list it was given");
    }
    return 0;
}
