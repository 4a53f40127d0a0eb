// The instrument program. The instrument itself is not built yet; today the program proves the
// graphics path by rendering a test picture offscreen and writing it as a PNG file.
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
               "instrument-frame.png)\n",
               stream);
}

} // namespace

int main(int argc, char **argv) {
    std::string output = "instrument-frame.png";
    auto driver = platform::HeadlessGLContext::VideoDriver::automatic;
    for (int index = 1; index < argc; ++index) {
        if (std::strcmp(argv[index], "--headless") == 0) {
            driver = platform::HeadlessGLContext::VideoDriver::offscreen;
        } else if (std::strcmp(argv[index], "--output") == 0 && index + 1 < argc) {
            output = argv[++index];
        } else if (std::strcmp(argv[index], "--help") == 0) {
            printUsage(stdout);
            return 0;
        } else {
            std::fprintf(stderr, "instrument: unknown or incomplete option \"%s\"\n", argv[index]);
            printUsage(stderr);
            return 2;
        }
    }

    platform::Outcome<void> written = platform::TestPicture::renderToPngFile(output, driver);
    if (!written) {
        std::fprintf(stderr, "instrument: cannot render the test picture: %s\n",
                     written.error().c_str());
        return 1;
    }
    std::printf("%s\n", output.c_str());
    return 0;
}
