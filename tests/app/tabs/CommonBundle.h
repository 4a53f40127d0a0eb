// The tabs' tests read the shared assets (the toggles' pictures) from bundles/common as the
// program's main bundle, chosen before any test runs: the main bundle is fixed at its first use,
// and controllers made by fixtures use it at once.
#pragma once

#include "platform/bundle/Bundle.h"

#include <gtest/gtest.h>

namespace tabstest {

class CommonBundle : public ::testing::Environment {
public:
    void SetUp() override {
        platform::Bundle::setMainDirectory(VORLUND_SOURCE_DIR "/bundles/common");
    }
};

inline ::testing::Environment *const commonBundle =
    ::testing::AddGlobalTestEnvironment(new CommonBundle);

} // namespace tabstest
