// The page trial's messages read back as written, however the pipe cuts them, and bytes that
// cannot be a message are told as such rather than read as one.
#include "platform/web/WebPageTrialMessage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using platform::web::WebPageTrialMessage;
using platform::web::WebPageTrialMessageReader;

namespace {

TEST(WebPageTrialMessageTest, MessagesReadBackWhereverThePipeCutsThem) {
    const std::vector<WebPageTrialMessage> messages = {
        {WebPageTrialMessage::Kind::page,
         {"file:///manual/index.html", "<p>x</p>", "320", "430", "16", "3", "300000000"}},
        // A sheet that failed: its address alone.
        {WebPageTrialMessage::Kind::styleSheet, {"file:///manual/style.css"}},
        {WebPageTrialMessage::Kind::styleSheet, {"a.css", std::string("p {}\0\xff", 6), ""}},
        {WebPageTrialMessage::Kind::laidOut, {}},
    };
    std::string bytes;
    for (const WebPageTrialMessage &message : messages) {
        bytes += message.encoded();
    }
    for (std::size_t cut = 0; cut <= bytes.size(); ++cut) {
        SCOPED_TRACE(cut);
        WebPageTrialMessageReader reader;
        std::vector<WebPageTrialMessage> read;
        for (const std::string &piece : {bytes.substr(0, cut), bytes.substr(cut)}) {
            reader.add(piece);
            while (std::optional<WebPageTrialMessage> message = reader.next()) {
                read.push_back(std::move(*message));
            }
        }
        EXPECT_FALSE(reader.damaged());
        ASSERT_EQ(read.size(), messages.size());
        for (std::size_t index = 0; index < read.size(); ++index) {
            EXPECT_EQ(read[index].kind, messages[index].kind);
            EXPECT_EQ(read[index].fields, messages[index].fields);
        }
    }
}

TEST(WebPageTrialMessageTest, BytesThatCannotBeAMessageAreDamage) {
    const struct {
        const char *name;
        std::string bytes;
    } cases[] = {
        {"an unknown kind", std::string("x\0", 2)},
        // One field of 2^40 bytes, far past anything a message carries.
        {"a field longer than any", std::string("s\1\0\0\0\0\0\1\0\0", 10)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WebPageTrialMessageReader reader;
        reader.add(c.bytes);
        EXPECT_FALSE(reader.next());
        EXPECT_TRUE(reader.damaged());
    }
}

} // namespace
