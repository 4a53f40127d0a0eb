/*
 * Tests the file provider behind MBufferedInputStream. The file is opened by the first read only
 * and then read in buffer-sized blocks up to its end. A failure at open or at read ends the stream
 * and is kept as an error status together with its errno. The tests keep the raw provider pointer
 * only to look at status, errorNumber and read.
 */
#include "vorlund/framework/network/iphone/MBufferedInputStreamProviderOSX.h"

#include "vorlund/MBufferedInputStream.h"

#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

using namespace vorlund;
using Status = MBufferedInputStreamProviderOSX::Status;

namespace {

class MBufferedInputStreamProviderOSXTest : public ::testing::Test {
protected:
    testsupport::TemporaryFolder temporary;
    // A reference into temporary; it is valid because temporary is declared first and lives as
    // long as the fixture.
    const std::filesystem::path &folder = temporary.path();

    std::string writeFile(const std::string &name, const std::string &bytes) {
        const auto path = folder / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
};

TEST_F(MBufferedInputStreamProviderOSXTest, ReadsTheWholeFileInBlocks) {
    std::string bytes;
    // 3000 bytes span three 1024-byte blocks. The pattern repeats every 251 bytes, so a block read
    // at the wrong offset would not match.
    for (int i = 0; i < 3000; ++i) {
        bytes.push_back(static_cast<char>(i % 251));
    }
    auto *provider = new MBufferedInputStreamProviderOSX(writeFile("data.bin", bytes));
    MBufferedInputStream stream(provider, 1024);
    EXPECT_EQ(provider->status(), Status::notOpen); // opened by the first read only
    std::string read;
    // readByte is called before isAtEnd is checked, so the final -1 that marks the end is never
    // appended.
    for (int32_t byte = stream.readByte(); !stream.isAtEnd(); byte = stream.readByte()) {
        read.push_back(static_cast<char>(byte));
    }
    EXPECT_EQ(read, bytes);
    EXPECT_EQ(provider->status(), Status::atEnd);
    EXPECT_FALSE(stream.hasError());
    // Once ended, the file is not read again.
    uint8_t buffer[4];
    // A read after the end returns -1 straight away instead of going back to the file.
    EXPECT_EQ(provider->read(buffer, 4), -1);
}

TEST_F(MBufferedInputStreamProviderOSXTest, FailuresEndTheStreamAndShowAsErrors) {
    const struct {
        std::string path;
        int errorNumber;
    } cases[] = {
        {(folder / "missing.xml").string(), ENOENT}, // the open fails
        {folder.string(), EISDIR},                   // the open works, the read fails
    };
    for (const auto &failing : cases) {
        auto *provider = new MBufferedInputStreamProviderOSX(failing.path);
        MBufferedInputStream stream(provider, 1024);
        EXPECT_FALSE(stream.hasError()); // nothing is known before the first read
        EXPECT_EQ(stream.readByte(), -1);
        EXPECT_TRUE(stream.isAtEnd());
        EXPECT_TRUE(stream.hasError());
        EXPECT_EQ(provider->status(), Status::error);
        EXPECT_EQ(provider->errorNumber(), failing.errorNumber);
    }
}

// An empty file reads -1 at once and counts as an end, not as an error.
TEST_F(MBufferedInputStreamProviderOSXTest, EmptyFileEndsWithoutError) {
    auto *provider = new MBufferedInputStreamProviderOSX(writeFile("empty.xml", ""));
    MBufferedInputStream stream(provider, 1024);
    EXPECT_EQ(stream.readByte(), -1);
    EXPECT_TRUE(stream.isAtEnd());
    EXPECT_FALSE(stream.hasError());
}

} // namespace
