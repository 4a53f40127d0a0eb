/*
 * Tests MOutputStreamProviderOSX, which writes an MOutputStream's bytes to a file descriptor. A
 * non-blocking socket whose buffer fills must wait until every byte goes out. A closed peer fails
 * the stream with EPIPE and raises no SIGPIPE. Pipes work too, and a descriptor of -1 is failed
 * from the start. Each test reads the far end itself, and the stream's end closes the provider's
 * descriptor, which ends that reading.
 */
#include "vorlund/framework/network/iphone/MOutputStreamProviderOSX.h"

#include "vorlund/MOutputStream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace vorlund;

namespace {

// Only the peer end is closed here; end 0 is handed to the provider, which closes it when the
// stream ends.
struct SocketPair {
    SocketPair() { EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, ends), 0); }
    ~SocketPair() {
        if (ends[1] >= 0) {
            close(ends[1]);
        }
    }
    int ends[2] = {-1, -1}; // 0 goes to the provider, 1 is the reading peer
};

// Reads until read returns 0 at end of file or -1 on error, so it returns only once the writing
// end is closed.
std::string readUntilClosed(int descriptor) {
    std::string bytes;
    char buffer[4096];
    for (ssize_t count; (count = read(descriptor, buffer, sizeof buffer)) > 0;) {
        bytes.append(buffer, static_cast<size_t>(count));
    }
    return bytes;
}

TEST(MOutputStreamProviderOSXTest, WaitsForSpaceUntilEveryByteIsAccepted) {
    SocketPair sockets;
    // Non-blocking, so that a full socket buffer takes the waiting road.
    fcntl(sockets.ends[0], F_SETFL, fcntl(sockets.ends[0], F_GETFL) | O_NONBLOCK);
    // 1 MiB is more than the socket buffer holds, so the provider must meet a full buffer.
    // Multiplying by 13 gives a pattern that changes from byte to byte.
    std::string bytes(1 << 20, '\0');
    for (size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<char>(i * 13);
    }
    std::string received;
    // The peer reads on its own thread; without it the writer would wait for space forever.
    std::thread peer([&] { received = readUntilClosed(sockets.ends[1]); });
    {
        auto *provider = new MOutputStreamProviderOSX(sockets.ends[0]);
        MOutputStream stream(provider);
        stream.write(bytes);
        stream.flush();
        EXPECT_FALSE(stream.hasFailed());
        EXPECT_TRUE(provider->isGood());
    } // closes the socket, which ends the peer's reading
    peer.join();
    EXPECT_EQ(received, bytes);
}

TEST(MOutputStreamProviderOSXTest, PeerThatWentAwayFailsTheWrite) {
    SocketPair sockets;
    // Closing the peer first makes the very first write meet a broken pipe.
    close(sockets.ends[1]);
    // Set to -1 so the destructor does not close the same descriptor a second time.
    sockets.ends[1] = -1;
    auto *provider = new MOutputStreamProviderOSX(sockets.ends[0]);
    MOutputStream stream(provider);
    stream.write("lost"); // must not raise SIGPIPE
    EXPECT_TRUE(stream.hasFailed());
    EXPECT_FALSE(provider->isGood());
    EXPECT_EQ(provider->errorNumber(), EPIPE);
    stream.write("more"); // dropped at once
    EXPECT_TRUE(stream.hasFailed());
}

TEST(MOutputStreamProviderOSXTest, WritesPlainFilesAndPipes) {
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    {
        MOutputStream stream(new MOutputStreamProviderOSX(pipeEnds[1]));
        stream.write("through a pipe");
        EXPECT_FALSE(stream.hasFailed());
    }
    // The stream's end closed pipeEnds[1], so this read reaches end of file and returns.
    EXPECT_EQ(readUntilClosed(pipeEnds[0]), "through a pipe");
    close(pipeEnds[0]);
}

TEST(MOutputStreamProviderOSXTest, MissingDescriptorIsAFailedStream) {
    // -1 means there is no descriptor, and the provider counts as failed before any write.
    MOutputStreamProviderOSX provider(-1);
    EXPECT_TRUE(provider.hasFailed());
    const uint8_t byte = 'x';
    provider.write(&byte, 1);
    EXPECT_TRUE(provider.hasFailed());
}

} // namespace
