// The main bundle of the shell's tests, made once per process (the main bundle is chosen on
// first use and then kept): the models "Locations" (tests/platform/persistence/Locations.mom),
// "Notes" (versioned) and "Broken", and the picture "dot" (2 x 1 pixels: opaque red, then half
// transparent green) with its sharper "dot@2x" (one opaque blue pixel).
#pragma once

#include "platform/bundle/Bundle.h"
#include "platform/image/PngFile.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace testsupport {

inline void useShellTestBundle() {
    static const bool made = [] {
        static TemporaryFolder bundle;
        std::filesystem::copy_file(VORLUND_SOURCE_DIR "/tests/platform/persistence/Locations.mom",
                                   bundle.path() / "Locations.mom");
        std::ofstream(bundle.path() / "Notes.momd")
            << "<plist version=\"1.0\"><dict><key>entities</key><array><dict><key>name</key>"
               "<string>Note</string></dict></array></dict></plist>";
        std::ofstream(bundle.path() / "Broken.mom") << "not a model";
        platform::RgbaImage dot(2, 1);
        dot.setPixel(0, 0, {255, 0, 0, 255});
        dot.setPixel(1, 0, {0, 128, 0, 128});
        EXPECT_TRUE(platform::PngFile::write((bundle.path() / "dot.png").string(), dot));
        platform::RgbaImage sharp(1, 1);
        sharp.setPixel(0, 0, {0, 0, 255, 255});
        EXPECT_TRUE(platform::PngFile::write((bundle.path() / "dot@2x.png").string(), sharp));
        platform::Bundle::setMainDirectory(bundle.path());
        return true;
    }();
    (void)made;
}

} // namespace testsupport
