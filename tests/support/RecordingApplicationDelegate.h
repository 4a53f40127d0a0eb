// An application delegate that writes each call it hears into a log, by a short name: "launch",
// "active", "resign", "background", "foreground", "memory warning", "terminate".
#pragma once

#include "platform/ui/ApplicationDelegate.h"

#include <string>
#include <vector>

namespace testsupport {

class RecordingApplicationDelegate : public platform::ui::ApplicationDelegate {
public:
    // The log is held by reference, so it must outlive the delegate; launches is what the launch
    // callback answers, true when left out, so a test can also make launching fail.
    explicit RecordingApplicationDelegate(std::vector<std::string> &log, bool launches = true)
        : _log(log), _launches(launches) {}

    bool applicationDidFinishLaunchingWithOptions(platform::ui::Application &) override {
        _log.push_back("launch");
        // The call is logged before answering, so a refused launch still leaves "launch" in the
        // log.
        return _launches;
    }
    void applicationDidBecomeActive(platform::ui::Application &) override {
        _log.push_back("active");
    }
    void applicationWillResignActive(platform::ui::Application &) override {
        _log.push_back("resign");
    }
    void applicationDidEnterBackground(platform::ui::Application &) override {
        _log.push_back("background");
    }
    void applicationWillEnterForeground(platform::ui::Application &) override {
        _log.push_back("foreground");
    }
    void applicationDidReceiveMemoryWarning(platform::ui::Application &) override {
        _log.push_back("memory warning");
    }
    void applicationWillTerminate(platform::ui::Application &) override {
        _log.push_back("terminate");
    }

private:
    // A reference, not a copy: the test reads the very vector the delegate appends to, in the
    // order the calls arrive.
    std::vector<std::string> &_log;
    bool _launches;
};

} // namespace testsupport
