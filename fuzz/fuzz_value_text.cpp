// Reads arbitrary text as every value type. A reading either gives a value or throws one of the
// framework errors that type's reading may raise; the value's own text must read back to the same
// value for every type whose text carries all of its payload, and every getter must cope with it.
//
// Input: the first byte chooses how the rest becomes text (bits 0-1: UTF-8, bytes widened as
// signed, or raw 32-bit character codes) and the time zone (bit 2: UTC or Europe/Berlin).
#include "vorlund/MValue.h"
#include "vorlund/MetaStoreException.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>
#include <string>

using namespace vorlund;

namespace {

void fail(const char *what, int32_t type, const MStringCRef &text) {
    std::fprintf(stderr, "%s: type %x, text \"%s\"\n", what, static_cast<unsigned>(type),
                 text.toUtf8().c_str());
    std::abort();
}

MStringCRef textFrom(uint8_t mode, const uint8_t *data, size_t size) {
    switch (mode & 3) {
    case 0:
        return MStringCRef::fromUtf8(std::string_view(reinterpret_cast<const char *>(data), size));
    case 1: {
        std::wstring text;
        for (size_t index = 0; index < size; ++index) {
            text.push_back(static_cast<wchar_t>(static_cast<int8_t>(data[index])));
        }
        return MStringCRef(std::move(text));
    }
    default: {
        std::wstring text;
        for (size_t index = 0; index + 4 <= size; index += 4) {
            int32_t code;
            std::memcpy(&code, data + index, 4);
            text.push_back(static_cast<wchar_t>(code));
        }
        return MStringCRef(std::move(text));
    }
    }
}

void useTimeZone(const char *zone) {
    static const char *current = nullptr;
    if (current != zone) {
        setenv("TZ", zone, 1);
        tzset();
        current = zone;
    }
}

// Only the errors a reading of this type may raise.
bool expectedError(int32_t type, const MetaStoreException &error) {
    if (type == MValue::typeBoolean) {
        return error.code() == MetaStoreException::badTypeOrBoolean && error.line() == 419;
    }
    if (type == MValue::typeReference) {
        return error.code() == MetaStoreException::notAReferenceText &&
               (error.line() == 592 || error.line() == 609 || error.line() == 631);
    }
    return false;
}

bool sameReference(const Reference &a, const Reference &b) {
    return a.modelId == b.modelId && a.type == b.type && a.instanceId == b.instanceId;
}

// Whether the value read from the value's own text is the value, where the text promises it.
void checkRoundTrip(const MValue &value, bool utc, const MStringCRef &source) {
    const int32_t type = value.getType();
    const MStringCRef text = value.toString();
    MValue back;
    try {
        MValue::fromString(back, type, text);
    } catch (const MetaStoreException &) {
        fail("a value's own text does not read back", type, source);
    }
    if (back.getType() != type) {
        fail("a value's own text reads back as another type", type, source);
    }
    switch (type) {
    case MValue::typeFloat: {
        // Seven significant digits: close, not always the same float.
        const float original = value.getFloat();
        const float reread = back.getFloat();
        if (std::isnan(original) != std::isnan(reread) ||
            (!std::isnan(original) && std::fabs(static_cast<double>(reread) - original) >
                                          1e-6 * std::fabs(static_cast<double>(original)))) {
            fail("a Float text reads back too far off", type, source);
        }
        return;
    }
    case MValue::typeDouble:
        if (std::isnan(value.getDouble()) ? !std::isnan(back.getDouble()) : !(back == value)) {
            fail("a Double text reads back as another number", type, source);
        }
        return;
    case MValue::typeReference: {
        // The none key is not written, so such References come back with key 0.
        const Reference reference = value.getReference();
        if (reference.modelId != -1 && !sameReference(reference, back.getReference())) {
            fail("a Reference text reads back as another Reference", type, source);
        }
        return;
    }
    case MValue::typeDate:
        // The null Date is midnight only in UTC.
        if ((utc || value.getDate() != 0) && !(back == value)) {
            fail("a Date text reads back as another date", type, source);
        }
        return;
    default:
        if (!(back == value)) {
            fail("a value's own text reads back as another value", type, source);
        }
        return;
    }
}

// Every getter either converts or raises one of the errors of the reading it goes through.
void exerciseGetters(const MValue &value, const MStringCRef &source) {
    const auto guard = [&](int32_t type, auto &&getter) {
        try {
            getter();
        } catch (const MetaStoreException &error) {
            if (!expectedError(type, error)) {
                fail("a getter raised an unexpected error", type, source);
            }
        }
    };
    guard(MValue::typeBoolean, [&] { (void)value.getBoolean(); });
    guard(MValue::typeByte, [&] { (void)value.getByte(); });
    guard(MValue::typeChar, [&] { (void)value.getChar(); });
    guard(MValue::typeShort, [&] { (void)value.getShort(); });
    guard(MValue::typeInteger, [&] { (void)value.getInteger(); });
    guard(MValue::typeLong, [&] { (void)value.getLong(); });
    guard(MValue::typeUniqueId, [&] { (void)value.getUniqueId(); });
    guard(MValue::typeFloat, [&] { (void)value.getFloat(); });
    guard(MValue::typeDouble, [&] { (void)value.getDouble(); });
    guard(MValue::typeReference, [&] { (void)value.getReference(); });
    guard(MValue::typeBytes, [&] { (void)value.getBytes(); });
    guard(MValue::typeDate, [&] { (void)value.getDate(); });
    guard(MValue::typeDateTime, [&] { (void)value.getDateTime(); });
    guard(MValue::typeIdentifier, [&] { (void)value.getIdentifier(); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) {
        return 0;
    }
    const uint8_t mode = data[0];
    const bool utc = (mode & 4) == 0;
    useTimeZone(utc ? "UTC" : "Europe/Berlin");
    const MStringCRef text = textFrom(mode, data + 1, size - 1);

    // The strict identifier reading accepts only texts that the loose one reads alike.
    try {
        const MValue id = MValue::fromUniqueIdString(text);
        if (!(id == MValue::fromString(MValue::typeUniqueId, text)) ||
            !(MValue::fromUniqueIdString(id.toString()) == id)) {
            fail("a strict identifier reading differs", MValue::typeUniqueId, text);
        }
    } catch (const MetaStoreException &error) {
        if (error.code() != MetaStoreException::notAReferenceText) {
            fail("a strict identifier reading raised an unexpected error", MValue::typeUniqueId,
                 text);
        }
    }

    for (int32_t type :
         {MValue::typeBoolean, MValue::typeByte, MValue::typeChar, MValue::typeShort,
          MValue::typeInteger, MValue::typeLong, MValue::typeFloat, MValue::typeDouble,
          MValue::typeBytes, MValue::typeString, MValue::typeReference, MValue::typeDate,
          MValue::typeDateTime, MValue::typeIdentifier, MValue::typeUniqueId, MValue::typeValue,
          MValue::typeEmpty}) {
        MValue value;
        try {
            MValue::fromString(value, type, text);
        } catch (const MetaStoreException &error) {
            if (!expectedError(type, error) || !value.isEmpty()) {
                fail("a reading raised an unexpected error", type, text);
            }
            continue;
        }
        if (value.isEmpty()) {
            if (type != MValue::typeValue && type != MValue::typeEmpty) {
                fail("a reading gave no value", type, text);
            }
            continue;
        }
        if (value.getType() != type) {
            fail("a reading gave another type", type, text);
        }
        checkRoundTrip(value, utc, text);
        exerciseGetters(value, text);
        const MValue copy = value;
        if (copy.compare(value) != 0) {
            fail("a value does not compare equal to its copy", type, text);
        }
    }
    return 0;
}
