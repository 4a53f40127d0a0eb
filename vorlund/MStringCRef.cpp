// Conversions between the framework's wide texts and byte texts.
#include "vorlund/MStringCRef.h"

namespace vorlund {

// Bytes are not decoded as UTF-8. Byte 0xE9 widens through signed char to -23 and is stored as
// character 0xFFFFFFE9, which toUtf8 later writes as U+FFFD; fromUtf8 is the decoding path.
MStringCRef::MStringCRef(const char *bytes)
    : MImmutableRef([bytes] {
          std::wstring text;
          for (const char *byte = bytes; *byte; ++byte) {
              text.push_back(static_cast<wchar_t>(static_cast<signed char>(*byte)));
          }
          return text;
      }()) {}

std::string MStringCRef::toUtf8() const {
    std::string utf8;
    // One byte per character is reserved, the exact size for ASCII text; longer output grows the
    // string.
    utf8.reserve(length());
    for (wchar_t character : text()) {
        auto code = static_cast<uint32_t>(character);
        // Negative wide characters, cast to huge unsigned codes, land here together with
        // surrogates.
        if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            code = 0xFFFD;
        }
        if (code < 0x80) {
            utf8.push_back(static_cast<char>(code));
        } else if (code < 0x800) {
            utf8.push_back(static_cast<char>(0xC0 | (code >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else if (code < 0x10000) {
            utf8.push_back(static_cast<char>(0xE0 | (code >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        } else {
            utf8.push_back(static_cast<char>(0xF0 | (code >> 18)));
            utf8.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (code & 0x3F)));
        }
    }
    return utf8;
}

MStringCRef MStringCRef::fromUtf8(std::string_view utf8) {
    std::wstring text;
    text.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        uint32_t code;
        size_t continuation;
        uint32_t minimum;
        // minimum refuses overlong forms: C0 80 decodes to 0, below 0x80, and becomes U+FFFD.
        if (lead < 0x80) {
            code = lead, continuation = 0, minimum = 0;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F, continuation = 1, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F, continuation = 2, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07, continuation = 3, minimum = 0x10000;
        } else {
            text.push_back(L'\uFFFD');
            ++i;
            continue;
        }
        size_t read = 1;
        // Stops at the end of input or at the first byte that is not a continuation; that byte
        // then starts the next character.
        while (read <= continuation && i + read < utf8.size() &&
               (static_cast<unsigned char>(utf8[i + read]) & 0xC0) == 0x80) {
            code = (code << 6) | (static_cast<unsigned char>(utf8[i + read]) & 0x3F);
            ++read;
        }
        // A lone C3 at the end reads 1 byte where 2 are needed and becomes U+FFFD; i advances only
        // over the bytes consumed, so a following ASCII byte is kept.
        if (read != continuation + 1 || code < minimum || code > 0x10FFFF ||
            (code >= 0xD800 && code <= 0xDFFF)) {
            code = 0xFFFD;
        }
        text.push_back(static_cast<wchar_t>(code));
        i += read;
    }
    return MStringCRef(std::move(text));
}

} // namespace vorlund
