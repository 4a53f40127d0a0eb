/*
 * Checks the STL-backed provider that MOutputStream writes through. It owns the std::ostream it is
 * given, writes bytes unformatted, leaves a file complete when the stream is destroyed, and
 * reports failure when the file never opened. Each test gets a fresh temporary folder.
 */
#include "vorlund/MBufferedOutputStreamProviderSTL.h"

#include "vorlund/MOutputStream.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace vorlund;

namespace {

class MBufferedOutputStreamProviderSTLTest : public ::testing::Test {
protected:
    testsupport::TemporaryFolder temporary;
    // This is declared after temporary, so it binds to a path that is already constructed.
    const std::filesystem::path &folder = temporary.path();
};

TEST_F(MBufferedOutputStreamProviderSTLTest, WritesBytesUnformatted) {
    // The raw pointer lets the test read the text after the provider takes ownership.
    auto *text = new std::ostringstream;
    MOutputStream stream(new MBufferedOutputStreamProviderSTL(std::unique_ptr<std::ostream>(text)));
    const uint8_t bytes[] = {'a', 0, 0xFF, '\n'};
    stream.write(bytes, 4);
    stream.write("bc");
    // Zero and negative lengths write nothing, as the six expected bytes show.
    stream.write(bytes, 0);
    stream.write(bytes, -5);
    stream.flush();
    EXPECT_FALSE(stream.hasFailed());
    EXPECT_EQ(text->str(), std::string("a\0\xFF\nbc", 6));
}

TEST_F(MBufferedOutputStreamProviderSTLTest, OwnsAndClosesItsFile) {
    const auto path = folder / "out.bin";
    {
        MOutputStream stream(new MBufferedOutputStreamProviderSTL(
            std::make_unique<std::ofstream>(path, std::ios::binary)));
        stream.write(std::string(5000, 'z'));
        EXPECT_FALSE(stream.hasFailed());
    }
    // The file is complete once the stream has gone, with no flush of our own.
    std::ifstream file(path, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(file)), {});
    EXPECT_EQ(written, std::string(5000, 'z'));
}

TEST_F(MBufferedOutputStreamProviderSTLTest, FileThatCouldNotBeOpenedFails) {
    MOutputStream stream(new MBufferedOutputStreamProviderSTL(
        std::make_unique<std::ofstream>(folder / "missing" / "out.bin")));
    stream.write("x");
    stream.flush();
    EXPECT_TRUE(stream.hasFailed());
}

} // namespace
