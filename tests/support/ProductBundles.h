// The product bundles as the build assembles them (VORLUND_BUNDLES_DIR), for tests that start a
// product's screens from its own bundle.
#pragma once

#include <filesystem>

namespace testsupport {

inline const std::filesystem::path magnetometerBundle =
    std::filesystem::path(VORLUND_BUNDLES_DIR) / "magnetometer";

} // namespace testsupport
