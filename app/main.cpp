// The instrument program: one shell for both products, the bundle deciding which. It installs the
// user's translations in every string lookup first, then makes one window and the application,
// whose delegate launches the product, and runs the application loop: with a display in a window
// until it is closed, headless (--headless, or no display) for --seconds or --frames and then
// writes the window's last frame as a PNG file. "--gps-distance" shows the GPS distance screen
// instead.
//
// A --frames run is repeatable: the framework clock is frozen at a fixed start and steps one
// sixtieth of a second a frame whatever the machine's speed, and the status bar's clock reads
// it in UTC; a recording (--source replay:FILE) delivers its motion readings frame by frame up
// to each frame's time, and a page load that has begun ends before the next frame is drawn. The
// same recording thus draws the same pictures every time, anywhere, at any speed.
#include "app/delegate/ZelvoraAppDelegate.h"
#include "app/documentation/DocumentationApplicationAllocator.h"
#include "app/gpsdistance/GPSDistanceProgram.h"
#include "app/instrument/UnreadableBundleDocument.h"
#include "app/launch/ProductBundleCheck.h"
#include "app/localization/SLLocalization.h"
#include "app/localization/SLLocalizationSectionsViewController.h"
#include "app/recommendation/ApplicationSocialShareViewController.h"
#include "app/tabs/ApplicationTabEnvironment.h"
#include "platform/bundle/Bundle.h"
#include "platform/camera/CameraSource.h"
#include "platform/desktop/DesktopHandOff.h"
#include "platform/device/DeviceIdiom.h"
#include "platform/device/SystemVersion.h"
#include "platform/foundation/EndingSignals.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/OutOfMemory.h"
#include "platform/foundation/ProcessSurroundings.h"
#include "platform/foundation/ProgramOptions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/ProgramSurface.h"
#include "platform/motion/ChosenSensorSources.h"
#include "platform/motion/ReplaySource.h"
#include "platform/motion/SensorSources.h"
#include "platform/motion/SteppedReplaySource.h"
#include "platform/net/NetworkSettings.h"
#include "platform/ui/Application.h"
#include "platform/ui/InputScript.h"
#include "platform/ui/InputScriptPlayer.h"
#include "platform/ui/ProgramWindow.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/SdlWindowEvents.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/Window.h"
#include "platform/ui/WindowFit.h"
#include "vorlund/framework/MClock.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The framework clock's time at the start of a --frames run (noon of 1 January 2026, UTC) and
// its step from frame to frame.
constexpr double repeatableStart = 1767268800;
constexpr double framePeriod = 1.0 / 60;

struct Options {
    bool help = false;
    bool gpsDistance = false;
    bool headless = false;
    std::string output = "instrument.png";
    std::string outputDir;
    double seconds = 0;       // headless: 1 when not given; with a display: until closed
    int frames = 0;           // headless: draw this many frames, then write the last
    int tab = -1;             // the tab selected at start; -1: the one of the last session
    platform::PixelSize size; // window points; 0: the idiom's
    std::string source = "auto";
    std::string script;
    std::optional<std::string> bundle;
    std::optional<platform::DeviceIdiom> idiom;
    std::optional<std::string> systemName;
    std::optional<std::string> systemVersion;
    std::optional<std::string> camera;
    platform::ui::Screen::Settings screen;
};

void printUsage(std::FILE *stream) {
    std::fputs(
        "usage: instrument [options]\n"
        "  --bundle DIR        the product bundle (default: \"bundle\" beside the program)\n"
        "  --headless          render offscreen even with a display (the default without one):\n"
        "                      run for --seconds (default 1), then write the frame to --output\n"
        "  --output FILE       where the headless frame goes (default: instrument.png)\n"
        "  --output-dir DIR    the folder (made when missing) where the headless frame and the\n"
        "                      script's screenshots go when their names are relative\n"
        "  --seconds S         how long to run, up to 86400 (with a display: until the window\n"
        "                      is closed)\n"
        "  --frames N          headless: draw N frames (1 to 100000) at fixed clock times, 60 a\n"
        "                      second, then write the last (a repeatable run; not with --seconds\n"
        "                      or --script)\n"
        "  --tab N             select the tab N (from 0) at start instead of the last session's\n"
        "  --size WxH          the window in points, each 1 to 4096 (default: 320x480, on a pad\n"
        "                      768x1024)\n"
        "  --scale N           pixels per point, 1 to 4 (default: 1); the window may have\n"
        "                      at most 4096x4096 pixels in all\n"
        "  --source NAME       sensors: auto (default), iio, simulated, replay:<file>,\n"
        "                      gpsd[:<host>[:<port>]]\n"
        "  --idiom phone|pad   behave as on a phone (default) or a tablet\n"
        "  --system-name NAME, --system-version VERSION\n"
        "                      the system the program reports instead of the kernel's\n"
        "  --camera v4l2|v4l2:<device>|pattern|none\n"
        "                      where a tab's camera picture comes from (default: the first\n"
        "                      V4L2 capture device)\n"
        "  --screen-size WxH, --device-orientation N\n"
        "                      the screen in points and how the device is held (1 to 6)\n"
        "  --script FILE       play the input script (platform/ui/InputScript.h) after the\n"
        "                      launch, then end\n"
        "  --gps-distance      show the GPS distance screen instead (see --gps-distance --help)\n",
        stream);
}

// The limits of the values: a window of up to 4096 points a side at up to 4 pixels a point, runs
// of up to a day (platform::longestRunSeconds) or 100000 frames.
constexpr int largestSize = 4096;
constexpr double largestScale = 4;
constexpr long mostFrames = 100000;
// The smallest window the interface is laid out in: the bars and the tabs take 320 points across
// (a phone's width), and a phone on its side leaves 320 points for the status, navigation and
// tab bars with the content between them.
constexpr platform::ui::Size smallestInterface{320, 320};

// The options, each read into `options` (see platform/foundation/ProgramOptions.h).
std::vector<platform::ProgramOption> optionTable(Options &options) {
    using platform::Outcome;
    using platform::store;
    const auto flag = platform::setFlag;
    const auto text = [](auto &target) {
        return [&target](std::string_view value) {
            return store(target, platform::nonEmptyValue(value));
        };
    };
    return {
        {"--help", false, flag(options.help)},
        {"--gps-distance", false, flag(options.gpsDistance)},
        {"--headless", false, flag(options.headless)},
        {"--output", true, text(options.output)},
        {"--output-dir", true, text(options.outputDir)},
        {"--seconds", true,
         [&](std::string_view v) {
             return store(options.seconds,
                          platform::numberValue(v, 0.001, platform::longestRunSeconds));
         }},
        {"--frames", true,
         [&](std::string_view v) {
             return store(options.frames, platform::wholeNumberValue(v, 1, mostFrames));
         }},
        {"--tab", true,
         [&](std::string_view v) {
             return store(options.tab, platform::wholeNumberValue(v, 0, mostFrames));
         }},
        {"--size", true,
         [&](std::string_view v) {
             return store(options.size, platform::sizeValue(v, largestSize));
         }},
        {"--source", true,
         [&](std::string_view v) {
             return store(options.source, platform::motion::sensorSourceValue(v));
         }},
        {"--script", true, text(options.script)},
        {"--bundle", true, text(options.bundle)},
        {"--idiom", true,
         [&](std::string_view v) {
             return platform::applyValue(
                 platform::choiceValue(v, {"phone", "pad"}), [&](const std::string &idiom) {
                     options.idiom =
                         idiom == "pad" ? platform::DeviceIdiom::pad : platform::DeviceIdiom::phone;
                 });
         }},
        {"--system-name", true, text(options.systemName)},
        {"--system-version", true, text(options.systemVersion)},
        {"--camera", true, text(options.camera)},
        {"--scale", true,
         [&](std::string_view v) {
             return store(options.screen.scale, platform::numberValue(v, 1, largestScale));
         }},
        {"--screen-size", true,
         [&](std::string_view v) {
             return platform::applyValue(platform::sizeValue(v, largestSize), [&](platform::
                                                                                      PixelSize
                                                                                          size) {
                 options.screen.size = platform::ui::Size{double(size.width), double(size.height)};
             });
         }},
        {"--device-orientation", true,
         [&](std::string_view v) {
             return platform::applyValue(platform::wholeNumberValue(v, 1, 6), [&](long number) {
                 options.screen.deviceOrientation =
                     static_cast<platform::ui::DeviceOrientation>(number);
             });
         }},
    };
}

// Says what is wrong with a command line that reads well option by option.
platform::Outcome<void> consistent(const Options &options) {
    const char *clash = options.frames == 0       ? nullptr
                        : options.seconds > 0     ? "--seconds"
                        : !options.script.empty() ? "--script"
                                                  : nullptr;
    if (clash != nullptr) {
        return platform::Failure{std::string("--frames and ") + clash + " do not go together"};
    }
    return {};
}

// The status bar's clock, from the framework clock: the time of day where the machine is, or in
// a repeatable run (--frames, the clock frozen at a fixed start) that start in UTC, so that its
// pictures are the same in every time zone.
std::string clockText(bool repeatable) {
    const auto now = static_cast<std::time_t>(vorlund::MClock::now());
    std::tm parts{};
    if (repeatable) {
        gmtime_r(&now, &parts);
    } else {
        localtime_r(&now, &parts);
    }
    char text[8];
    std::strftime(text, sizeof text, "%H:%M", &parts);
    return text;
}

// Plays the script on the window while its frames run.
platform::Outcome<void> playScript(const platform::ui::InputScript &script,
                                   const std::string &screenshotFolder, platform::RunLoop &loop,
                                   platform::ui::Window &window, platform::ui::Screen &screen,
                                   const platform::ui::StatusBar *statusBar) {
    platform::ui::InputScriptPlayer player(loop, window);
    player.setScreen(&screen, &platform::NotificationCenterImpl::defaultCenter());
    player.setStatusBar(statusBar);
    player.setScreenshotFolder(screenshotFolder);
    window.startFrames(loop);
    platform::Outcome<void> played = player.play(script);
    window.stopFrames();
    return played;
}

// Ends the process once the user's translations and settings are saved: a save that waits for
// a lock another process holds gets its last moment here.
[[noreturn]] void endWithEverythingSaved(int status) {
    SLLocalization::shared().saveBeforeEnd();
    ApplicationAppDelegate::endProcessWithStatus(status);
}

} // namespace

int main(int argc, char **argv) {
    platform::ProcessSurroundings::takeIn();
    platform::endWhenOutOfMemory("instrument");
    platform::EndingSignals::catchSignals();
    Options options;
    const std::vector<platform::ProgramOption> table = optionTable(options);
    platform::Outcome<std::vector<std::string>> read =
        platform::readProgramOptions(argc, argv, table);
    // The GPS distance screen has options of its own, which it reads itself.
    if (options.gpsDistance) {
        return runGPSDistanceScreen(argc, argv);
    }
    if (read && options.help) {
        printUsage(stdout);
        return 0;
    }
    if (const platform::Outcome<void> usable =
            read ? consistent(options) : platform::Failure{read.error()};
        !usable) {
        std::fprintf(stderr, "instrument: %s\n", usable.error().c_str());
        printUsage(stderr);
        return 2;
    }
    // The script is read before anything starts, so that a wrong one ends the run at once.
    std::optional<platform::ui::InputScript> script;
    if (!options.script.empty()) {
        platform::Outcome<platform::ui::InputScript> loaded =
            platform::ui::InputScript::load(options.script);
        if (!loaded) {
            std::fprintf(stderr, "instrument: %s\n", loaded.error().c_str());
            return 2;
        }
        script = std::move(loaded).value();
    }
    if (!options.outputDir.empty()) {
        std::error_code error;
        std::filesystem::create_directories(options.outputDir, error);
        if (error) {
            std::fprintf(stderr, "instrument: cannot make the output folder %s: %s\n",
                         options.outputDir.c_str(), error.message().c_str());
            return 2;
        }
        if (std::filesystem::path(options.output).is_relative()) {
            options.output = (std::filesystem::path(options.outputDir) / options.output).string();
        }
    }
    if (options.frames > 0) {
        vorlund::MClock::set(repeatableStart);
    }
    if (options.idiom) {
        platform::setDeviceIdiom(*options.idiom);
    }
    platform::setSystemVersion(options.systemName, options.systemVersion);
    if (options.camera) {
        platform::Outcome<std::shared_ptr<platform::camera::CameraSource>> camera =
            platform::camera::openCameraSource(*options.camera);
        if (!camera) {
            std::fprintf(stderr, "instrument: %s\n", camera.error().c_str());
            return 2;
        }
        platform::camera::setCameraSource(std::move(camera).value());
    }
    if (options.bundle) {
        platform::Bundle::setMainDirectory(*options.bundle);
    }
    if (!platform::Bundle::main()) {
        // Only the folder beside the program can lack one here: a folder given is always taken.
        std::fprintf(stderr, "instrument: %s (use --bundle DIR)\n",
                     absentBundleProblem(platform::Bundle::besideExecutable()).c_str());
        return 1;
    }
    if (const std::optional<std::string> problem =
            productBundleProblem(*platform::Bundle::main())) {
        std::fprintf(stderr, "instrument: %s\n", problem->c_str());
        return 1;
    }
    // Every text looked up from here on, on any thread, passes the user's own translations.
    SLLocalization::shared();
    // The screens the settings bundle's entries open.
    platform::ui::ScreenRegistry &screens = platform::ui::ScreenRegistry::shared();
    screens.add(SLLocalizationSectionsViewController::className,
                [] { return std::make_shared<SLLocalizationSectionsViewController>(); });
    screens.add(ApplicationSocialShareViewController::className,
                [] { return std::make_shared<ApplicationSocialShareViewController>(); });

    auto sources = platform::motion::openSensorSources(options.source);
    if (!sources) {
        std::fprintf(stderr, "instrument: %s\n", sources.error().c_str());
        return 2;
    }
    if (!sources.value().warning.empty()) {
        std::fprintf(stderr, "instrument: %s\n", sources.value().warning.c_str());
    }
    // A --frames run plays a recording's motion in steps of the frames: each frame shows the
    // readings up to its own time, however long the machine takes to draw it.
    std::shared_ptr<platform::motion::SteppedReplaySource> steppedMotion;
    if (const auto replay =
            std::dynamic_pointer_cast<platform::motion::ReplaySource>(sources.value().motion);
        replay && options.frames > 0) {
        steppedMotion =
            std::make_shared<platform::motion::SteppedReplaySource>(replay->recording());
        sources.value().motion = steppedMotion;
    }
    platform::motion::chooseSensorSources(sources.value());

    platform::RunLoop loop;
    platform::NetworkSettings network = platform::NetworkSettings::current();
    network.mainRunLoop = &loop;
    platform::NetworkSettings::set(network);

    const bool pad = platform::deviceIdiom() == platform::DeviceIdiom::pad;
    const platform::ui::Size size{options.size.width > 0 ? double(options.size.width)
                                  : pad                  ? 768.0
                                                         : 320.0,
                                  options.size.height > 0 ? double(options.size.height)
                                  : pad                   ? 1024.0
                                                          : 480.0};
    platform::ui::Screen screen(size, 1);
    screen.apply(options.screen);
    double scale = screen.scale();
    // No display, or one that cannot be opened, makes it headless too (ProgramSurface).
    bool headless = options.headless || options.frames > 0;
    const std::string title =
        platform::Bundle::main()->infoString("M_APPLICATION_NAME").value_or("instrument");
    // The window cannot be made smaller than the interface from the moment it shows (a window
    // shrunk below to fit the display takes the smaller minimum of its scale there).
    std::unique_ptr<platform::GLSurface> surface = platform::ProgramSurface::open(
        "instrument", title.c_str(), int(size.width * scale), int(size.height * scale), headless,
        platform::ui::pixelSizeOf(smallestInterface, scale));
    if (!surface) {
        return 1;
    }
    if (!headless) {
        scale = platform::ui::fitOnDisplay(*surface, size, smallestInterface, scale);
    }
    platform::ui::Window window(size, scale, std::move(surface));
    if (!headless) {
        window.setMinimumSize(smallestInterface);
    }
    window.setScreen(&screen);
    platform::ui::ViewAnimator animator([] { return vorlund::MClock::now(); });
    window.setAnimator(&animator);

    platform::NotificationCenter &center = platform::NotificationCenterImpl::defaultCenter();
    platform::ui::Application application(center, &platform::ui::Application::switchScreenSaver);
    platform::ui::SdlWindowEvents events(loop, application);
    events.addWindow(window);
    const auto statusBar = std::make_shared<platform::ui::StatusBar>(
        [repeatable = options.frames > 0] { return clockText(repeatable); },
        [] { return vorlund::MClock::now(); });

    ZelvoraAppDelegate delegate(
        ZelvoraAppDelegate::Services{application, loop, statusBar.get()},
        [](std::optional<std::string> address) {
            auto documentation =
                std::make_shared<DocumentationApplicationAllocator>(address.value_or(""));
            return ZelvoraAppDelegate::DocumentationTab{
                documentation, [documentation] { documentation->refresh(); }};
        });
    delegate.setWindow(&window);
    ApplicationTabEnvironment::current() = {&application, &screen, statusBar.get(),
                                            &delegate,    &loop,   &center};
    application.setDelegate(&delegate);
    // A helper of the desktop may take seconds to answer: the status bar shows that it runs.
    platform::desktopHandOffGate().setActivity([bar = statusBar.get()](bool running) {
        bar->setNetworkActivityIndicatorVisible(running);
    });
    int status = 0;
    // A scene document is read into the store once a frame first needs it, deep inside the
    // frame: one that the store's model refuses, that lacks a part the instrument looks for or
    // that cannot be opened at that moment ends the program here, in the words of the check
    // above.
    try {
        application.launch();
        // The status bar lies over the top of the key window, in front of its screens.
        window.setStatusBar(statusBar);

        if (options.tab >= 0) {
            auto *tabs =
                dynamic_cast<platform::ui::TabBarController *>(window.rootViewController());
            const int count =
                tabs != nullptr ? static_cast<int>(tabs->viewControllers().size()) : 0;
            if (options.tab >= count) {
                std::fprintf(stderr, "instrument: --tab %d: the product shows %d tabs here\n",
                             options.tab, count);
                status = 2;
            } else {
                tabs->setSelectedIndex(options.tab);
            }
        }
        if (status == 0 && script) {
            const platform::Outcome<void> played =
                playScript(*script, options.outputDir, loop, window, screen, statusBar.get());
            if (!played) {
                std::fprintf(stderr, "instrument: %s\n", played.error().c_str());
                status = 1;
            }
        } else if (status == 0 && headless) {
            if (options.frames > 0) {
                // Between frames the run loop serves readings for a frame's time. A load the
                // status bar shows (the manual's page: fetched on a thread, tried in a process of
                // its own) takes real time, whatever the clock says: it is let end before the
                // frame, within its own bounds, so that a slow machine draws what a fast one does.
                for (int frame = 1;
                     frame <= options.frames && platform::EndingSignals::received() == 0; ++frame) {
                    if (frame > 1) {
                        vorlund::MClock::step(framePeriod);
                    }
                    if (steppedMotion) {
                        steppedMotion->advanceTo((frame - 1) * framePeriod);
                    }
                    loop.runFor(framePeriod);
                    loop.runUntil(
                        [&statusBar] { return !statusBar->isNetworkActivityIndicatorVisible(); },
                        platform::longestRunSeconds);
                    window.renderFrame(vorlund::MClock::now());
                }
            } else {
                window.startFrames(loop);
                loop.runFor(options.seconds > 0 ? options.seconds : 1);
                window.stopFrames();
                // One more turn takes in what was posted during the last one: a first frame on the
                // software renderer may take the whole run, and the readings posted meanwhile would
                // otherwise miss the frame written.
                loop.runOnce();
                window.renderFrame(loop.now());
            }
            if (!platform::ProgramSurface::writeFrame("instrument", *window.surface(),
                                                      options.output)) {
                status = 1;
            }
        } else if (status == 0) {
            if (options.seconds > 0) {
                loop.callAfter(options.seconds, [&loop] { loop.stop(); });
            }
            platform::ui::showUntilClosed(loop, window);
        }
    } catch (const UnreadableBundleDocument &document) {
        std::fprintf(
            stderr, "instrument: %s\n",
            unreadableDocumentProblem(*platform::Bundle::main(), document.file(), document.reason())
                .c_str());
        // Nothing of the frame it broke off is used again; what is worth keeping is written.
        endWithEverythingSaved(1);
    }
    application.terminate();
    // The devices, their threads and the windows live until the process ends: it ends here, with
    // everything worth keeping written.
    endWithEverythingSaved(status);
}
