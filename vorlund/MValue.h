// The framework's tagged value: a 32-bit type code and a payload of that type. Every attribute,
// criterion value, transaction attribute and preference travels as an MValue. Each type has one
// text form, and every conversion between types goes through it: a getter of another type writes
// the value as text and reads the text back as its own type.
#pragma once

#include "vorlund/MBytesCRef.h"
#include "vorlund/MDateTime.h"
#include "vorlund/MIdentifierCRef.h"
#include "vorlund/MStringCRef.h"
#include "vorlund/MUniqueId.h"
#include "vorlund/Reference.h"

#include <cstdint>

namespace vorlund {

class MValue {
public:
    // Type codes. Value names the built-in type "Value"; no MValue holds it.
    enum Type : int32_t {
        typeBoolean = 0xF10004,
        typeByte = 0xF10008,
        typeChar = 0xF10010,
        typeShort = 0xF10040,
        typeInteger = 0xF10080,
        typeLong = 0xF10100,
        typeFloat = 0xF10200,
        typeDouble = 0xF10400,
        typeBytes = 0xF11008,
        typeString = 0xF11010,
        typeReference = 0xF12002,
        typeDate = 0xF12004,
        typeDateTime = 0xF12008,
        typeIdentifier = 0xF14002,
        typeUniqueId = 0xF14008,
        typeValue = 0xF18002,
        typeEmpty = 0xF20000,
    };

    // The empty value.
    MValue() noexcept : _type(typeEmpty) {}
    MValue(bool value) noexcept : _type(typeBoolean) { _payload.booleanValue = value; }
    MValue(int8_t value) noexcept : _type(typeByte) { _payload.byteValue = value; }
    MValue(wchar_t value) noexcept : _type(typeChar) {
        _payload.charValue = static_cast<int32_t>(value);
    }
    MValue(int16_t value) noexcept : _type(typeShort) { _payload.shortValue = value; }
    MValue(int32_t value) noexcept : _type(typeInteger) { _payload.integerValue = value; }
    MValue(int64_t value) noexcept : _type(typeLong) { _payload.longValue = value; }
    MValue(float value) noexcept : _type(typeFloat) { _payload.floatValue = value; }
    MValue(double value) noexcept : _type(typeDouble) { _payload.doubleValue = value; }
    MValue(const MDateTime &value) noexcept : _type(typeDateTime) {
        _payload.dateTimeValue = value;
    }
    MValue(const Reference &value);
    MValue(const MBytesCRef &value);
    MValue(const MIdentifierCRef &value);
    // A String sharing the text.
    MValue(const MStringCRef &value);
    MValue(const wchar_t *text) : MValue(MStringCRef(text)) {}
    // A byte string would otherwise silently become a Boolean; say MStringCRef or
    // MIdentifierCRef instead.
    MValue(const char *) = delete;

    // Types whose payload has the C++ type of another: a Char from its 32-bit code, a Date from
    // its seconds since 1970, a UniqueId.
    static MValue fromChar(int32_t code) noexcept;
    static MValue fromDate(int32_t seconds) noexcept;
    static MValue fromUniqueId(MUniqueId id) noexcept;

    // Throws 0x40000020 for a value whose code is not one of the storable types.
    MValue(const MValue &other);
    MValue(MValue &&other) noexcept;
    MValue &operator=(const MValue &other);
    MValue &operator=(MValue &&other) noexcept;
    ~MValue() { clear(); }

    // Releases a shared payload and leaves the value empty.
    void clear() noexcept;

    int32_t getType() const noexcept { return _type; }
    bool isEmpty() const noexcept { return _type == typeEmpty; }

    // The value's text. Throws 0x40000016 for a code outside the type table.
    MStringCRef toString() const;

    // Fills result (expected to be empty) with the text read as the target type. A target code
    // without a reading (Value, empty, codes outside the table) leaves result as it was. Throws
    // 0x40000020 for a Boolean text other than "true" or "false", and 0x40000012 for a text that
    // is not a Reference; result is then empty.
    static void fromString(MValue &result, int32_t type, const MStringCRef &text);
    // The same, returning the value read (empty for a target code without a reading).
    static MValue fromString(int32_t type, const MStringCRef &text);

    // A UniqueId from a text made only of hexadecimal digits (either case) that fit 64 bits, such
    // as a preference key. Throws 0x40000012 for any other text, so that keys that merely start
    // with hexadecimal letters are not taken for identifiers.
    static MValue fromUniqueIdString(const MStringCRef &text);

    // The built-in type name of a type code ("Boolean" ... "Value"), or null for the empty code
    // and codes outside the table.
    static const char *typeName(int32_t type) noexcept;

    // Typed getters: the payload when the value's type is taken directly, otherwise the value's
    // text read as the getter's type (and whatever that throws).
    bool getBoolean() const;
    int8_t getByte() const;
    int32_t getChar() const;
    int16_t getShort() const;
    int32_t getInteger() const;
    int64_t getLong() const;
    MUniqueId getUniqueId() const;
    float getFloat() const;
    double getDouble() const;
    Reference getReference() const;
    MBytesCRef getBytes() const;
    int32_t getDate() const;
    MDateTime getDateTime() const;
    MIdentifierCRef getIdentifier() const;

    // Values of different types are unequal; otherwise by the type. Throws 0x40000016 when this
    // value is empty or of a code outside the type table.
    bool operator==(const MValue &other) const;

    // Three-way order by the type of this value: negative, zero or positive. An empty value
    // compares as 0 with anything; Date and DateTime values do not order (always 0). Never
    // throws. Values of another type than this one order by their type codes.
    int compare(const MValue &other) const noexcept;

private:
    // Only the member of the current type code is alive.
    union Payload {
        Payload() noexcept : longValue(0) {}
        ~Payload() {}

        bool booleanValue;
        int8_t byteValue;
        int32_t charValue;
        int16_t shortValue;
        int32_t integerValue;
        int64_t longValue; // Long and UniqueId
        float floatValue;
        double doubleValue;
        int32_t dateValue;
        MDateTime dateTimeValue;
        MBytesCRef bytesValue;
        MStringCRef stringValue;
        MIdentifierCRef identifierValue;
        Reference referenceValue;
    };

    // The value's text read as another type: how every getter converts.
    MValue convertedTo(int32_t type) const;
    // Integer, Char, Short and Byte payloads, sign-extended; false for other types.
    bool takeSmallInteger(int32_t &number) const noexcept;
    // A code one of the types a value may hold (not Value, empty or outside the table).
    static bool isStorable(int32_t type) noexcept;
    void copyScalarFrom(const MValue &other) noexcept;
    template <class Other> void takePayloadFrom(Other &&other);
    void copyPayloadFrom(const MValue &other);
    void movePayloadFrom(MValue &other) noexcept;

    int32_t _type;
    Payload _payload;
};

} // namespace vorlund
