// Values: payload handling, the text form of every type, conversions, equality and order.
#include "vorlund/MValue.h"

#include "vorlund/MUniqueIdText.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/ValueConstants.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <limits>
#include <locale.h>
#include <new>
#include <string>
#include <string_view>
#include <system_error>
#include <time.h>
#include <utility>

namespace vorlund {

namespace {

// The source name given with every MetaStoreException thrown in this file.
constexpr const char *valueSource = "vorlund/MValue";

// ---- Decimal numbers -------------------------------------------------------------------------
// Written and read by the locale-independent conversions, so that a text never depends on the
// process's numeric locale (a comma locale would otherwise write 0,6 and read 0.6 as 0).

bool isCSpace(uint32_t character) {
    // The C locale's white space: space, tab, line feed, vertical tab, form feed and carriage
    // return.
    return character == ' ' || (character >= '\t' && character <= '\r');
}

bool isDecimalDigit(uint32_t character) {
    return character >= '0' && character <= '9';
}

// White space, an optional sign and digits, up to the first character that cannot continue the
// number. Saturates at the given limits instead of overflowing.
template <class Character>
int64_t readDecimalInteger(std::basic_string_view<Character> text, int64_t lowest,
                           int64_t highest) {
    size_t index = 0;
    while (index < text.size() && isCSpace(static_cast<uint32_t>(text[index]))) {
        ++index;
    }
    bool negative = false;
    if (index < text.size() && (text[index] == '+' || text[index] == '-')) {
        negative = text[index] == '-';
        ++index;
    }
    // The largest magnitude allowed. For a negative number it is one more than highest, computed
    // as -(lowest+1)+1 so that negating lowest never overflows: 32768 for a negative int16, 32767
    // otherwise.
    const uint64_t limit =
        negative ? static_cast<uint64_t>(-(lowest + 1)) + 1 : static_cast<uint64_t>(highest);
    uint64_t magnitude = 0;
    for (; index < text.size() && isDecimalDigit(static_cast<uint32_t>(text[index])); ++index) {
        const auto digit = static_cast<uint64_t>(text[index] - '0');
        // Checks that magnitude*10+digit stays within limit before multiplying; once it clamps, it
        // stays clamped. int16 "40000": at 4000 with digit 0, (32767-0)/10 is 3276, below 4000, so
        // the result is 32767.
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    if (!negative) {
        return static_cast<int64_t>(magnitude);
    }
    // Negating magnitude-1 and then subtracting one reaches lowest without overflowing int64; a
    // sign with no digits gives 0.
    return magnitude == 0 ? 0 : -static_cast<int64_t>(magnitude - 1) - 1;
}

// The limits are the target type's, so the narrowing cast cannot wrap.
template <class Integer> Integer readDecimal(std::wstring_view text) {
    return static_cast<Integer>(readDecimalInteger(text, std::numeric_limits<Integer>::min(),
                                                   std::numeric_limits<Integer>::max()));
}

locale_t cNumericLocale() {
    // Made once on first use and shared; only the out-of-range path reads with it.
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}

// The second parameter only chooses the overload by type.
float parseOutOfRange(const std::string &number, float) {
    return strtof_l(number.c_str(), nullptr, cNumericLocale());
}
double parseOutOfRange(const std::string &number, double) {
    return strtod_l(number.c_str(), nullptr, cNumericLocale());
}

// White space, an optional sign, digits with a fraction and an exponent (or an infinity or NaN
// as written), up to the first character that cannot continue the number; 0 for no number.
template <class Real> Real readDecimalReal(std::wstring_view text) {
    size_t index = 0;
    while (index < text.size() && isCSpace(static_cast<uint32_t>(text[index]))) {
        ++index;
    }
    std::string ascii;
    // A non-ASCII character or NUL ends the copy: from_chars reads narrow characters, and strtod_l
    // needs a NUL-terminated string.
    for (; index < text.size(); ++index) {
        const auto character = static_cast<uint32_t>(text[index]);
        if (character == 0 || character > 0x7F) {
            break;
        }
        ascii.push_back(static_cast<char>(character));
    }
    const char *first = ascii.data();
    const char *last = ascii.data() + ascii.size();
    // from_chars takes no '+', so one is skipped here; a second sign right after it makes the text
    // no number.
    if (first != last && *first == '+') {
        ++first;
        if (first != last && (*first == '+' || *first == '-')) {
            return 0;
        }
    }
    Real value = 0;
    // General format takes fixed and exponent forms as well as inf and nan, and stops where the
    // number ends: "1.5e3x" gives 1500.
    const auto [end, error] = std::from_chars(first, last, value, std::chars_format::general);
    if (error == std::errc::invalid_argument) {
        return 0;
    }
    // On out of range from_chars leaves value untouched, but end still marks the matched text,
    // which strtod_l reads again for its overflow or underflow result.
    if (error == std::errc::result_out_of_range) {
        // Beyond the type's range: infinity or the nearest tiny value, as the C reading gives.
        return parseOutOfRange(std::string(first, end), Real());
    }
    return value;
}

std::wstring widenAscii(const char *first, const char *last) {
    // Used only on ASCII buffers, where each byte's value is its character.
    return std::wstring(first, last);
}

template <class Integer> std::wstring decimalText(Integer value) {
    // 24 bytes hold the longest 64-bit text, the 20 characters of the lowest value.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return widenAscii(buffer, result.ptr);
}

// General notation with the given significant digits, the shape of printf's %.<precision>g.
template <class Real> std::wstring generalText(Real value, int precision) {
    // Doubles use 17 significant digits, enough to read back the same double; 64 bytes hold any
    // such text.
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, precision);
    return widenAscii(buffer, result.ptr);
}

// ---- Narrow and wide texts -------------------------------------------------------------------

std::string narrowText(std::wstring_view text) {
    std::string bytes;
    bytes.reserve(text.size());
    for (wchar_t character : text) {
        // Only the low 8 bits survive: 0x20AC gives 0xAC. This undoes widenBytes, since 0xE9
        // widened to 0xFFFFFFE9 narrows back to 0xE9.
        bytes.push_back(static_cast<char>(static_cast<uint32_t>(character) & 0xFF));
    }
    return bytes;
}

std::wstring widenBytes(std::string_view bytes) {
    std::wstring text;
    text.reserve(bytes.size());
    for (char byte : bytes) {
        text.push_back(static_cast<wchar_t>(static_cast<signed char>(byte)));
    }
    return text;
}

// ---- Base64 ----------------------------------------------------------------------------------

constexpr char base64Alphabet[] =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t groupsPerLine = 18; // 72 characters

std::wstring encodeBase64(const char *data, size_t size) {
    std::wstring text;
    // Reserves 4 characters per started 3-byte group, one line feed per 54 bytes, and room for the
    // closing line feed.
    text.reserve((size + 2) / 3 * 4 + size / (3 * groupsPerLine) + 2);
    const auto *bytes = reinterpret_cast<const unsigned char *>(data);
    size_t groups = 0;
    for (size_t index = 0; index < size; index += 3) {
        // The last group may hold 1 or 2 bytes; missing bytes are zero bits, and their characters
        // become '='. One byte gives two alphabet characters and "==".
        const size_t count = size - index < 3 ? size - index : 3;
        uint32_t bits = static_cast<uint32_t>(bytes[index]) << 16;
        if (count > 1) {
            bits |= static_cast<uint32_t>(bytes[index + 1]) << 8;
        }
        if (count > 2) {
            bits |= bytes[index + 2];
        }
        text.push_back(base64Alphabet[bits >> 18 & 63]);
        text.push_back(base64Alphabet[bits >> 12 & 63]);
        text.push_back(count > 1 ? base64Alphabet[bits >> 6 & 63] : L'=');
        text.push_back(count > 2 ? base64Alphabet[bits & 63] : L'=');
        // A line feed goes after every 18 groups (72 characters), and the text always ends with
        // one.
        if (++groups % groupsPerLine == 0) {
            text.push_back(L'\n');
        }
    }
    text.push_back(L'\n');
    return text;
}

int base64Value(unsigned char byte) {
    if (byte >= 'A' && byte <= 'Z') {
        return byte - 'A';
    }
    if (byte >= 'a' && byte <= 'z') {
        return byte - 'a' + 26;
    }
    if (byte >= '0' && byte <= '9') {
        return byte - '0' + 52;
    }
    if (byte == '+') {
        return 62;
    }
    if (byte == '/') {
        return 63;
    }
    return -1;
}

// Every character outside the alphabet (padding, line feeds, blanks) is skipped; the bits of an
// incomplete last group that do not fill a whole byte are dropped.
MSimpleVector<char> decodeBase64(std::wstring_view text) {
    MSimpleVector<char> bytes;
    uint32_t bits = 0;
    int count = 0;
    for (wchar_t character : text) {
        // Only the low byte of each character is looked at.
        const int value = base64Value(static_cast<unsigned char>(character));
        if (value < 0) {
            continue;
        }
        // Four 6-bit values make 24 bits, written as three bytes, high byte first.
        bits = bits << 6 | static_cast<uint32_t>(value);
        if (++count == 4) {
            bytes.append(static_cast<char>(bits >> 16));
            bytes.append(static_cast<char>(bits >> 8));
            bytes.append(static_cast<char>(bits));
            bits = 0;
            count = 0;
        }
    }
    // Leftover values: 2 make 12 bits and one byte (bits >> 4); 3 make 18 bits and two bytes (bits
    // >> 10, bits >> 2); a single value's 6 bits give no byte.
    if (count == 2) {
        bytes.append(static_cast<char>(bits >> 4));
    } else if (count == 3) {
        bytes.append(static_cast<char>(bits >> 10));
        bytes.append(static_cast<char>(bits >> 2));
    }
    return bytes;
}

// ---- Dates -----------------------------------------------------------------------------------

std::wstring localTimeText(int32_t seconds, const char *format) {
    // A failing localtime_r and a result too long for the buffer (strftime returns 0) both give
    // the empty text.
    const time_t time = seconds;
    std::tm parts{};
    if (!localtime_r(&time, &parts)) {
        return std::wstring();
    }
    char buffer[64];
    const size_t length = std::strftime(buffer, sizeof buffer, format, &parts);
    return widenAscii(buffer, buffer + length);
}

// What reading a local time found: the text after it (null when the text does not start with such
// a time) and whether the time fits the 32-bit seconds.
struct LocalTimeReading {
    const char *rest = nullptr;
    bool fits = false;
};

// Reads the start of text by the format as local time. The platform decides daylight saving, so
// that a text written in summer reads back as the same instant.
LocalTimeReading readLocalTime(const char *text, const char *format, int32_t &seconds) {
    std::tm parts{};
    // strptime returns the position after what it matched, or null when the text does not match.
    const char *rest = strptime(text, format, &parts);
    if (!rest) {
        return {};
    }
    // -1 asks mktime to decide daylight saving itself.
    parts.tm_isdst = -1;
    parts.tm_wday = -1; // left alone by a failing mktime
    const time_t time = std::mktime(&parts);
    // mktime's -1 is also a real instant, one second before the epoch, so failure is detected
    // through tm_wday and not through the result.
    if (parts.tm_wday == -1 || time < std::numeric_limits<int32_t>::min() ||
        time > std::numeric_limits<int32_t>::max()) {
        return {rest, false};
    }
    seconds = static_cast<int32_t>(time);
    return {rest, true};
}

int32_t readDate(std::wstring_view text) {
    const std::string bytes = narrowText(text);
    int32_t seconds = 0;
    // A text that is not a date, or a date outside 32-bit seconds, reads as 0; text after the date
    // is ignored.
    return readLocalTime(bytes.c_str(), "%F", seconds).fits ? seconds : 0;
}

MDateTime readDateTime(std::wstring_view text) {
    const std::string bytes = narrowText(text);
    int32_t seconds = 0;
    // %F is year-month-day; the full date-and-time form is tried before the date alone.
    const LocalTimeReading full = readLocalTime(bytes.c_str(), "%FT%H:%M:%S", seconds);
    if (full.rest) {
        // A full time that does not fit is the null time, not the date alone read again.
        if (!full.fits) {
            return {};
        }
        // The one character after the seconds (the point) is skipped; the fraction is the
        // microsecond count as written, saturated to its 32 bits.
        const char *rest = full.rest;
        int32_t usec = 0;
        if (*rest != '\0') {
            // Any one character is skipped, not only a point. The digits then go through
            // readDecimalInteger, which also accepts blanks and a sign, so ".5" gives 5
            // microseconds, as does ".000005".
            ++rest;
            usec = static_cast<int32_t>(readDecimalInteger(std::string_view(rest),
                                                           std::numeric_limits<int32_t>::min(),
                                                           std::numeric_limits<int32_t>::max()));
        }
        return {seconds, usec};
    }
    // parts starts zeroed, so a date alone reads as local midnight of that day.
    if (readLocalTime(bytes.c_str(), "%F", seconds).fits) {
        return {seconds, 0};
    }
    return {};
}

std::wstring dateTimeText(const MDateTime &time) {
    std::wstring text = localTimeText(time.seconds, "%FT%H:%M:%S");
    char fraction[16];
    // Six digits, so that every reader takes the fraction as a decimal fraction of the second;
    // the reading above takes the digits as the microsecond count, so texts written with
    // fewer digits before (".6312" for 6312 microseconds) keep their meaning.
    const int length = std::snprintf(fraction, sizeof fraction, ".%06d", time.usec);
    return text + widenAscii(fraction, fraction + length);
}

// ---- Shared constants ------------------------------------------------------------------------

template <class Number> int threeWay(Number left, Number right) {
    // Gives -1, 0 or 1; with a NaN on either side neither comparison holds, so it gives 0.
    return left < right ? -1 : right < left ? 1 : 0;
}

} // namespace

// ---- Construction ----------------------------------------------------------------------------

MValue::MValue(const Reference &value) : _type(typeReference) {
    // The union has no live member yet, so the shared payload is constructed in place.
    new (&_payload.referenceValue) Reference(value);
}

MValue::MValue(const MBytesCRef &value) : _type(typeBytes) {
    new (&_payload.bytesValue) MBytesCRef(value);
}

MValue::MValue(const MIdentifierCRef &value) : _type(typeIdentifier) {
    new (&_payload.identifierValue) MIdentifierCRef(value);
}

MValue::MValue(const MStringCRef &value) : _type(typeEmpty) {
    // Goes through fromString, so a null text is stored as the empty text.
    fromString(*this, typeString, value);
}

MValue MValue::fromChar(int32_t code) noexcept {
    MValue value;
    // A scalar payload needs no construction; setting the type and the member is enough.
    value._type = typeChar;
    value._payload.charValue = code;
    return value;
}

MValue MValue::fromDate(int32_t seconds) noexcept {
    MValue value;
    value._type = typeDate;
    value._payload.dateValue = seconds;
    return value;
}

MValue MValue::fromUniqueId(MUniqueId id) noexcept {
    MValue value;
    value._type = typeUniqueId;
    value._payload.longValue = id;
    return value;
}

MValue::MValue(const MValue &other) : _type(typeEmpty) {
    copyPayloadFrom(other);
}

MValue::MValue(MValue &&other) noexcept : _type(typeEmpty) {
    movePayloadFrom(other);
}

// Self-assignment is skipped because clear would destroy the payload before it is copied. If the
// copy throws, this value is left empty, since takePayloadFrom sets _type only after the payload
// is built.
MValue &MValue::operator=(const MValue &other) {
    if (this != &other) {
        clear();
        copyPayloadFrom(other);
    }
    return *this;
}

MValue &MValue::operator=(MValue &&other) noexcept {
    if (this != &other) {
        clear();
        movePayloadFrom(other);
    }
    return *this;
}

void MValue::copyScalarFrom(const MValue &other) noexcept {
    // Every scalar payload is trivially copyable and lies in the first eight bytes.
    static_assert(sizeof(MDateTime) <= sizeof(int64_t) && sizeof(double) <= sizeof(int64_t));
    // Eight bytes are copied whatever the scalar type, so no per-type switch is needed.
    std::memcpy(static_cast<void *>(&_payload), static_cast<const void *>(&other._payload),
                sizeof(int64_t));
}

bool MValue::isStorable(int32_t type) noexcept {
    // typeValue has a name but no payload of its own, and codes typeName does not know are refused
    // as well.
    return type != typeValue && typeName(type) != nullptr;
}

// Copies from an lvalue and moves from an rvalue: the shared payloads are shared either way.
template <class Other> void MValue::takePayloadFrom(Other &&other) {
    // std::forward picks the shared payload's copy or move constructor; after a move,
    // movePayloadFrom clears the moved-from source.
    switch (other._type) {
    case typeBytes:
        new (&_payload.bytesValue) MBytesCRef(std::forward<Other>(other)._payload.bytesValue);
        break;
    case typeString:
        new (&_payload.stringValue) MStringCRef(std::forward<Other>(other)._payload.stringValue);
        break;
    case typeIdentifier:
        new (&_payload.identifierValue)
            MIdentifierCRef(std::forward<Other>(other)._payload.identifierValue);
        break;
    case typeReference:
        new (&_payload.referenceValue)
            Reference(std::forward<Other>(other)._payload.referenceValue);
        break;
    case typeEmpty:
        break;
    default:
        // An unknown code throws before anything is written, leaving this value as it was.
        if (!isStorable(other._type)) {
            throw MetaStoreException(MetaStoreException::badTypeOrBoolean, valueSource, 148);
        }
        copyScalarFrom(other);
        break;
    }
    // Set last, so the type never names a payload that is not built yet.
    _type = other._type;
}

void MValue::copyPayloadFrom(const MValue &other) {
    takePayloadFrom(other);
}

void MValue::movePayloadFrom(MValue &other) noexcept {
    // A value of a code outside the table cannot be made, so the move cannot throw.
    takePayloadFrom(std::move(other));
    // Destroys the moved-from payload and leaves other empty.
    other.clear();
}

void MValue::clear() noexcept {
    switch (_type) {
    case typeBytes:
        _payload.bytesValue.~MBytesCRef();
        break;
    case typeString:
        _payload.stringValue.~MStringCRef();
        break;
    case typeIdentifier:
        _payload.identifierValue.~MIdentifierCRef();
        break;
    case typeReference:
        _payload.referenceValue.~Reference();
        break;
    // Scalars hold nothing to release.
    default:
        break;
    }
    _type = typeEmpty;
}

// ---- Text ------------------------------------------------------------------------------------

MStringCRef MValue::toString() const {
    switch (_type) {
    case typeEmpty:
        return MStringCRef();
    case typeBoolean:
        // The shared constants wrap static text, so no text is allocated.
        return _payload.booleanValue ? constants::detail::trueTextConstant()
                                     : constants::detail::falseTextConstant();
    case typeByte:
        // Widened to int so that to_chars writes digits.
        return decimalText(static_cast<int>(_payload.byteValue));
    case typeChar:
        // The code as one character, not as its decimal digits.
        return std::wstring(1, static_cast<wchar_t>(_payload.charValue));
    case typeShort:
        return decimalText(static_cast<int>(_payload.shortValue));
    case typeInteger:
        return decimalText(_payload.integerValue);
    case typeLong:
        return decimalText(_payload.longValue);
    case typeFloat:
        return generalText(_payload.floatValue, 7);
    case typeDouble:
        return generalText(_payload.doubleValue, 17);
    case typeBytes:
        return encodeBase64(_payload.bytesValue.data(), _payload.bytesValue.size());
    case typeString:
        return _payload.stringValue;
    case typeReference:
        return _payload.referenceValue.toString();
    case typeDate:
        // The local date only; the time of day is not written.
        return localTimeText(_payload.dateValue, "%F");
    case typeDateTime:
        return dateTimeText(_payload.dateTimeValue);
    case typeIdentifier:
        // Each byte widens through signed char, as in the MStringCRef byte constructor.
        return widenBytes(_payload.identifierValue.view());
    case typeUniqueId:
        return MUniqueIdText::writeWide(_payload.longValue);
    default:
        // Codes outside the table have no text form.
        throw MetaStoreException(MetaStoreException::notComparableOrWritable, valueSource, 1248);
    }
}

MValue MValue::fromString(int32_t type, const MStringCRef &text) {
    MValue result;
    fromString(result, type, text);
    return result;
}

// Assigns into an existing value; the String constructor calls it on a value whose type is still
// empty.
void MValue::fromString(MValue &result, int32_t type, const MStringCRef &text) {
    const std::wstring_view view = text.view();
    switch (type) {
    case typeBoolean:
        // Only these exact texts are accepted, with no blanks, case folding or numbers: "1" or
        // "True" throws and leaves result empty.
        if (view == L"true") {
            result = MValue(true);
        } else if (view == L"false") {
            result = MValue(false);
        } else {
            result.clear();
            throw MetaStoreException(MetaStoreException::badTypeOrBoolean, valueSource, 419);
        }
        break;
    case typeByte:
        // Read as a saturating 16-bit number, then only its low 8 bits are kept: "200" gives -56,
        // "300" gives 44, and "100000" saturates to 32767 and gives -1.
        result =
            MValue(static_cast<int8_t>(static_cast<uint16_t>(readDecimal<int16_t>(view)) & 0xFF));
        break;
    case typeChar:
        // Only the first character's code is taken; the empty text gives 0.
        result = fromChar(view.empty() ? 0 : static_cast<int32_t>(view.front()));
        break;
    case typeShort:
        result = MValue(readDecimal<int16_t>(view));
        break;
    case typeInteger:
        result = MValue(readDecimal<int32_t>(view));
        break;
    case typeLong:
        result = MValue(readDecimal<int64_t>(view));
        break;
    case typeFloat:
        result = MValue(readDecimalReal<float>(view));
        break;
    case typeDouble:
        result = MValue(readDecimalReal<double>(view));
        break;
    case typeBytes:
        result = MValue(MBytesCRef(decodeBase64(view)));
        break;
    case typeString:
        result.clear();
        // A text without any payload reads as the empty text, so every String has a text.
        new (&result._payload.stringValue) MStringCRef(text.isNull() ? MStringCRef() : text);
        result._type = typeString;
        break;
    case typeReference:
        result.clear();
        result = MValue(Reference::fromString(text));
        break;
    case typeDate:
        result = fromDate(readDate(view));
        break;
    case typeDateTime:
        result = MValue(readDateTime(view));
        break;
    case typeIdentifier:
        result = MValue(MIdentifierCRef(narrowText(view)));
        break;
    case typeUniqueId:
        result = fromUniqueId(MUniqueIdText::read(view));
        break;
    // An unknown type leaves result as it was.
    default:
        break;
    }
}

MValue MValue::fromUniqueIdString(const MStringCRef &text) {
    const std::wstring_view view = text.view();
    size_t significant = 0;
    for (wchar_t character : view) {
        const bool digit = (character >= L'0' && character <= L'9') ||
                           (character >= L'a' && character <= L'f') ||
                           (character >= L'A' && character <= L'F');
        if (!digit) {
            significant = 17; // refused below
            break;
        }
        // Leading zeros do not count, so eighteen zeros followed by "ff" has 2 significant digits
        // and is accepted; 17 significant digits would not fit in 64 bits.
        if (significant > 0 || character != L'0') {
            ++significant;
        }
    }
    // The empty text is refused; "0" is accepted and reads as 0.
    if (view.empty() || significant > 16) {
        throw MetaStoreException(MetaStoreException::notAReferenceText, valueSource, 609);
    }
    return fromUniqueId(MUniqueIdText::read(view));
}

const char *MValue::typeName(int32_t type) noexcept {
    switch (type) {
    case typeBoolean:
        return "Boolean";
    case typeByte:
        return "Byte";
    case typeChar:
        return "Char";
    case typeShort:
        return "Short";
    case typeInteger:
        return "Integer";
    case typeLong:
        return "Long";
    case typeFloat:
        return "Float";
    case typeDouble:
        return "Double";
    case typeBytes:
        return "Bytes";
    case typeString:
        return "String";
    case typeReference:
        return "Reference";
    case typeDate:
        return "Date";
    case typeDateTime:
        return "DateTime";
    case typeIdentifier:
        return "Identifier";
    case typeUniqueId:
        return "UniqueId";
    case typeValue:
        return "Value";
    default:
        // isStorable relies on this null for codes outside the table.
        return nullptr;
    }
}

// ---- Getters ---------------------------------------------------------------------------------

MValue MValue::convertedTo(int32_t type) const {
    // Every conversion goes through the text form: Integer 300 to Byte writes "300" and reads it
    // back as 44.
    return fromString(type, toString());
}

// The four narrow integer types widen exactly to int32, so the getters skip the text round trip
// for them.
bool MValue::takeSmallInteger(int32_t &number) const noexcept {
    switch (_type) {
    case typeInteger:
        number = _payload.integerValue;
        return true;
    case typeChar:
        number = _payload.charValue;
        return true;
    case typeShort:
        number = _payload.shortValue;
        return true;
    case typeByte:
        number = _payload.byteValue;
        return true;
    default:
        return false;
    }
}

bool MValue::getBoolean() const {
    // Integer 1 writes "1", which the Boolean reading refuses by throwing.
    return _type == typeBoolean ? _payload.booleanValue
                                : convertedTo(typeBoolean)._payload.booleanValue;
}

int8_t MValue::getByte() const {
    return _type == typeByte ? _payload.byteValue : convertedTo(typeByte)._payload.byteValue;
}

int32_t MValue::getChar() const {
    return _type == typeChar ? _payload.charValue : convertedTo(typeChar)._payload.charValue;
}

int16_t MValue::getShort() const {
    switch (_type) {
    case typeShort:
        return _payload.shortValue;
    case typeChar:
        // Only the low 16 bits are kept: 0x1F600 gives 0xF600, that is -2560.
        return static_cast<int16_t>(static_cast<uint32_t>(_payload.charValue) & 0xFFFF);
    case typeByte:
        return _payload.byteValue;
    default:
        return convertedTo(typeShort)._payload.shortValue;
    }
}

int32_t MValue::getInteger() const {
    int32_t number;
    return takeSmallInteger(number) ? number : convertedTo(typeInteger)._payload.integerValue;
}

int64_t MValue::getLong() const {
    // Long and UniqueId share the payload member, so a UniqueId comes back as its bit pattern.
    if (_type == typeLong || _type == typeUniqueId) {
        return _payload.longValue;
    }
    int32_t number;
    return takeSmallInteger(number) ? number : convertedTo(typeLong)._payload.longValue;
}

MUniqueId MValue::getUniqueId() const {
    if (_type == typeUniqueId || _type == typeLong) {
        return _payload.longValue;
    }
    return convertedTo(typeUniqueId)._payload.longValue;
}

float MValue::getFloat() const {
    if (_type == typeFloat) {
        return _payload.floatValue;
    }
    int32_t number;
    // A Double takes the text route, writing 17 significant digits that are read back as a float.
    return takeSmallInteger(number) ? static_cast<float>(number)
                                    : convertedTo(typeFloat)._payload.floatValue;
}

double MValue::getDouble() const {
    if (_type == typeDouble) {
        return _payload.doubleValue;
    }
    if (_type == typeFloat) {
        // Widening a float to double is exact.
        return _payload.floatValue;
    }
    int32_t number;
    return takeSmallInteger(number) ? number : convertedTo(typeDouble)._payload.doubleValue;
}

Reference MValue::getReference() const {
    return _type == typeReference ? _payload.referenceValue
                                  : convertedTo(typeReference)._payload.referenceValue;
}

MBytesCRef MValue::getBytes() const {
    return _type == typeBytes ? _payload.bytesValue : convertedTo(typeBytes)._payload.bytesValue;
}

int32_t MValue::getDate() const {
    return _type == typeDate ? _payload.dateValue : convertedTo(typeDate)._payload.dateValue;
}

MDateTime MValue::getDateTime() const {
    switch (_type) {
    case typeDateTime:
        return _payload.dateTimeValue;
    case typeDate:
        return {_payload.dateValue, 0};
    default:
        return convertedTo(typeDateTime)._payload.dateTimeValue;
    }
}

MIdentifierCRef MValue::getIdentifier() const {
    return _type == typeIdentifier ? _payload.identifierValue
                                   : convertedTo(typeIdentifier)._payload.identifierValue;
}

// ---- Comparison ------------------------------------------------------------------------------

bool MValue::operator==(const MValue &other) const {
    // Only this value's type is checked: an empty or unknown code throws, while a different type
    // on the other side just gives false.
    if (!isStorable(_type)) {
        throw MetaStoreException(MetaStoreException::notComparableOrWritable, valueSource, 909);
    }
    if (_type != other._type) {
        return false;
    }
    switch (_type) {
    case typeBoolean:
        return _payload.booleanValue == other._payload.booleanValue;
    case typeByte:
        return _payload.byteValue == other._payload.byteValue;
    case typeShort:
        return _payload.shortValue == other._payload.shortValue;
    case typeChar:
        return _payload.charValue == other._payload.charValue;
    case typeInteger:
        return _payload.integerValue == other._payload.integerValue;
    case typeDate:
        return _payload.dateValue == other._payload.dateValue;
    case typeLong:
    case typeUniqueId:
        return _payload.longValue == other._payload.longValue;
    case typeFloat:
        // NaN never equals itself.
        return _payload.floatValue == other._payload.floatValue;
    case typeDouble:
        return _payload.doubleValue == other._payload.doubleValue;
    case typeString:
        // Texts compare by content, whether or not they share one payload.
        return _payload.stringValue.view() == other._payload.stringValue.view();
    case typeIdentifier:
        return _payload.identifierValue == other._payload.identifierValue;
    case typeBytes:
        return _payload.bytesValue == other._payload.bytesValue;
    case typeReference:
        return _payload.referenceValue == other._payload.referenceValue;
    default: // typeDateTime
        return _payload.dateTimeValue == other._payload.dateTimeValue;
    }
}

int MValue::compare(const MValue &other) const noexcept {
    // An empty value compares equal to any value.
    if (_type == typeEmpty) {
        return 0;
    }
    if (_type != other._type) {
        // Callers compare values of one type; anything else gets a fixed order rather than a
        // read of the wrong payload.
        return threeWay(_type, other._type);
    }
    switch (_type) {
    case typeBoolean:
        return threeWay(_payload.booleanValue, other._payload.booleanValue);
    case typeByte:
        // Bytes order as unsigned, and the result is the difference, not only its sign: -1 (0xFF)
        // against 1 gives 254.
        return static_cast<int>(static_cast<uint8_t>(_payload.byteValue)) -
               static_cast<int>(static_cast<uint8_t>(other._payload.byteValue));
    case typeChar:
        return threeWay(_payload.charValue, other._payload.charValue);
    case typeInteger:
        return threeWay(_payload.integerValue, other._payload.integerValue);
    case typeShort:
        return threeWay(_payload.shortValue, other._payload.shortValue);
    case typeLong:
    case typeUniqueId:
        return threeWay(_payload.longValue, other._payload.longValue);
    case typeFloat:
        return threeWay(_payload.floatValue, other._payload.floatValue);
    case typeDouble:
        return threeWay(_payload.doubleValue, other._payload.doubleValue);
    case typeString:
        // string compare may return any magnitude; threeWay against 0 reduces it to -1, 0 or 1.
        return threeWay(_payload.stringValue.view().compare(other._payload.stringValue.view()), 0);
    case typeIdentifier:
        return threeWay(
            _payload.identifierValue.view().compare(other._payload.identifierValue.view()), 0);
    case typeBytes: {
        const MBytesCRef &left = _payload.bytesValue;
        const MBytesCRef &right = other._payload.bytesValue;
        if (left.sharesPayloadWith(right) || left.empty() || right.empty()) {
            return 0;
        }
        const size_t common = left.size() < right.size() ? left.size() : right.size();
        for (size_t index = 0; index < common; ++index) {
            // Signed here, unlike the Byte type: 0x80 sorts before 0x7F.
            const auto a = static_cast<signed char>(left.data()[index]);
            const auto b = static_cast<signed char>(right.data()[index]);
            if (a != b) {
                return a < b ? -1 : 1;
            }
        }
        // One is the start of the other: the shorter first, as for texts.
        return threeWay(left.size(), right.size());
    }
    case typeReference: {
        const Reference &left = _payload.referenceValue;
        const Reference &right = other._payload.referenceValue;
        // The order is Reference's own operator<.
        return left < right ? -1 : right < left ? 1 : 0;
    }
    default: // Date and DateTime do not order.
        return 0;
    }
}

// ---- The Boolean text constants -----------------------------------------------------------------
// Function-local statics, so that a Boolean's text form is ready for any caller, also one that
// runs during static initialisation.

const MStringCRef &constants::detail::trueTextConstant() {
    // The text is built before the constant that wraps it, and both live until the program ends,
    // as nonOwning requires.
    static const std::wstring text = L"true";
    static const MStringCRef constant = MStringCRef::nonOwning(text);
    return constant;
}

const MStringCRef &constants::detail::falseTextConstant() {
    static const std::wstring text = L"false";
    static const MStringCRef constant = MStringCRef::nonOwning(text);
    return constant;
}

} // namespace vorlund
