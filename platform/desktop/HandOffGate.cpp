// The gate's one running hand-off.
#include "platform/desktop/HandOffGate.h"

#include "platform/log/SystemLog.h"

namespace platform {

// The completion is consumed either way: on refusal it is dropped unrun, since the caller starts
// nothing.
std::optional<ProcessLauncher::Completion>
HandOffGate::admit(ProcessLauncher::Completion completion) {
    if (_running) {
        systemLog(LogLevel::info, "a hand-off to the desktop is still running; not started again");
        return std::nullopt;
    }
    _running = true;
    if (_activity) {
        _activity(true);
    }
    // The gate reopens before `completion` runs, so a completion may start another hand-off. The
    // lambda captures this, so the gate must outlive every admitted hand-off.
    return [this, completion = std::move(completion)](bool succeeded) {
        _running = false;
        if (_activity) {
            _activity(false);
        }
        if (completion) {
            completion(succeeded);
        }
    };
}

} // namespace platform
