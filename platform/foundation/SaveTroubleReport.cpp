// The lines of the saves that fail and are tried again.
#include "platform/foundation/SaveTroubleReport.h"

#include "platform/foundation/SaveLock.h"
#include "platform/log/SystemLog.h"

#include <utility>

namespace platform {

SaveTroubleReport::SaveTroubleReport(std::string what, std::string whatFollows)
    : _what(std::move(what)), _whatFollows(std::move(whatFollows)) {}

// A lock another process holds (EWOULDBLOCK from SaveLock) is lockHeld and any other failure is
// failed; the exchange stores the new trouble and returns quietly when it equals the last one, so
// a change from lockHeld to failed or back is said again.
SaveTrouble SaveTroubleReport::failed(const Failure &failure) {
    const SaveTrouble trouble =
        SaveLock::heldByAnother(failure) ? SaveTrouble::lockHeld : SaveTrouble::failed;
    // A full disk fails every retry the same way: once is enough.
    if (std::exchange(_trouble, trouble) == trouble) {
        return trouble;
    }
    // A held lock is only a warning because the save is merely late; other failures are errors and
    // add whatFollows.
    if (trouble == SaveTrouble::lockHeld) {
        systemLogAndStandardError(LogLevel::warning,
                                  "%s not saved yet: %s; trying again until it is free",
                                  _what.c_str(), failure.message.c_str());
    } else {
        systemLogAndStandardError(LogLevel::error, "%s not saved: %s; %s", _what.c_str(),
                                  failure.message.c_str(), _whatFollows.c_str());
    }
    return trouble;
}

void SaveTroubleReport::succeeded() {
    if (std::exchange(_trouble, SaveTrouble::none) != SaveTrouble::none) {
        // Where the trouble was told.
        systemLogAndStandardError(LogLevel::info, "%s saved again", _what.c_str());
    }
}

void SaveTroubleReport::lost(const Failure &failure) {
    // Resetting to none means a later failure is said again and a later success logs nothing.
    _trouble = SaveTrouble::none;
    systemLogAndStandardError(LogLevel::error,
                              "%s not saved before the program ended: %s; the changes since its "
                              "last save are lost",
                              _what.c_str(), failure.message.c_str());
}

} // namespace platform
