// scene-window: shows the scene of a MetaStore document in a window the way the instrument's
// tabs show theirs: the document's GLWindow is added to the process's OpenGL store from a host
// view, whose OpenGL view then runs its frame loop. With a display the window stays open until
// it is closed (or for --frames frames); headless (--headless, or no display) it renders
// --frames frames offscreen and writes each as a PNG file, so that a scene can be looked at or
// checked without the instrument.
#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/EndingSignals.h"
#include "platform/foundation/FileDescriptor.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/OutOfMemory.h"
#include "platform/foundation/ProcessSurroundings.h"
#include "platform/foundation/ProgramOptions.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/GLSurface.h"
#include "platform/gl/ProgramSurface.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/ProgramWindow.h"
#include "platform/ui/SdlWindowEvents.h"
#include "platform/ui/Window.h"
#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"
#include "vorlund/framework/network/iphone/MBufferedInputStreamProviderOSX.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/framework/opengl/SceneDocument.h"
#include "vorlund/framework/opengl/iphone/OpenGLHostViewImpl.h"
#include "vorlund/metaobject/Context.h"
#include "vorlund/xml/DocumentReadFailure.h"
#include "vorlund/xml/XMLStreamException.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace vorlund;

namespace {

struct Options {
    bool help = false;
    bool headless = false;
    int frames = 0; // 0: one headless frame, or until the window closes
    std::string output = "scene-frame";
    platform::ui::Size size{160, 120};
    double scale = 1;
    std::string document;
};

void printUsage(std::FILE *stream) {
    std::fputs("usage: scene-window [options] <scene.xml>\n"
               "  --headless          render offscreen even with a display (the default without)\n"
               "  --frames N          stop after N frames (headless: 1 unless given)\n"
               "  --output PREFIX     headless frames go to PREFIX-1.png, PREFIX-2.png, ... "
               "(default: scene-frame)\n"
               "  --size WxH          the window's size in points (default: 160x120)\n"
               "  --scale S           pixels per point (default: 1)\n",
               stream);
}

// The options, each read into `options` (see platform/foundation/ProgramOptions.h).
std::vector<platform::ProgramOption> optionTable(Options &options) {
    using platform::store;
    return {
        {"--help", false, platform::setFlag(options.help)},
        {"--headless", false, platform::setFlag(options.headless)},
        {"--frames", true,
         [&](std::string_view v) {
             return store(options.frames, platform::wholeNumberValue(v, 1, 100000));
         }},
        {"--output", true,
         [&](std::string_view v) { return store(options.output, platform::nonEmptyValue(v)); }},
        {"--size", true,
         [&](std::string_view v) {
             return platform::applyValue(
                 platform::sizeValue(v, 4096), [&](platform::PixelSize size) {
                     options.size = {double(size.width), double(size.height)};
                 });
         }},
        {"--scale", true,
         [&](std::string_view v) { return store(options.scale, platform::numberValue(v, 1, 4)); }},
    };
}

// False, after saying why, for a command line it cannot use.
bool parse(int argc, char **argv, Options &options) {
    const std::vector<platform::ProgramOption> table = optionTable(options);
    const platform::Outcome<std::vector<std::string>> read =
        platform::readProgramOptions(argc, argv, table, 1);
    if (!read) {
        std::fprintf(stderr, "scene-window: %s\n", read.error().c_str());
        return false;
    }
    if (!options.help && read.value().empty()) {
        std::fprintf(stderr, "scene-window: which scene document?\n");
        return false;
    }
    options.document = read.value().empty() ? std::string() : read.value()[0];
    return true;
}

// Reads the document into the store under its GLContext, in one transaction that names the
// host view, so that the document's window gets its view there. Only a regular file is read: a
// FIFO would hold the program in open() until something wrote into it.
bool readScene(const std::string &path, opengl::OpenGLDevice &device,
               const opengl::OpenGLHostViewImpl &host) {
    platform::FileDescriptor file = platform::openRegularFile(path.c_str());
    if (!file.valid()) {
        std::fprintf(stderr, "scene-window: %s: %s\n", path.c_str(),
                     errno == EINVAL
                         ? "cannot read: not a regular file"
                         : ("cannot open: " + std::string(std::strerror(errno))).c_str());
        return false;
    }
    MSimpleSharedPointer<Context> attributes(new Context());
    host.registration().putInto(*attributes);
    const MSimpleSharedPointer<MetaObjectStore> store = device.getStore();
    const auto transaction = store->createTransaction(attributes);
    MBufferedInputStream stream(
        new MBufferedInputStreamProviderOSX([descriptor = file.release()] { return descriptor; }),
        1024);
    std::string why;
    try {
        opengl::SceneDocument::read(&stream, device.getContextReference(), store, transaction);
        transaction->commit();
        return true;
    } catch (const XMLStreamException &error) {
        why = documentReadFailure(stream, error);
    } catch (const MetaStoreException &error) {
        why = documentReadFailure(stream, error);
    }
    std::fprintf(stderr, "scene-window: %s: %s\n", path.c_str(), why.c_str());
    return false;
}

} // namespace

int main(int argc, char **argv) {
    platform::ProcessSurroundings::takeIn();
    platform::endWhenOutOfMemory("scene-window");
    platform::EndingSignals::catchSignals();
    Options options;
    if (!parse(argc, argv, options)) {
        printUsage(stderr);
        return 2;
    }
    if (options.help) {
        printUsage(stdout);
        return 0;
    }

    platform::RunLoop loop;
    // No display, or one that cannot be opened, makes it headless too (ProgramSurface).
    bool headless = options.headless;
    std::unique_ptr<platform::GLSurface> surface = platform::ProgramSurface::open(
        "scene-window", "scene window", static_cast<int>(options.size.width * options.scale),
        static_cast<int>(options.size.height * options.scale), headless);
    if (!surface) {
        return 1;
    }
    platform::ui::Window window(options.size, options.scale, std::move(surface));
    platform::ui::SdlWindowEvents events(loop, platform::ApplicationState::shared());
    events.addWindow(window);
    auto host = opengl::OpenGLHostViewImpl::create(
        window.rootView()->bounds(), platform::NotificationCenterImpl::defaultCenter());
    host->setAutoresizingMask(platform::ui::flexibleWidth | platform::ui::flexibleHeight);
    window.rootView()->addSubview(host);

    IPhoneApplicationContext context;
    const MSimpleSharedPointer<opengl::OpenGLDevice> device =
        opengl::OpenGLDevice::getOpenGLDevice(context);
    device->setDepthBufferEnabled(true);
    device->enableDriver();
    int status = readScene(options.document, *device, *host) ? 0 : 1;

    if (status == 0 && headless) {
        const int frames = options.frames > 0 ? options.frames : 1;
        for (int frame = 1;
             frame <= frames && status == 0 && platform::EndingSignals::received() == 0; ++frame) {
            window.renderFrame(frame / 60.0);
            if (!platform::ProgramSurface::writeFrame("scene-window", *window.surface(),
                                                      options.output + "-" + std::to_string(frame) +
                                                          ".png")) {
                status = 1;
            }
        }
    } else if (status == 0) {
        int frames = 0;
        platform::ui::DisplayLink counter(window, [&](platform::ui::DisplayLink &) {
            if (options.frames > 0 && ++frames >= options.frames) {
                loop.stop();
            }
        });
        platform::ui::showUntilClosed(loop, window);
    }
    events.removeWindow(window);
    device->disableDriver();
    return status;
}
