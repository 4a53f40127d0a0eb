// The instrument program. The instrument itself is not built yet; today the program proves the
// graphics path by rendering a test picture offscreen and writing it as a PNG file.
#include "app/gpsdistance/GPSDistanceProgram.h"
#include "app/localization/SLLocalization.h"
#include "platform/camera/CameraSource.h"
#include "platform/device/DeviceIdiom.h"
#include "platform/device/SystemVersion.h"
#include "platform/foundation/CommandLineOption.h"
#include "platform/gl/TestPicture.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

void printUsage(std::FILE *stream) {
    std::fputs("usage: instrument [--headless] [--output <file>]\n"
               "  --headless        render with SDL's offscreen video driver even with a display\n"
               "                    (it is the default when there is none)\n"
               "  --output <file>   where to write the test picture (default: "
               "instrument-frame.png)\n"
               "  --idiom phone|pad  behave as on a phone (default) or a tablet\n"
               "  --system-name <name>, --system-version <version>\n"
               "                    the system the program reports instead of the kernel's\n"
               "  --camera v4l2|v4l2:<device>|pattern|none\n"
               "                    where a tab's camera picture comes from (default: the first\n"
               "                    V4L2 capture device)\n"
               "  --gps-distance    show the GPS distance screen instead (see --gps-distance "
               "--help)\n",
               stream);
}

} // namespace

int main(int argc, char **argv) {
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--gps-distance") == 0) {
            return runGPSDistanceScreen(argc, argv);
        }
    }
    std::string output = "instrument-frame.png";
    auto driver = platform::HeadlessGLContext::VideoDriver::automatic;
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--headless") == 0) {
            driver = platform::HeadlessGLContext::VideoDriver::offscreen;
        } else if (std::strcmp(argv[index], "--output") == 0 && index + 1 < argc) {
            output = argv[++index];
        } else if ((std::strcmp(argv[index], "--idiom") == 0 ||
                    std::strcmp(argv[index], "--system-name") == 0 ||
                    std::strcmp(argv[index], "--system-version") == 0 ||
                    std::strcmp(argv[index], "--camera") == 0) &&
                   index + 1 < argc) {
            ++index; // read by the platform below
        } else if (std::strcmp(argv[index], "--help") == 0) {
            printUsage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "instrument: unknown or incomplete option \"%s\"\n", argv[index]);
            printUsage(stderr);
            return 2;
        }
    }

    if (platform::commandLineOption(argc, argv, "--idiom")) {
        const std::optional<platform::DeviceIdiom> idiom =
            platform::deviceIdiomFromArguments(argc, argv);
        if (!idiom) {
            std::fprintf(stderr, "instrument: --idiom takes \"phone\" or \"pad\"\n");
            return 2;
        }
        platform::setDeviceIdiom(*idiom);
    }
    platform::setSystemVersionFromArguments(argc, argv);
    if (platform::Outcome<void> camera = platform::camera::setCameraSourceFromArguments(argc, argv);
        !camera) {
        std::fprintf(stderr, "instrument: %s\n", camera.error().c_str());
        return 2;
    }
    // Every text looked up from here on, on any thread, passes the user's own translations.
    SLLocalization::shared();

    platform::Outcome<void> written = platform::TestPicture::renderToPngFile(output, driver);
    if (!written) {
        std::fprintf(stderr, "instrument: cannot render the test picture: %s\n",
                     written.error().c_str());
        return 1;
    }
    std::printf("%s\n", output.c_str());
    return 0;
}
