// Runs the shell's delegate in a child process of its own, as a launch of the program would:
// over the bundle, configuration and state folders of a LaunchFolders (so that the process-wide
// user defaults, usage records and crash reports are that launch's own), with a run loop on a
// clock the case steps, an application that leaves the screen saver alone and a Wi-Fi watch
// the case switches. The child writes what the case observes as "name=value" lines; the parent
// reads them with the log lines, the child's exit status, and the files the launch left.
#pragma once

#include "app/launch/ApplicationAppDelegate.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/bundle/Bundle.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/PlistUserDefaults.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/SerialQueue.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/Application.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace launchtest {

// A Wi-Fi watch whose state the case sets; a change runs the handler on the watch's own thread,
// as the monitor's queue would, and waits for it. Like the machine's monitor the thread lives
// until the process ends: crash reporting, once enabled there, keeps its signal stack on it.
class SwitchedWifiMonitor final : public WifiMonitor {
public:
    explicit SwitchedWifiMonitor(bool reachable) : _reachable(reachable) {}
    bool isReachableViaWifi() const override { return _reachable; }
    void setReachableHandler(Handler handler) override { _onReachable = std::move(handler); }
    void setUnreachableHandler(Handler handler) override { _onUnreachable = std::move(handler); }
    void startNotifier() override {
        // Never destroyed: the child process ends without destructors.
        _queue = new platform::SerialQueue("wifi watch");
    }

    void change(bool reachable) {
        _reachable = reachable;
        if (_queue == nullptr) {
            return;
        }
        _queue->sync([this, reachable] {
            if (const Handler &handler = reachable ? _onReachable : _onUnreachable) {
                handler(*this);
            }
        });
    }

private:
    std::atomic<bool> _reachable;
    platform::SerialQueue *_queue = nullptr;
    Handler _onReachable;
    Handler _onUnreachable;
};

// What a child recorded, by name.
using Results = std::map<std::string, std::string>;

// What one child run hands the case.
class Child {
public:
    Child(ApplicationAppDelegate &delegate, platform::ui::Application &application,
          platform::RunLoop &loop, double &clock, SwitchedWifiMonitor *&wifi,
          std::ofstream &results)
        : delegate(delegate), application(application), loop(loop), _clock(clock), _wifi(wifi),
          _results(results) {}

    ApplicationAppDelegate &delegate;
    platform::ui::Application &application;
    platform::RunLoop &loop;

    // Steps the loop's clock to the time, turning the loop every tenth of a second on the way.
    void runUntil(double time) {
        while (_clock < time) {
            _clock = std::min(time, _clock + 0.1);
            loop.runOnce();
        }
    }
    SwitchedWifiMonitor *wifi() const { return _wifi; }
    template <class Value> void record(const std::string &name, const Value &value) {
        _results << name << "=" << value << std::endl;
    }

private:
    double &_clock;
    SwitchedWifiMonitor *&_wifi;
    std::ofstream &_results;
};

struct ChildRun {
    int status = -1; // the exit status, or 128 + the signal
    Results results;
    std::vector<std::string> log;

    std::vector<std::string> logStartingWith(const std::string &prefix) const {
        std::vector<std::string> found;
        for (const std::string &line : log) {
            if (line.starts_with(prefix)) {
                found.push_back(line);
            }
        }
        return found;
    }
};

// The folders of one installation: the bundle (Info.plist written by the case) and the XDG
// folders, for as many launches as the case makes.
class LaunchFolders {
public:
    static constexpr const char *identifier = "org.example.launch";

    LaunchFolders()
        : _environment{{"XDG_CONFIG_HOME", (_root.path() / "config").c_str()},
                       {"XDG_STATE_HOME", (_root.path() / "state").c_str()},
                       {"XDG_DATA_HOME", (_root.path() / "data").c_str()},
                       {"XDG_CACHE_HOME", (_root.path() / "cache").c_str()},
                       {"LANGUAGE", nullptr},
                       {"LC_ALL", nullptr},
                       {"LC_MESSAGES", nullptr},
                       {"LANG", "C"},
                       {"MSIMULATELOWMEMORY", nullptr}} {
        std::filesystem::create_directories(bundle());
        writeInfo({});
    }

    const std::filesystem::path &root() const { return _root.path(); }
    // Copies a product bundle's files (images, string tables) into the bundle; writeInfo then
    // sets its settings.
    void copyBundle(const std::filesystem::path &product) {
        std::filesystem::copy(product, bundle(),
                              std::filesystem::copy_options::recursive |
                                  std::filesystem::copy_options::overwrite_existing);
        writeInfo({});
    }
    std::filesystem::path bundle() const { return _root.path() / "bundle"; }
    testsupport::ScopedEnvironment &environment() { return _environment; }

    // Info.plist with the identifier, version 2.1 build 45 and the given text settings (an empty
    // value leaves the key out).
    void writeInfo(std::map<std::string, std::string> settings) {
        settings.emplace("CFBundleIdentifier", identifier);
        settings.emplace("CFBundleShortVersionString", "2.1");
        settings.emplace("CFBundleVersion", "45");
        std::ofstream info(bundle() / "Info.plist");
        info << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
        for (const auto &[key, value] : settings) {
            if (!value.empty()) {
                info << "<key>" << key << "</key><string>" << value << "</string>\n";
            }
        }
        info << "</dict>\n</plist>\n";
    }

    std::filesystem::path userDefaultsFile() const {
        return _root.path() / "config" / identifier / "UserDefaults.plist";
    }
    std::filesystem::path analyticsFile() const {
        return _root.path() / "state" / identifier / "analytics.jsonl";
    }
    std::filesystem::path crashFolder() const {
        return _root.path() / "state" / identifier / "crashes";
    }
    // The usage records written so far, one line each.
    std::vector<std::string> analyticsLines() const {
        std::vector<std::string> lines;
        std::ifstream file(analyticsFile());
        for (std::string line; std::getline(file, line);) {
            lines.push_back(line);
        }
        return lines;
    }

    // Runs a launch: the delegate (made by makeDelegate, or a plain one) over the child's
    // services, then the case. The child flushes its usage records and ends with status 0 after
    // the case returns.
    using Case = std::function<void(Child &)>;
    using DelegateFactory =
        std::function<std::unique_ptr<ApplicationAppDelegate>(ApplicationAppDelegate::Services)>;
    ChildRun run(const Case &body, bool wifiAtLaunch = false,
                 const DelegateFactory &makeDelegate = nullptr) {
        const std::filesystem::path results = _root.path() / "results";
        const std::filesystem::path log = _root.path() / "log";
        std::filesystem::remove(results);
        std::filesystem::remove(log);
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            runChild(body, wifiAtLaunch, makeDelegate, results, log);
        }
        ChildRun run;
        int status = 0;
        EXPECT_EQ(waitpid(child, &status, 0), child);
        run.status = testsupport::exitCodeOf(status);
        std::ifstream resultFile(results);
        for (std::string line; std::getline(resultFile, line);) {
            const std::size_t equals = line.find('=');
            run.results[line.substr(0, equals)] = line.substr(equals + 1);
        }
        std::ifstream logFile(log);
        for (std::string line; std::getline(logFile, line);) {
            run.log.push_back(line);
        }
        return run;
    }

    // The values a later launch would find in the user defaults.
    std::unique_ptr<platform::PlistUserDefaults> userDefaults() const {
        return std::make_unique<platform::PlistUserDefaults>(userDefaultsFile());
    }

private:
    [[noreturn]] static void runChild(const Case &body, bool wifiAtLaunch,
                                      const DelegateFactory &makeDelegate,
                                      const std::filesystem::path &results,
                                      const std::filesystem::path &log) {
        // Every log line goes to the file at once, so that a crash loses none.
        const int logFile = ::open(log.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        platform::setLogObserver([logFile](platform::LogLevel, const std::string &line) {
            const std::string text = line + "\n";
            [[maybe_unused]] const ssize_t written = ::write(logFile, text.data(), text.size());
        });
        platform::Bundle::setMainDirectory(
            std::filesystem::path(std::getenv("XDG_CONFIG_HOME")).parent_path() / "bundle");
        double clock = 0;
        platform::RunLoop loop([&clock] { return clock; });
        // The desktop's screen saver is left alone.
        platform::ui::Application application(platform::NotificationCenterImpl::defaultCenter(),
                                              [](bool) {});
        SwitchedWifiMonitor *wifi = nullptr;
        ApplicationAppDelegate::Services services{application, loop};
        services.makeWifiMonitor = [&wifi, wifiAtLaunch] {
            auto monitor = std::make_unique<SwitchedWifiMonitor>(wifiAtLaunch);
            wifi = monitor.get();
            return monitor;
        };
        std::unique_ptr<ApplicationAppDelegate> delegate =
            makeDelegate ? makeDelegate(services)
                         : std::make_unique<ApplicationAppDelegate>(services);
        std::ofstream resultFile(results);
        Child child(*delegate, application, loop, clock, wifi, resultFile);
        body(child);
        resultFile.close();
        platform::AnalyticsClient::shared().flush();
        platform::PlistUserDefaults::standard().synchronize();
        std::fflush(nullptr);
        std::_Exit(0);
    }

    testsupport::TemporaryFolder _root;
    testsupport::ScopedEnvironment _environment;
};

} // namespace launchtest
