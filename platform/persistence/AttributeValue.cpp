// Texts and the order of attribute values.
#include "platform/persistence/AttributeValue.h"

#include <charconv>
#include <compare>

namespace platform::persistence {

// Each alternative of the variant has its own overload, so std::visit picks the written form by
// the kind of value held.
std::string attributeValueText(const AttributeValue &value) {
    struct Visitor {
        std::string operator()(std::monostate) const { return "nil"; }
        std::string operator()(std::int64_t number) const { return std::to_string(number); }
        std::string operator()(double number) const {
            char text[32];
            // With no format given, std::to_chars writes the shortest text that reads back as the
            // same double, well inside the 32 chars: 2.5 gives "2.5" and 2.0 gives "2".
            const auto end = std::to_chars(text, text + sizeof text, number).ptr;
            std::string result(text, end);
            // Stays a real when read back.
            if (result.find_first_of(".eEn") == std::string::npos) {
                // The "n" catches inf and nan, and a point or an exponent already marks a real. So
                // 2.0 becomes "2.0", while 1e+20 stays as it is.
                result += ".0";
            }
            return result;
        }
        std::string operator()(bool flag) const { return flag ? "TRUE" : "FALSE"; }
        std::string operator()(const std::string &text) const {
            std::string quoted = "\"";
            // Only quotes and backslashes are escaped, each with a backslash before it: the text
            // a"b is written as "a\"b".
            for (char c : text) {
                if (c == '"' || c == '\\') {
                    quoted += '\\';
                }
                quoted += c;
            }
            return quoted + "\"";
        }
        std::string operator()(const Bytes &bytes) const {
            return "<" + std::to_string(bytes.size()) + " bytes>";
        }
        std::string operator()(const ObjectPointer &object) const {
            return "<" + (object ? object->className() : std::string("nothing")) + ">";
        }
    };
    return std::visit(Visitor{}, value);
}

namespace {

// nil, number, text, other.
int storageClass(const AttributeValue &value) {
    // The numbers are ranks. Values of different classes are ordered by their rank alone, so nil
    // comes before 0 and any number comes before any text.
    if (std::holds_alternative<std::monostate>(value)) {
        return 0;
    }
    if (std::holds_alternative<std::int64_t>(value) || std::holds_alternative<double>(value) ||
        std::holds_alternative<bool>(value)) {
        return 1;
    }
    return std::holds_alternative<std::string>(value) ? 2 : 3;
}

// Called only for the number class, so a value that is neither an integer nor a boolean holds a
// double. A boolean counts as 0 or 1, so TRUE equals the integer 1.
double number(const AttributeValue &value) {
    if (const auto *integer = std::get_if<std::int64_t>(&value)) {
        return static_cast<double>(*integer);
    }
    if (const auto *flag = std::get_if<bool>(&value)) {
        return *flag ? 1 : 0;
    }
    return std::get<double>(value);
}

} // namespace

int compareAttributeValues(const AttributeValue &first, const AttributeValue &second) {
    const int firstClass = storageClass(first);
    const int secondClass = storageClass(second);
    if (firstClass != secondClass) {
        return firstClass < secondClass ? -1 : 1;
    }
    // An integer and a real are compared as doubles, so 1 equals 1.0. 9007199254740993 and
    // 9007199254740992 become the same double but differ when both are integers.
    if (firstClass == 1) {
        const auto *a = std::get_if<std::int64_t>(&first);
        const auto *b = std::get_if<std::int64_t>(&second);
        // Two integers exactly, beyond what a double holds.
        const std::partial_ordering order =
            a && b ? std::partial_ordering(*a <=> *b) : number(first) <=> number(second);
        // An unordered result, as with a NaN, is neither below nor above zero, so it comes out as
        // 0.
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    if (firstClass == 2) {
        // Texts compare byte by byte, and a text that begins a longer one comes first: "ab" before
        // "abc".
        const int order = std::get<std::string>(first).compare(std::get<std::string>(second));
        return order < 0 ? -1 : order > 0 ? 1 : 0;
    }
    // Bytes and objects land here. Their contents are not looked at, so any two of them compare
    // equal.
    return 0;
}

} // namespace platform::persistence
