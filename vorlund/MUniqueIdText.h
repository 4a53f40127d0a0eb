// The text form of 64-bit identifiers (model keys, instance ids, preference keys): the 64 bits as
// an unsigned number in lower-case hexadecimal, no prefix, no leading zeros.
#pragma once

#include "vorlund/MUniqueId.h"

#include <string>
#include <string_view>

namespace vorlund {

class MUniqueIdText {
public:
    // 0x00ab gives "ab", -1 gives sixteen "f" characters, 0 gives "0".
    static std::string write(MUniqueId id);
    static std::wstring writeWide(MUniqueId id);

    // Hexadecimal digits in either case from the first character on, up to the first character
    // that is not one; no white space, sign or prefix. A text that does not start with a digit
    // reads as 0; more than 64 bits of digits read as all ones (-1).
    static MUniqueId read(std::string_view text) noexcept;
    static MUniqueId read(std::wstring_view text) noexcept;
};

} // namespace vorlund
