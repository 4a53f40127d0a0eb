// The values stored objects hold, and the attribute types of a model with the numbers a model
// file gives them. A transformable attribute holds the keyed archive of an object (bytes); a date
// is seconds since 1970 (UTC).
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace platform::persistence {

using Bytes = std::vector<std::uint8_t>;

// Empty (no value, nil), integer, real, boolean, text or bytes.
using AttributeValue = std::variant<std::monostate, std::int64_t, double, bool, std::string, Bytes>;

enum class AttributeType : int {
    integer16 = 100,
    integer32 = 200,
    integer64 = 300,
    decimal = 400,
    doubleType = 500,
    floatType = 600,
    string = 700,
    boolean = 800,
    date = 900,
    binaryData = 1000,
    transformable = 1800,
};

// Whether a value may be stored in an attribute of the type: the empty value always; otherwise
// an integer for the integer types, a real or an integer for decimal, double, float and date,
// text for string, a boolean for boolean, bytes for binary data and transformable.
bool fitsAttributeType(const AttributeValue &value, AttributeType type);

} // namespace platform::persistence
