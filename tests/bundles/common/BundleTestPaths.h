// What the bundle tests share: the bundles' common sources, the magnetometer bundle as the build
// assembles it, and identifiers written as the documents write them.
#pragma once

#include "vorlund/MUniqueId.h"

#include <filesystem>

namespace bundletest {

inline const std::filesystem::path common =
    std::filesystem::path(VORLUND_SOURCE_DIR) / "bundles/common";
inline const std::filesystem::path bundle =
    std::filesystem::path(VORLUND_BUNDLES_DIR) / "magnetometer";

inline vorlund::MUniqueId id(unsigned long long value) {
    return static_cast<vorlund::MUniqueId>(value);
}

} // namespace bundletest
