// Hexadecimal texts of 64-bit identifiers.
#include "vorlund/MUniqueIdText.h"

#include <cstdint>

namespace vorlund {

namespace {

int hexDigitValue(uint32_t character) {
    if (character >= '0' && character <= '9') {
        return static_cast<int>(character - '0');
    }
    if (character >= 'a' && character <= 'f') {
        return static_cast<int>(character - 'a' + 10);
    }
    if (character >= 'A' && character <= 'F') {
        return static_cast<int>(character - 'A' + 10);
    }
    return -1;
}

template <class Character> MUniqueId readHex(std::basic_string_view<Character> text) {
    uint64_t number = 0;
    for (Character character : text) {
        // Compare the full code: a wide character must not pass as a digit by its low byte.
        const int digit = hexDigitValue(static_cast<uint32_t>(character));
        if (digit < 0) {
            break;
        }
        if (number >> 60 != 0) {
            // More digits than 64 bits hold: the reading saturates like the decimal ones do.
            number = UINT64_MAX;
        } else {
            number = number << 4 | static_cast<uint64_t>(digit);
        }
    }
    return static_cast<MUniqueId>(number);
}

template <class Text> Text writeHex(MUniqueId id) {
    auto number = static_cast<uint64_t>(id);
    typename Text::value_type digits[16];
    int length = 0;
    do {
        digits[length++] = static_cast<typename Text::value_type>("0123456789abcdef"[number & 15]);
        number >>= 4;
    } while (number != 0);
    Text text;
    text.reserve(static_cast<size_t>(length));
    while (length > 0) {
        text.push_back(digits[--length]);
    }
    return text;
}

} // namespace

std::string MUniqueIdText::write(MUniqueId id) {
    return writeHex<std::string>(id);
}

std::wstring MUniqueIdText::writeWide(MUniqueId id) {
    return writeHex<std::wstring>(id);
}

MUniqueId MUniqueIdText::read(std::string_view text) noexcept {
    return readHex(text);
}

MUniqueId MUniqueIdText::read(std::wstring_view text) noexcept {
    return readHex(text);
}

} // namespace vorlund
