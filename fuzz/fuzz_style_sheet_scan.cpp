// Reads arbitrary bytes as a style sheet, the way the web view's limits read one
// (scanStyleSheet) and the way litehtml reads what the web view gives it: a selector that
// litehtml makes of more compounds than the scan found in any, or more selectors than the scan
// counted, is a finding (the limits would let through a sheet that costs more than they
// allow). A sheet past the scan's selector length never reaches litehtml, which would take long
// over it. Neither reading may crash or hang.
#include "platform/web/StyleSheetScan.h"
#include "platform/web/WebPageLimits.h"
#include "tests/support/LitehtmlSelectors.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string css(reinterpret_cast<const char *>(data), size);
    const platform::web::StyleSheetScan scan = platform::web::scanStyleSheet(css);
    if (scan.mostCompoundsAndCombinators > platform::web::WebPageLimits{}.maximumSelectorLength) {
        return 0;
    }
    const std::vector<int> read = testsupport::litehtmlSelectors(css);
    const std::uint64_t subjects = testsupport::scannedSelectors(scan);
    for (const int compounds : read) {
        if (std::uint64_t(compounds) > scan.mostCompoundsAndCombinators) {
            std::fprintf(stderr, "litehtml reads a selector of %d compounds, the scan %llu\n",
                         compounds,
                         static_cast<unsigned long long>(scan.mostCompoundsAndCombinators));
            std::abort();
        }
    }
    if (read.size() > subjects) {
        std::fprintf(stderr, "litehtml reads %zu selectors, the scan %llu\n", read.size(),
                     static_cast<unsigned long long>(subjects));
        std::abort();
    }
    return 0;
}
