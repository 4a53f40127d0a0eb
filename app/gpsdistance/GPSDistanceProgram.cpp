// The GPS distance screen as a program of its own: options, the window (native, or offscreen
// when headless or without a display), the sensor device over the chosen source and the
// location broadcast around the run.
#include "app/gpsdistance/GPSDistanceProgram.h"

#include "app/gpsdistance/GPSDistanceViewController.h"
#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/ProgramOptions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/ProgramSurface.h"
#include "platform/motion/ChosenSensorSources.h"
#include "platform/motion/SensorSources.h"
#include "platform/ui/Application.h"
#include "platform/ui/ProgramWindow.h"
#include "platform/ui/SdlWindowEvents.h"
#include "platform/ui/Window.h"
#include "vorlund/framework/environment/iphone/GPSLocationBroadcast.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"
#include "vorlund/framework/sensor/SensorDevice.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The screen size in points; the window is made at scale 1, so its pixel size equals this size.
constexpr platform::ui::Size screenSize{320, 480};

// The defaults that apply when an option is not given.
struct Options {
    bool help = false;
    std::string source = "auto";
    bool headless = false;
    double seconds = 5;
    std::string output = "gps-distance.png";
};

void printUsage(std::FILE *stream) {
    std::fputs("usage: instrument --gps-distance [--source <source>] [--headless] [--seconds <s>]\n"
               "                  [--output <file>]\n"
               "  --source <source>  auto (default), simulated, replay:<file> or\n"
               "                     gpsd[:<host>[:<port>]]\n"
               "  --headless         render offscreen (the default without a display): run the\n"
               "                     stopwatch for --seconds (default 5, up to 86400), then write\n"
               "                     the screen to --output (default gps-distance.png)\n",
               stream);
}

// The options, each read into `options` (see platform/foundation/ProgramOptions.h); the
// instrument program has read "--gps-distance" to come here.
std::vector<platform::ProgramOption> optionTable(Options &options) {
    // setFlag handles the options that take no value and only turn a bool on.
    const auto flag = platform::setFlag;
    // Each entry holds the option's name, whether a value follows it, and the handler that checks
    // the value and stores it into `options`.
    return {
        {"--help", false, flag(options.help)},
        {"--gps-distance", false, [](std::string_view) { return platform::Outcome<void>(); }},
        {"--headless", false, flag(options.headless)},
        {"--source", true,
         [&](std::string_view v) {
             // The source text is stored only if locationSourceValue accepts it; otherwise the
             // handler's outcome carries the failure.
             return platform::store(options.source, platform::motion::locationSourceValue(v));
         }},
        {"--seconds", true,
         [&](std::string_view v) {
             // Seconds outside 0.001 to platform::longestRunSeconds, or text that is not a number,
             // fail here and are not stored.
             return platform::store(options.seconds,
                                    platform::numberValue(v, 0.001, platform::longestRunSeconds));
         }},
        {"--output", true,
         [&](std::string_view v) {
             // An empty output path fails the nonEmptyValue check and is not stored.
             return platform::store(options.output, platform::nonEmptyValue(v));
         }},
    };
}

int writeScreen(platform::ui::Window &window, const std::string &path) {
    // One frame is rendered first, so that the surface holds the screen as it is now before it is
    // written. The exit status is 0 when writing succeeds and 1 when it fails.
    window.renderFrame(0);
    return platform::ProgramSurface::writeFrame("instrument", *window.surface(), path) ? 0 : 1;
}

} // namespace

int runGPSDistanceScreen(int argc, char **argv) {
    Options options;
    const std::vector<platform::ProgramOption> table = optionTable(options);
    // A value here means the run stops now, for --help or an option that failed, and carries the
    // exit status; no value means carry on.
    if (const std::optional<int> end = platform::readProgramOptionsOrEnd(
            argc, argv, table, "instrument", options.help, printUsage)) {
        return *end;
    }
    platform::RunLoop loop;
    auto sources = platform::motion::openSensorSources(options.source);
    if (!sources) {
        std::fprintf(stderr, "instrument: %s\n", sources.error().c_str());
        return 1;
    }
    // The screen says why no readings come; it exists before the broadcast starts the updates.
    auto shownScreen = std::make_shared<std::weak_ptr<GPSDistanceViewController>>();
    // A warning is printed, but the run continues with the sources as they are.
    if (!sources.value().warning.empty()) {
        std::fprintf(stderr, "instrument: %s\n", sources.value().warning.c_str());
    }
    if (sources.value().location) {
        sources.value().location = GPSDistanceViewController::withProblemsShownOn(
            std::move(sources.value().location), shownScreen);
    }
    // After this call, `sources` has been moved from and is not used again.
    platform::motion::chooseSensorSources(std::move(sources).value());
    // Lives to the end of the process, as every device does; its driver runs for the screen.
    vorlund::IPhoneApplicationContext context;
    const auto device = vorlund::sensor::SensorDevice::getSensorDevice(context);
    device->enableDriver();
    // The run is headless when asked for, or when neither DISPLAY nor WAYLAND_DISPLAY is set.
    bool headless = options.headless || (std::getenv("DISPLAY") == nullptr &&
                                         std::getenv("WAYLAND_DISPLAY") == nullptr);
    std::unique_ptr<platform::GLSurface> surface = platform::ProgramSurface::open(
        "instrument", "GPS distance", static_cast<int>(screenSize.width),
        static_cast<int>(screenSize.height), headless,
        platform::ui::pixelSizeOf(GPSDistanceViewController::smallestSize(), 1));
    // The driver was enabled above, so it is disabled again on this early exit as well.
    if (!surface) {
        device->disableDriver();
        return 1;
    }
    platform::NotificationCenterImpl &center = platform::NotificationCenterImpl::defaultCenter();
    platform::ui::Window window(screenSize, 1, std::move(surface));
    if (!headless) {
        // The views keep their places: a window made smaller would cut off the buttons.
        window.setMinimumSize(GPSDistanceViewController::smallestSize());
    }
    platform::ui::SdlWindowEvents events(loop, platform::ApplicationState::shared());
    events.addWindow(window);
    platform::ui::Application application(center, &platform::ui::Application::switchScreenSaver);
    application.addWindow(window);
    application.makeKeyAndVisible(window);
    auto screen = std::make_shared<GPSDistanceViewController>(center, loop, application);
    *shownScreen = screen;
    window.setRootViewController(screen);
    GPSLocationBroadcast::startBroadcasting();

    int status = 0;
    if (headless) {
        // Pressing Start resets the count and starts the stopwatch. After the run loop has run for
        // the given seconds, the time field is updated once more, so that it shows the final
        // elapsed time rather than the last 0.04 s tick. For example, with --seconds 5 it reads
        // 00:05.0.
        screen->startButtonPressed();
        loop.runFor(options.seconds);
        screen->updateTimerDisplay();
        status = writeScreen(window, options.output);
    } else {
        platform::ui::showUntilClosed(loop, window);
    }

    // Teardown runs in the reverse order of setup. The broadcast stops first, so no more readings
    // are posted, and the screen is detached before the window leaves the application and the
    // event source.
    GPSLocationBroadcast::stopBroadcasting();
    window.setRootViewController(nullptr);
    application.removeWindow(window);
    events.removeWindow(window);
    // Stops the sources' threads before the process ends.
    device->disableDriver();
    // In windowed mode the status stays 0.
    return status;
}
