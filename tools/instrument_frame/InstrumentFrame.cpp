// instrument-frame: one of the two instruments in a window of a given pixel size and density,
// on a platform view of its own (the host the shell's application view will be), fed by the
// simulated device or by a recording. Headless (--headless, or no display) it draws frames at
// the framework-clock times --frames lists and writes each as a PNG file; with a display it runs
// its frame loop in a window until the window is closed (or --seconds have passed), saying
// "running" once the loop has started, and writes the window's frames at the --frames times, when
// that option is given, counted from the loop's start (the window may be resized meanwhile; with
// --frames-at-size a frame waits until the window has that size), and ends once the last is
// written. At
// the end it prints the instrument's mode and sub-mode. It reads the product's settings (its
// stored mode is where it starts without --mode) and changes none of them. The devices are made
// as at start-up: preferences, then OpenGL, then sensors.
#include "FrameCapturingSurface.h"
#include "app/instrument/InstrumentPreferences.h"
#include "app/instrument/KantrelApplication.h"
#include "app/instrument/UnreadableBundleDocument.h"
#include "app/instrument/VisualizerState.h"
#include "app/instrument/ZelvoraApplication.h"
#include "app/launch/ProductBundleCheck.h"
#include "platform/bundle/Bundle.h"
#include "platform/device/DeviceIdiom.h"
#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/EndingSignals.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/OutOfMemory.h"
#include "platform/foundation/ProcessSurroundings.h"
#include "platform/foundation/ProgramOptions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/ProgramSurface.h"
#include "platform/motion/SensorRecordingFile.h"
#include "platform/motion/SensorSources.h"
#include "platform/motion/SteppedReplaySource.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/SdlWindowEvents.h"
#include "platform/ui/Window.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/framework/MClock.h"
#include "vorlund/framework/PreferencesDevice.h"
#include "vorlund/framework/UnsavedPreferencesDevice.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/framework/opengl/iphone/OpenGLHostViewImpl.h"
#include "vorlund/framework/sensor/iphone/IPhoneSensorDevice.h"
#include "vorlund/framework/sensor/iphone/IPhoneSensorDriver.h"
#include "vorlund/metaobject/Context.h"
#include "vorlund/metaobject/Transaction.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"
#include "vorlund/models/MetaModelBuilder.h"
#include "vorlund/xml/XMLStreamException.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace vorlund;

namespace {

struct Options {
    bool help = false;
    bool magnetometer = true;
    platform::PixelSize size{640, 960};
    float yppi = 0; // 0: the idiom's
    bool pad = false;
    std::string replay;
    std::vector<double> frames{1.0};
    bool framesGiven = false; // with a display, frames are written only when asked for
    // With a display: a frame waits for the window to have this pixel size (one the window is
    // given from outside), so that it does not depend on how soon that happens.
    std::optional<platform::PixelSize> framesAtSize;
    std::string output = "instrument-frame";
    std::string bundle;
    int mode = -1; // -1: the stored one
    int subMode = -1;
    bool headless = false;
    double seconds = 0; // with a display: 0 until closed
};

void printUsage(std::FILE *stream) {
    std::fputs(
        "usage: instrument-frame [options]\n"
        "  --app magnetometer|acceleration  the instrument (default: magnetometer)\n"
        "  --size WxH         the window in pixels (default: 640x960)\n"
        "  --yppi N           pixels per inch (default: 163, or 132 on a pad, times the scale)\n"
        "  --idiom phone|pad  behave as on a phone (default) or a tablet (\"-pad\" images)\n"
        "  --replay FILE      readings from a recording, delivered up to each frame's time\n"
        "                     (default: the simulated device, in real time)\n"
        "  --mode N           start in this mode (for this run; the product's settings stay):\n"
        "                     the magnetometer's 0 (absolute) or 1 (relative), the\n"
        "                     acceleration instrument's 2 (absolute) or 3 (relative)\n"
        "  --sub-mode N       and in this sub-mode (for this run too): the magnetometer's\n"
        "                     0 to 2 (field strength, north, inclination), the acceleration\n"
        "                     instrument's 0 to 3 (magnitude, rotation about z, y, x)\n"
        "  --frames T1,T2,..  write frames at these clock times in seconds (headless default:\n"
        "                     1; with a display: none, times counted from the loop's start)\n"
        "  --frames-at-size WxH  with a display: each frame waits for the window to have\n"
        "                     this pixel size; the run ends once the last one is written\n"
        "  --output PREFIX    frames go to PREFIX-1.png, PREFIX-2.png, ...\n"
        "  --bundle DIR       the product bundle (default: the build's bundle of the app)\n"
        "  --headless         render offscreen even with a display\n"
        "  --seconds S        with a display: close after S seconds\n",
        stream);
}

// "T1,T2,...": clock times in seconds, from 0 to a day, none before the one before it.
platform::Outcome<std::vector<double>> frameTimes(std::string_view text) {
    std::vector<double> times;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const platform::Outcome<double> time = platform::numberValue(
            text.substr(start, comma - start), 0, platform::longestRunSeconds);
        if (!time || (!times.empty() && time.value() < times.back())) {
            return platform::Failure{"needs times T1,T2,... in seconds from 0 to 86400, each "
                                     "not before the one before it, not \"" +
                                     std::string(text) + "\""};
        }
        times.push_back(time.value());
        start = comma + 1;
    }
    return times;
}

// The options, each read into `options` (see platform/foundation/ProgramOptions.h).
std::vector<platform::ProgramOption> optionTable(Options &options) {
    using platform::store;
    return {
        {"--help", false, platform::setFlag(options.help)},
        {"--headless", false, platform::setFlag(options.headless)},
        {"--app", true,
         [&](std::string_view v) {
             return platform::applyValue(
                 platform::choiceValue(v, {"magnetometer", "acceleration"}),
                 [&](const std::string &app) { options.magnetometer = app == "magnetometer"; });
         }},
        {"--size", true,
         [&](std::string_view v) { return store(options.size, platform::sizeValue(v, 8192)); }},
        {"--yppi", true,
         [&](std::string_view v) {
             return store(options.yppi, platform::numberValue(v, 1, 2000));
         }},
        {"--idiom", true,
         [&](std::string_view v) {
             return platform::applyValue(
                 platform::choiceValue(v, {"phone", "pad"}),
                 [&](const std::string &idiom) { options.pad = idiom == "pad"; });
         }},
        {"--replay", true,
         [&](std::string_view v) { return store(options.replay, platform::nonEmptyValue(v)); }},
        {"--mode", true,
         [&](std::string_view v) {
             return store(options.mode, platform::wholeNumberValue(v, 0, 6));
         }},
        {"--sub-mode", true,
         [&](std::string_view v) {
             return store(options.subMode, platform::wholeNumberValue(v, 0, 3));
         }},
        {"--frames", true,
         [&](std::string_view v) {
             options.framesGiven = true;
             return store(options.frames, frameTimes(v));
         }},
        {"--frames-at-size", true,
         [&](std::string_view v) {
             return platform::applyValue(
                 platform::sizeValue(v, 8192),
                 [&](platform::PixelSize size) { options.framesAtSize = size; });
         }},
        {"--output", true,
         [&](std::string_view v) { return store(options.output, platform::nonEmptyValue(v)); }},
        {"--bundle", true,
         [&](std::string_view v) { return store(options.bundle, platform::nonEmptyValue(v)); }},
        {"--seconds", true,
         [&](std::string_view v) {
             return store(options.seconds,
                          platform::numberValue(v, 0.001, platform::longestRunSeconds));
         }},
    };
}

// The modes and sub-modes the chosen instrument has, or what is wrong with the ones asked for: a
// mode of the other product would draw its needle, and a sub-mode beyond the product's shows
// nothing.
platform::Outcome<void> modesOfTheInstrument(const Options &options) {
    const char *const instrument = options.magnetometer ? "magnetometer" : "acceleration";
    const auto refused = [instrument](const char *option, const char *choices, int chosen) {
        return platform::Failure{std::string(option) + " needs " + choices + " for the " +
                                 instrument + " instrument, not \"" + std::to_string(chosen) +
                                 "\""};
    };
    const int absolute = options.magnetometer ? VisualizerState::magnetometerAbsolute
                                              : VisualizerState::accelerationAbsolute;
    const int relative = options.magnetometer ? VisualizerState::magnetometerRelative
                                              : VisualizerState::accelerationRelative;
    if (options.mode >= 0 && options.mode != absolute && options.mode != relative) {
        return refused("--mode",
                       options.magnetometer ? "0 (absolute) or 1 (relative)"
                                            : "2 (absolute) or 3 (relative)",
                       options.mode);
    }
    const int lastSubMode =
        options.magnetometer ? VisualizerState::declination : VisualizerState::rotationAboutX;
    if (options.subMode > lastSubMode) {
        return refused("--sub-mode",
                       options.magnetometer ? "0 (field strength), 1 (north) or 2 (inclination)"
                                            : "0 (magnitude), 1, 2 or 3 (rotation about z, y or x)",
                       options.subMode);
    }
    return {};
}

// The process's sensor device over the chosen source, as start-up makes it; the caller owns it.
std::unique_ptr<sensor::IPhoneSensorDevice>
makeSensorDevice(std::shared_ptr<platform::motion::MotionSource> motion,
                 std::shared_ptr<platform::location::LocationSource> location) {
    MSimpleSharedPointer<MetaObjectStore> store(new StructMetaObjectContainerImpl());
    models::buildSensorModel(store);
    auto device = std::make_unique<sensor::IPhoneSensorDevice>(
        MSimpleSharedPointer<MApplicationContext>(new IPhoneApplicationContext),
        std::make_unique<sensor::IPhoneSensorDriver>(std::move(motion), std::move(location),
                                                     &platform::RunLoop::postToMain));
    device->setStore(store);
    sensor::SensorDevice::sensorDeviceHolder() =
        MSimpleSharedPointer<sensor::SensorDevice>::nonOwning(device.get());
    device->enableDriver();
    return device;
}

// The window, committed in one transaction that names the host view, with its application
// made before the commit and started after it, as the application view does.
MApplication *openInstrument(const Options &options, opengl::OpenGLDevice &device,
                             const opengl::OpenGLHostViewImpl &host,
                             const MSimpleSharedPointer<MApplicationContext> &context,
                             opengl::GLWindow &window) {
    MSimpleSharedPointer<Context> attributes(new Context());
    host.registration().putInto(*attributes);
    const auto store = device.getStore();
    const auto transaction = store->createTransaction(attributes);
    window.xppi = options.yppi;
    window.yppi = options.yppi;
    store->put(transaction, window);
    MApplication *application =
        options.magnetometer
            ? static_cast<MApplication *>(new ZelvoraApplication(context, window.getReference()))
            : new KantrelApplication(context, window.getReference());
    transaction->commit();
    application->start();
    return application;
}

} // namespace

int main(int argc, char **argv) {
    platform::ProcessSurroundings::takeIn();
    platform::endWhenOutOfMemory("instrument-frame");
    platform::EndingSignals::catchSignals();
    Options options;
    const std::vector<platform::ProgramOption> table = optionTable(options);
    if (const std::optional<int> end = platform::readProgramOptionsOrEnd(
            argc, argv, table, "instrument-frame", options.help, printUsage,
            [&options] { return modesOfTheInstrument(options); })) {
        return *end;
    }
    platform::setDeviceIdiom(options.pad ? platform::DeviceIdiom::pad
                                         : platform::DeviceIdiom::phone);
    platform::Bundle::setMainDirectory(
        options.bundle.empty() ? std::string(VORLUND_BUNDLES_DIR) +
                                     (options.magnetometer ? "/magnetometer" : "/acceleration")
                               : options.bundle);
    // A folder that is no product bundle is named with what it lacks, as the instrument program
    // names it, before the first frame would fail on the first document it lacks.
    if (const std::optional<std::string> problem =
            productBundleProblem(*platform::Bundle::main())) {
        std::fprintf(stderr, "instrument-frame: %s\n", problem->c_str());
        return 1;
    }
    // Points are pixels over the scale that the density gives (163 or 132 per inch a point).
    const float pointDensity = options.pad ? 132.0f : 163.0f;
    const double scale =
        options.yppi > 0 ? std::max(1.0, std::round(double(options.yppi) / pointDensity)) : 1.0;
    if (options.yppi <= 0) {
        options.yppi = pointDensity;
    }

    std::shared_ptr<platform::motion::SteppedReplaySource> stepped;
    std::shared_ptr<platform::motion::MotionSource> motion;
    std::shared_ptr<platform::location::LocationSource> location;
    if (!options.replay.empty()) {
        auto recording = platform::motion::SensorRecordingFile::open(options.replay);
        if (!recording) {
            std::fprintf(stderr, "instrument-frame: %s\n", recording.error().c_str());
            return 1;
        }
        if (!recording.value()->cutShort().empty()) {
            std::fprintf(stderr, "instrument-frame: %s\n", recording.value()->cutShort().c_str());
        }
        stepped = std::make_shared<platform::motion::SteppedReplaySource>(recording.value());
        motion = stepped;
    } else {
        auto sources = platform::motion::openSensorSources("simulated");
        if (!sources) {
            std::fprintf(stderr, "instrument-frame: %s\n", sources.error().c_str());
            return 1;
        }
        motion = sources.value().motion;
        location = sources.value().location;
    }

    platform::RunLoop loop;
    // No display, or one that cannot be opened, makes it headless too (ProgramSurface).
    bool headless = options.headless;
    std::unique_ptr<platform::GLSurface> surface = platform::ProgramSurface::open(
        "instrument-frame", "instrument", options.size.width, options.size.height, headless);
    if (!surface) {
        return 1;
    }
    if (headless) {
        MClock::set(0);
    }
    // A window's frames are written from the surface as it presents them.
    auto capturing = std::make_unique<FrameCapturingSurface>(std::move(surface));
    FrameCapturingSurface &frameSurface = *capturing;
    platform::ui::Window window({options.size.width / scale, options.size.height / scale}, scale,
                                std::move(capturing));
    platform::ui::SdlWindowEvents events(loop, platform::ApplicationState::shared());
    events.addWindow(window);
    auto host = opengl::OpenGLHostViewImpl::create(
        window.rootView()->bounds(), platform::NotificationCenterImpl::defaultCenter());
    host->setAutoresizingMask(platform::ui::flexibleWidth | platform::ui::flexibleHeight);
    window.rootView()->addSubview(host);

    // Start-up's order: preferences, OpenGL, sensors. The product's preferences are read and
    // never written: the modes asked for, and what the instrument changes in the run (a touch on
    // its mode button), last for this run only.
    const MSimpleSharedPointer<MApplicationContext> context(new IPhoneApplicationContext);
    const auto stored = context->getPreferencesDevice();
    MApplicationContext::preferencesDeviceHolder() =
        MSimpleSharedPointer<preferences::PreferencesDevice>(
            new preferences::UnsavedPreferencesDevice(context, stored));
    const auto preferences = context->getPreferencesDevice();
    if (options.mode >= 0) {
        preferences->setPreference(options.magnetometer ? InstrumentPreferences::magnetometerMode
                                                        : InstrumentPreferences::accelerationMode,
                                   MValue(int32_t{options.mode}));
    }
    if (options.subMode >= 0) {
        preferences->setPreference(options.magnetometer
                                       ? InstrumentPreferences::magneticSubMode
                                       : InstrumentPreferences::accelerationSubMode,
                                   MValue(int32_t{options.subMode}));
    }
    const MSimpleSharedPointer<opengl::OpenGLDevice> device =
        opengl::OpenGLDevice::getOpenGLDevice(*context);
    device->enableDriver();
    std::unique_ptr<sensor::IPhoneSensorDevice> sensors = makeSensorDevice(motion, location);
    motion.reset();
    location.reset();

    int status = 0;
    opengl::GLWindow instrument(device->getContextReference(), 0);
    try {
        openInstrument(options, *device, *host, context, instrument);
    } catch (const UnreadableBundleDocument &error) {
        std::fprintf(stderr, "instrument-frame: %s\n", error.sentence().c_str());
        status = 1;
    } catch (const MetaStoreException &error) {
        std::fprintf(stderr, "instrument-frame: %s\n", error.describe().c_str());
        status = 1;
    } catch (const XMLStreamException &error) {
        std::fprintf(stderr, "instrument-frame: %s\n", error.message().toUtf8().c_str());
        status = 1;
    }

    if (status == 0 && headless) {
        const auto started = std::chrono::steady_clock::now();
        for (std::size_t frame = 0; frame < options.frames.size() && status == 0 &&
                                    platform::EndingSignals::received() == 0;
             ++frame) {
            const double time = options.frames[frame];
            if (stepped) {
                stepped->advanceTo(time);
                // Heading samples reach the instrument through the main run loop.
                loop.runOnce();
            } else {
                // The simulated device runs in real time: serve the main run loop, through which
                // its readings reach the instrument, until the frame's moment has come.
                const std::chrono::duration<double> elapsed =
                    std::chrono::steady_clock::now() - started;
                loop.runFor(std::max(0.0, time - elapsed.count()));
            }
            MClock::set(time);
            window.renderFrame(time);
            if (!platform::ProgramSurface::writeFrame("instrument-frame", *window.surface(),
                                                      options.output + "-" +
                                                          std::to_string(frame + 1) + ".png")) {
                status = 1;
            }
        }
    } else if (status == 0) {
        const double started = MClock::now();
        bool running = false;
        std::size_t written = options.framesGiven ? 0 : options.frames.size();
        platform::ui::DisplayLink feeder(window, [&](platform::ui::DisplayLink &) {
            if (!running) {
                // For whoever drives the window: it takes input from now on.
                std::printf("running\n");
                std::fflush(stdout);
                running = true;
            }
            const double elapsed = MClock::now() - started;
            if (stepped) {
                stepped->advanceTo(elapsed);
            }
            const bool sizeReached =
                !options.framesAtSize ||
                (std::lround(window.size().width * window.scale()) == options.framesAtSize->width &&
                 std::lround(window.size().height * window.scale()) ==
                     options.framesAtSize->height);
            if (written < options.frames.size() && elapsed >= options.frames[written] &&
                sizeReached) {
                // This frame is composited once the links have run, and written before it is
                // presented.
                const std::string path = options.output + "-" + std::to_string(++written) + ".png";
                const bool last = written == options.frames.size();
                frameSurface.captureNextFrame(
                    [&status, &loop, path, last](platform::GLSurface &composited) {
                        if (!platform::ProgramSurface::writeFrame("instrument-frame", composited,
                                                                  path)) {
                            status = 1;
                        }
                        // Whoever asked for the frames has what they wait for.
                        if (last) {
                            loop.stop();
                        }
                    });
            }
            if (options.seconds > 0 && elapsed >= options.seconds) {
                loop.stop();
            }
        });
        const auto quit = loop.addEventHandler([&](const SDL_Event &event) {
            if (event.type == SDL_QUIT) {
                loop.stop();
            }
        });
        window.startFrames(loop);
        loop.run();
        window.stopFrames();
        loop.remove(quit);
    }

    // Where the run left the instrument (touches change it); the product's settings keep theirs.
    const bool magnetometer = options.magnetometer;
    std::printf("mode %d sub-mode %d\n",
                preferences
                    ->getPreference(magnetometer ? InstrumentPreferences::magnetometerMode
                                                 : InstrumentPreferences::accelerationMode,
                                    MValue(int32_t{-1}))
                    .getInteger(),
                preferences
                    ->getPreference(magnetometer ? InstrumentPreferences::magneticSubMode
                                                 : InstrumentPreferences::accelerationSubMode,
                                    MValue(int32_t{-1}))
                    .getInteger());

    // The window's end stops the application, its widgets and the sensors they started.
    if (device->getStore()->get(instrument.getReference())) {
        device->getStore()->remove(instrument.getReference());
    }
    events.removeWindow(window);
    sensors->disableDriver();
    sensor::SensorDevice::sensorDeviceHolder().reset();
    sensors.reset();
    device->disableDriver();
    return status;
}
