#include "vorlund/MBufferedInputStream.h"

#include "vorlund/MBufferedInputStreamProviderBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace vorlund;

namespace {

// Delivers a scripted list of chunks, one per read (an empty chunk reads as the end), and
// counts reads and its own destruction.
class ScriptedProvider : public MBufferedInputStreamProvider {
public:
    ScriptedProvider(std::vector<std::string> chunks, int *reads, bool *destroyed,
                     int32_t claimedExtra = 0)
        : _chunks(std::move(chunks)), _reads(reads), _destroyed(destroyed),
          _claimedExtra(claimedExtra) {}
    ~ScriptedProvider() override { *_destroyed = true; }

    int32_t read(uint8_t *buffer, int32_t maximumLength) override {
        const size_t index = static_cast<size_t>((*_reads)++);
        if (index >= _chunks.size()) {
            return 0;
        }
        const std::string &chunk = _chunks[index];
        EXPECT_LE(chunk.size(), static_cast<size_t>(maximumLength));
        std::copy(chunk.begin(), chunk.end(), buffer);
        return chunk.empty() ? -1 : static_cast<int32_t>(chunk.size()) + _claimedExtra;
    }
    bool hasError() override { return false; }

private:
    std::vector<std::string> _chunks;
    int *_reads;
    bool *_destroyed;
    int32_t _claimedExtra;
};

std::string drain(MBufferedInputStream &stream) {
    std::string bytes;
    for (int32_t byte = stream.readByte(); !stream.isAtEnd(); byte = stream.readByte()) {
        bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

TEST(MBufferedInputStreamTest, EmptySourceEndsAtOnce) {
    MBufferedInputStream stream(new MBufferedInputStreamProviderBytes(MBytesCRef()), 1024);
    EXPECT_FALSE(stream.isAtEnd());
    EXPECT_EQ(stream.readByte(), -1);
    EXPECT_TRUE(stream.isAtEnd());
    EXPECT_FALSE(stream.hasError());
}

TEST(MBufferedInputStreamTest, HandsOutEveryByteAcrossRefills) {
    std::string bytes;
    for (int i = 0; i < 5000; ++i) {
        bytes.push_back(static_cast<char>(i * 7));
    }
    // Whole blocks, blocks cut short by the provider, and deliveries that straddle blocks.
    for (int32_t delivery : {1 << 30, 1024, 1023, 1000, 3, 1}) {
        MBufferedInputStream stream(
            new MBufferedInputStreamProviderBytes(MBytesCRef(bytes.data(), bytes.size()), delivery),
            1024);
        EXPECT_EQ(drain(stream), bytes) << delivery;
    }
}

TEST(MBufferedInputStreamTest, SignExtendsBytesSoFFIsNotTheEnd) {
    const std::string bytes = "\x7F\x80\xFF";
    MBufferedInputStream stream(
        new MBufferedInputStreamProviderBytes(MBytesCRef(bytes.data(), bytes.size())), 1024);
    EXPECT_EQ(stream.readByte(), 127);
    EXPECT_EQ(stream.readByte(), -128);
    EXPECT_EQ(stream.readByte(), -1);
    EXPECT_FALSE(stream.isAtEnd());
    EXPECT_EQ(stream.readByte(), -1);
    EXPECT_TRUE(stream.isAtEnd());
}

TEST(MBufferedInputStreamTest, ExactBlockAsksAgainBeforeEnding) {
    int reads = 0;
    bool destroyed = false;
    {
        MBufferedInputStream stream(
            new ScriptedProvider({std::string(1024, 'x')}, &reads, &destroyed), 1024);
        for (int i = 0; i < 1024; ++i) {
            ASSERT_EQ(stream.readByte(), 'x');
        }
        EXPECT_EQ(reads, 1);
        EXPECT_FALSE(stream.isAtEnd());
        EXPECT_EQ(stream.readByte(), -1);
        EXPECT_EQ(reads, 2);
        EXPECT_TRUE(stream.isAtEnd());
        EXPECT_FALSE(destroyed);
    }
    EXPECT_TRUE(destroyed);
}

TEST(MBufferedInputStreamTest, EndFlagStaysWhileLaterDataIsStillHandedOut) {
    // A provider error (-1) ends the stream like the end of data; a later request asks again.
    int reads = 0;
    bool destroyed = false;
    MBufferedInputStream stream(new ScriptedProvider({"ab", "", "c"}, &reads, &destroyed), 1024);
    EXPECT_EQ(stream.readByte(), 'a');
    EXPECT_EQ(stream.readByte(), 'b');
    EXPECT_EQ(stream.readByte(), -1);
    EXPECT_TRUE(stream.isAtEnd());
    EXPECT_EQ(stream.readByte(), 'c');
    EXPECT_TRUE(stream.isAtEnd());
}

TEST(MBufferedInputStreamTest, ProviderClaimingMoreThanTheBlockIsCut) {
    int reads = 0;
    bool destroyed = false;
    MBufferedInputStream stream(new ScriptedProvider({"abcd"}, &reads, &destroyed, 100), 4);
    EXPECT_EQ(drain(stream), "abcd");
}

// A mark tells the line of the byte that came next when it was set, however many blocks were
// read since: marks in the middle and at either end of a block, after a line break and at the
// end of the data, over blocks the provider fills whole or a few bytes at a time.
TEST(MBufferedInputStreamTest, AMarkTellsTheLineWhereItWasSet) {
    const std::string text = "<a>\n\n  <b x=\"1\n2\"/>\n<c/>\n\n\n<d/>\n";
    for (const int32_t delivery : {1 << 30, 3, 1}) {
        for (std::size_t marked = 0; marked <= text.size(); ++marked) {
            SCOPED_TRACE("delivery " + std::to_string(delivery) + ", marked after " +
                         std::to_string(marked) + " bytes");
            MBufferedInputStream stream(new MBufferedInputStreamProviderBytes(
                                            MBytesCRef(text.data(), text.size()), delivery),
                                        4);
            EXPECT_EQ(stream.markedLine(), 0) << "nothing marked";
            for (std::size_t read = 0; read < marked; ++read) {
                stream.readByte();
            }
            if (marked == text.size()) {
                stream.readByte(); // past the end
                ASSERT_TRUE(stream.isAtEnd());
            }
            stream.mark();
            const int64_t line =
                1 + std::count(text.begin(), text.begin() + std::ptrdiff_t(marked), '\n');
            EXPECT_EQ(stream.markedLine(), line);
            drain(stream);
            EXPECT_EQ(stream.markedLine(), line) << "after the blocks that followed";
        }
    }
}

TEST(MBufferedInputStreamTest, NonPositiveBlockSizeStillReads) {
    const std::string bytes = "xyz";
    MBufferedInputStream stream(
        new MBufferedInputStreamProviderBytes(MBytesCRef(bytes.data(), bytes.size())), 0);
    EXPECT_EQ(drain(stream), bytes);
}

} // namespace
