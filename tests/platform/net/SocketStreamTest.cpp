/*
 * Tests a paired input and output socket stream against a local echo server and against host and
 * port values that must be refused. createPair gives both directions for one host and port, and
 * each direction is opened on its own. The first test drives the output from notOpen through
 * opening to open, writes, closes it, then reads the echo until the input reports atEnd. The
 * second test expects every bad host or port to fail at open with EINVAL and a read of -1.
 */
#include "platform/net/SocketStream.h"

#include "platform/net/SocketInputStream.h"
#include "platform/net/SocketOutputStream.h"

#include "tests/support/LocalNetworkFixture.h"
#include "tests/support/LocalTestServer.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

using platform::SocketStream;
using platform::SocketStreamStatus;

namespace {

using SocketStreamTest = testsupport::LocalNetworkFixture;

TEST_F(SocketStreamTest, StatusesFollowTheConnectionToThePeersEnd) {
    testsupport::LocalTestServer server({"echo"});
    auto [input, output] = SocketStream::createPair("127.0.0.1", server.port());
    EXPECT_EQ(output->status(), SocketStreamStatus::notOpen);

    output->open();
    EXPECT_NE(output->status(), SocketStreamStatus::notOpen);
    // Opening one direction connects both; the other still waits for its own open.
    EXPECT_EQ(input->status(), SocketStreamStatus::notOpen);
    // Opening may finish later; waitOnce is called until the status leaves opening, and an error
    // instead of open stops the test at the next assertion.
    while (output->status() == SocketStreamStatus::opening) {
        output->waitOnce();
    }
    ASSERT_EQ(output->status(), SocketStreamStatus::open);
    const std::string message = "ping";
    // write returns the count of bytes taken, here all 4 of "ping".
    ASSERT_EQ(output->write(reinterpret_cast<const uint8_t *>(message.data()), 4), 4);
    // The echo ends once it has seen the end of what we send.
    output->close();
    EXPECT_EQ(output->status(), SocketStreamStatus::closed);

    input->open();
    std::string echoed;
    uint8_t buffer[16];
    // A read returns 0 at the end and -1 on error, and either one ends the loop, so an error would
    // leave echoed short of the message.
    for (int32_t count; (count = input->read(buffer, sizeof buffer)) > 0;) {
        echoed.append(reinterpret_cast<const char *>(buffer), static_cast<size_t>(count));
    }
    EXPECT_EQ(echoed, message);
    EXPECT_EQ(input->status(), SocketStreamStatus::atEnd);
    // Once at the end, each further read keeps returning 0.
    EXPECT_EQ(input->read(buffer, sizeof buffer), 0);
}

TEST_F(SocketStreamTest, HostAndPortCannotNameAnotherPlace) {
    // Each case names something other than one host and port: a path, a user part, a second port,
    // an empty host, port 0, and 65536, one past the 16-bit range.
    const struct {
        const char *host;
        int32_t port;
    } cases[] = {
        {"127.0.0.1/path", 80}, {"user@127.0.0.1", 80}, {"127.0.0.1:81", 80}, {"", 80},
        {"127.0.0.1", 0},       {"127.0.0.1", 65536},
    };
    for (const auto &example : cases) {
        SCOPED_TRACE(std::string(example.host) + " port " + std::to_string(example.port));
        auto [input, output] = SocketStream::createPair(example.host, example.port);
        // createPair accepts every case; the refusal shows at open, and a read afterwards gives
        // -1.
        input->open();
        EXPECT_EQ(input->status(), SocketStreamStatus::error);
        EXPECT_EQ(input->errorNumber(), EINVAL);
        uint8_t byte;
        EXPECT_EQ(input->read(&byte, 1), -1);
    }
}

} // namespace
