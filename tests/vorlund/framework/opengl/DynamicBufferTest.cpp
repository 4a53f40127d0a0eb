// The renderer's scratch buffer: kept while the size stays, replaced when it changes, freed at
// sizes below one byte.
#include "vorlund/framework/opengl/DynamicBuffer.h"

#include <gtest/gtest.h>

#include <cstring>

using vorlund::opengl::DynamicBuffer;

namespace {

TEST(DynamicBufferTest, KeepsItsMemoryForTheSameSizeOnly) {
    DynamicBuffer buffer;
    void *first = buffer.getBuffer(64);
    ASSERT_NE(first, nullptr);
    std::memset(first, 0x5a, 64);
    EXPECT_EQ(buffer.getBuffer(64), first);
    EXPECT_EQ(static_cast<unsigned char *>(buffer.getBuffer(64))[63], 0x5a) << "contents kept";

    void *larger = buffer.getBuffer(192);
    ASSERT_NE(larger, nullptr);
    EXPECT_EQ(buffer.size(), 192);
    std::memset(larger, 0, 192); // the whole new size is usable (AddressSanitizer checks)

    EXPECT_EQ(buffer.getBuffer(0), nullptr);
    EXPECT_EQ(buffer.size(), 0);
    EXPECT_EQ(buffer.getBuffer(-8), nullptr);
}

} // namespace
