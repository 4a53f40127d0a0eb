// The values stored objects hold, and the attribute types of a model with the numbers a model
// file gives them. A transformable attribute holds an object (kept in the store as its keyed
// archive) or bytes; a date is seconds since 1970 (UTC).
#pragma once

#include "platform/persistence/AttributeObject.h"

#include <cstdint>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace platform::persistence {

using Bytes = std::vector<std::uint8_t>;

using ObjectPointer = std::shared_ptr<const AttributeObject>;

// Empty (no value, nil), integer, real, boolean, text, bytes or an object.
using AttributeValue =
    std::variant<std::monostate, std::int64_t, double, bool, std::string, Bytes, ObjectPointer>;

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
// text for string, a boolean for boolean, bytes for binary data, bytes or an object for
// transformable.
bool fitsAttributeType(const AttributeValue &value, AttributeType type);

// The value as a condition writes it: nil, a number, TRUE or FALSE, a quoted text, and a
// placeholder for bytes and objects.
std::string attributeValueText(const AttributeValue &value);

// The order the store sorts and compares values in: nil first, then numbers (integers, reals
// and booleans by their value), then texts (byte by byte), then bytes and objects, which are
// all alike. Below zero, zero or above zero as first comes before, with or after second.
int compareAttributeValues(const AttributeValue &first, const AttributeValue &second);

} // namespace platform::persistence
