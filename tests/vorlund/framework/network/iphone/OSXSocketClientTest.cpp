/*
 * Tests the socket client against a local test server on loopback: a short echo, a large write to
 * a slow sink while the run loop keeps serving posted work, closing while still connecting, a peer
 * closing mid-write, zero or negative write counts, a refused port, TLS hosts checked against
 * certificates, and that no descriptor opens before a stream does. Helpers count open descriptors,
 * read a bounded number of bytes, and hash a file with sha256sum to compare with what the sink
 * reports back.
 */
#include "vorlund/framework/network/iphone/OSXSocketClient.h"

#include "vorlund/framework/network/iphone/MOutputStreamProviderOSX.h"
#include "vorlund/framework/network/iphone/OSXNetworkDevice.h"

#include "tests/support/LocalNetworkFixture.h"
#include "tests/support/LocalTestServer.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/RecordingApplicationContext.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace vorlund;
using namespace vorlund::network;
using platform::SocketStreamStatus;
using testsupport::LocalTestServer;

namespace {

size_t openDescriptors() {
    // Counts entries of /proc/self/fd, so it needs a Linux-style /proc; the directory iterator's
    // own descriptor is counted on every call alike, so comparing two counts stays fair.
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                                             std::filesystem::directory_iterator()));
}

// Up to count bytes, fewer when the stream ends first.
std::string readBytes(MBufferedInputStream &stream, size_t count) {
    std::string bytes;
    while (bytes.size() < count) {
        const int32_t byte = stream.readByte();
        // The end is known only after a read attempt, so the value returned by that last attempt
        // is dropped rather than appended.
        if (stream.isAtEnd()) {
            break;
        }
        bytes.push_back(static_cast<char>(byte));
    }
    return bytes;
}

std::string sha256Of(const std::filesystem::path &file) {
    const std::string command = "sha256sum '" + file.string() + "'";
    FILE *pipe = ::popen(command.c_str(), "r");
    // Sized 65 and zeroed so the 64 hex digits end in a terminator when returned as a string; the
    // rest of sha256sum's line, the file name, is never read.
    char digest[65] = {};
    EXPECT_EQ(std::fread(digest, 1, 64, pipe), 64u);
    ::pclose(pipe);
    return digest;
}

class OSXSocketClientTest : public testsupport::LocalNetworkFixture {
protected:
    // Bytes that do not repeat within a socket buffer.
    static std::string payload(size_t size) {
        std::string bytes(size, '\0');
        uint32_t state = 12345;
        for (char &byte : bytes) {
            state = state * 1103515245u + 12345u;
            // The top byte is taken because the low bits of this linear congruential step repeat
            // with short periods.
            byte = static_cast<char>(state >> 24);
        }
        return bytes;
    }

    void write(MOutputStream &stream, const std::string &bytes) {
        // The size is narrowed to int32_t; the largest payload here, 8 MiB, fits.
        stream.write(reinterpret_cast<const uint8_t *>(bytes.data()),
                     static_cast<int32_t>(bytes.size()));
    }
};

TEST_F(OSXSocketClientTest, ShortMessageEchoesAndCloseClosesBothStreams) {
    LocalTestServer server({"echo"});
    OSXSocketClient client(L"127.0.0.1", server.port());
    client.connect();

    const MSimpleSharedPointer<MOutputStream> output = client.getOutputStream();
    // The same wrapper, and the stream opened once.
    EXPECT_EQ(client.getOutputStream().get(), output.get());
    EXPECT_NE(client.writeStream()->status(), SocketStreamStatus::notOpen);
    write(*output, "over and back\n");
    EXPECT_FALSE(output->hasFailed());

    const MSimpleSharedPointer<MBufferedInputStream> input = client.getInputStream();
    // 14 is the length of "over and back\n"; an early end would return fewer bytes and fail the
    // comparison.
    EXPECT_EQ(readBytes(*input, 14), "over and back\n");

    client.close();
    EXPECT_EQ(client.readStream()->status(), SocketStreamStatus::closed);
    EXPECT_EQ(client.writeStream()->status(), SocketStreamStatus::closed);
}

TEST_F(OSXSocketClientTest, LargeWriteToASlowSinkArrivesWholeWhileTheRunLoopTurns) {
    LocalTestServer server({"sink"});
    // 8 MiB is more than a socket buffer holds, so the write has to wait for the sink to drain it.
    const std::string bytes = payload(8 * 1024 * 1024);
    const std::filesystem::path copy = folder.path() / "payload";
    std::ofstream(copy, std::ios::binary) << bytes;
    OSXSocketClient client(L"127.0.0.1", server.port());
    client.connect();
    bool served = false;
    // The posted task runs only if the loop turns, so served being true after the write shows the
    // write turned the loop while it waited.
    loop.post([&] { served = true; });

    const MSimpleSharedPointer<MOutputStream> output = client.getOutputStream();
    write(*output, bytes);
    EXPECT_FALSE(output->hasFailed());
    EXPECT_TRUE(served);
    // Closing the output alone tells the sink that everything has come.
    client.close();
    // The input stream was never requested, so close leaves it unopened; requesting it afterwards
    // opens it and reads the sink's 64-character digest.
    EXPECT_EQ(client.readStream()->status(), SocketStreamStatus::notOpen);

    EXPECT_EQ(readBytes(*client.getInputStream(), 64), sha256Of(copy));
}

TEST_F(OSXSocketClientTest, CloseWhileConnectingLeavesBothStreams) {
    testsupport::FullListener listener;
    OSXSocketClient client(L"127.0.0.1", listener.port());
    client.connect();
    client.getOutputStream();
    client.getInputStream();
    loop.runFor(0.1);
    // The listener does not complete the connection within 0.1 s, so the write stream is still
    // opening when close is called.
    ASSERT_EQ(client.writeStream()->status(), SocketStreamStatus::opening);

    client.close();
    EXPECT_EQ(client.readStream()->status(), SocketStreamStatus::opening);
    EXPECT_EQ(client.writeStream()->status(), SocketStreamStatus::opening);
}

TEST_F(OSXSocketClientTest, PeerClosingMidWriteEndsTheWriteAsFailed) {
    // The sink stops after 65536 bytes, far less than the 8 MiB written, so the write hits a
    // closed peer.
    LocalTestServer server({"sink", "--close-after", "65536"});
    OSXSocketClient client(L"127.0.0.1", server.port());
    client.connect();
    const MSimpleSharedPointer<MOutputStream> output = client.getOutputStream();

    // Without MSG_NOSIGNAL the process would end here with SIGPIPE.
    write(*output, payload(8 * 1024 * 1024));
    EXPECT_TRUE(output->hasFailed());
    EXPECT_EQ(client.writeStream()->status(), SocketStreamStatus::error);
    EXPECT_NE(client.writeStream()->errorNumber(), 0);
}

TEST_F(OSXSocketClientTest, CountsOfZeroOrLessSendNothing) {
    LocalTestServer server({"echo"});
    auto [input, output] = platform::SocketStream::createPair("127.0.0.1", server.port());
    output->open();
    MOutputStreamProviderOSX provider(output);
    const uint8_t bytes[] = {'x', 'y'};

    // Counts of 0 and -1 send nothing, so only the 'y' from the third call arrives and a 4-byte
    // read returns 1.
    provider.write(bytes, 0);
    provider.write(bytes, -1);
    provider.write(bytes + 1, 1);
    EXPECT_FALSE(provider.hasFailed());
    input->open();
    uint8_t echoed[4] = {};
    EXPECT_EQ(input->read(echoed, sizeof echoed), 1);
    EXPECT_EQ(echoed[0], 'y');
}

TEST_F(OSXSocketClientTest, RefusedPortFailsTheFirstRead) {
    testsupport::RefusingPort refusing;
    OSXSocketClient client(L"127.0.0.1", refusing.port());
    client.connect();

    const MSimpleSharedPointer<MBufferedInputStream> input = client.getInputStream();
    // A refused connection surfaces at the first read: the stream ends, reports an error, and
    // keeps ECONNREFUSED as its error number.
    input->readByte();
    EXPECT_TRUE(input->isAtEnd());
    EXPECT_TRUE(input->hasError());
    EXPECT_EQ(client.readStream()->errorNumber(), ECONNREFUSED);
}

TEST_F(OSXSocketClientTest, SecureEchoNeedsACertificateForTheHost) {
    const struct {
        const char *subjectAltName;
        bool echoes;
    } cases[] = {
        {"IP:127.0.0.1", true},
        {"DNS:elsewhere.invalid", false},
    };
    for (const auto &example : cases) {
        SCOPED_TRACE(example.subjectAltName);
        // Distinct names per case keep the two certificates' files apart in the shared folder.
        const testsupport::TestCertificate certificate(folder.path(), example.echoes ? "a" : "b",
                                                       example.subjectAltName);
        platform::NetworkSettings trusting = settingsFor(loop);
        trusting.certificateAuthorities = certificate.certificate;
        // Only this certificate is trusted while the scoped settings live; they end with each loop
        // pass.
        const testsupport::ScopedNetworkSettings trust(trusting);
        LocalTestServer server(
            {"echo", "--tls", certificate.certificate.string(), certificate.key.string()});
        OSXSocketClient client(L"127.0.0.1", server.port());
        client.setSecure(true);
        client.connect();

        write(*client.getOutputStream(), "secret\n");
        const std::string echoed = readBytes(*client.getInputStream(), 7);
        // A certificate naming another host fails the handshake, so nothing echoes, the write
        // fails and the input reports an error.
        EXPECT_EQ(echoed == "secret\n", example.echoes) << echoed;
        EXPECT_EQ(client.getOutputStream()->hasFailed(), !example.echoes);
        EXPECT_EQ(client.getInputStream()->hasError(), !example.echoes);
        client.close();
    }
}

TEST_F(OSXSocketClientTest, ClientWithoutOpenStreamsOpensNoDescriptor) {
    OSXNetworkDevice device(
        MSimpleSharedPointer<MApplicationContext>(new testsupport::RecordingApplicationContext));
    const size_t before = openDescriptors();
    {
        const MSimpleSharedPointer<SocketClient> client =
            device.createSocketClient(L"127.0.0.1", 9);
        EXPECT_EQ(openDescriptors(), before);
        client->connect();
        EXPECT_EQ(openDescriptors(), before);
    }
    EXPECT_EQ(openDescriptors(), before);
}

} // namespace
