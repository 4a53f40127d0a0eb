// One hand-off to the desktop at a time. A desktop's helper may take seconds to answer
// (xdg-email looks for a mail program before it fails); meanwhile the user is shown that it
// runs, and a second click starts no second helper and brings no second answer.
//
//   HandOffGate gate;
//   gate.setActivity([&bar](bool running) { bar.setNetworkActivityIndicatorVisible(running); });
//   if (auto completion = gate.admit(std::move(done))) {
//       launcher.launch(arguments, std::move(*completion));
//   }
//
// Used on the main thread only, where the launcher's completions run.
#pragma once

#include "platform/desktop/ProcessLauncher.h"

#include <functional>
#include <optional>

namespace platform {

class HandOffGate {
public:
    // Told true as a hand-off is admitted and false once it has answered.
    using Activity = std::function<void(bool running)>;

    void setActivity(Activity activity) { _activity = std::move(activity); }
    bool isRunning() const { return _running; }

    // While no hand-off runs: the completion to start it with, which opens the gate (and says
    // so) before it runs `completion` (which may be empty). While one runs: nothing, and the
    // caller starts nothing.
    std::optional<ProcessLauncher::Completion> admit(ProcessLauncher::Completion completion);

private:
    Activity _activity;
    bool _running = false;
};

} // namespace platform
