// The build's product bundles: each holds a copy of every shared asset, as a plain file with the
// same bytes (a bundle refuses links that lead outside its folder).
#include "tests/bundles/common/BundleTestPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "tests/support/FileContents.h"

using testsupport::contentsOf;

namespace {

using bundletest::common;

const std::filesystem::path built = VORLUND_BUNDLES_DIR;

TEST(ProductBundlesTest, EachProductBundleHoldsCopiesOfTheSharedAssets) {
    for (const char *product : {"magnetometer", "acceleration"}) {
        for (const auto &entry : std::filesystem::recursive_directory_iterator(common)) {
            if (!entry.is_regular_file()) {
                continue;
            }
            const std::filesystem::path relative = std::filesystem::relative(entry.path(), common);
            const std::filesystem::path copy = built / product / relative;
            SCOPED_TRACE(copy.string());
            ASSERT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(copy)));
            EXPECT_TRUE(contentsOf(copy) == contentsOf(entry.path()));
        }
    }
}

} // namespace
