// Writing and reading the page trial's messages.
#include "platform/web/WebPageTrialMessage.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace platform::web {
namespace {

constexpr std::size_t lengthBytes = 8;
// Far more than a page, a style sheet or anything else a message carries may have (the fetches
// stop at 8 MiB): a longer field is no field of ours.
constexpr std::uint64_t largestField = std::uint64_t{64} << 20;

constexpr WebPageTrialMessage::Kind kinds[] = {
    WebPageTrialMessage::Kind::page,           WebPageTrialMessage::Kind::styleSheet,
    WebPageTrialMessage::Kind::image,          WebPageTrialMessage::Kind::tookPage,
    WebPageTrialMessage::Kind::wantStyleSheet, WebPageTrialMessage::Kind::wantImage,
    WebPageTrialMessage::Kind::laidOut,        WebPageTrialMessage::Kind::litehtmlFailed,
};

} // namespace

std::string numberField(double number) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", number);
    return text;
}

std::string WebPageTrialMessage::encoded() const {
    std::string bytes;
    bytes += static_cast<char>(kind);
    bytes += static_cast<char>(fields.size());
    for (const std::string &field : fields) {
        std::uint64_t length = field.size();
        for (std::size_t index = 0; index < lengthBytes; ++index, length >>= 8) {
            bytes += static_cast<char>(length & 0xff);
        }
        bytes += field;
    }
    return bytes;
}

std::optional<WebPageTrialMessage> WebPageTrialMessageReader::next() {
    if (_damaged || _buffer.size() - _start < 2) {
        return std::nullopt;
    }
    const auto kind = static_cast<WebPageTrialMessage::Kind>(_buffer[_start]);
    if (std::find(std::begin(kinds), std::end(kinds), kind) == std::end(kinds)) {
        _damaged = true;
        return std::nullopt;
    }
    const auto count = static_cast<unsigned char>(_buffer[_start + 1]);
    WebPageTrialMessage message{kind, {}};
    std::size_t at = _start + 2;
    for (unsigned field = 0; field < count; ++field) {
        if (_buffer.size() - at < lengthBytes) {
            return std::nullopt;
        }
        std::uint64_t length = 0;
        for (std::size_t index = lengthBytes; index-- > 0;) {
            length = length << 8 | static_cast<unsigned char>(_buffer[at + index]);
        }
        at += lengthBytes;
        if (length > largestField) {
            _damaged = true;
            return std::nullopt;
        }
        if (_buffer.size() - at < length) {
            return std::nullopt;
        }
        message.fields.emplace_back(_buffer, at, length);
        at += length;
    }
    _start = at;
    // What was read goes once it is half the buffer: each byte is moved a bounded number of
    // times however the messages are cut.
    if (_start > _buffer.size() / 2) {
        _buffer.erase(0, _start);
        _start = 0;
    }
    return message;
}

} // namespace platform::web
