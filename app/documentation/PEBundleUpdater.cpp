// The updater's check, a hook without function.
#include "app/documentation/PEBundleUpdater.h"

#include "platform/log/SystemLog.h"

void PEBundleUpdater::checkAndUpdate() {
    if (!_sourceAssetsBaseURL.empty() && !_localAssetsBaseURL.empty()) {
        platform::systemLog(platform::LogLevel::info, "updating");
    }
}
