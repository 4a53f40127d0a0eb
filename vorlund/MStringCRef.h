// Shared immutable wide text (32-bit characters): String values, messages, minimum and maximum
// texts.
#pragma once

#include "vorlund/MImmutableRef.h"

#include <string>
#include <string_view>

namespace vorlund {

static_assert(sizeof(wchar_t) == 4, "texts are 32-bit characters");

class MStringCRef : public MImmutableRef<std::wstring> {
public:
    // The shared empty text.
    MStringCRef() noexcept : MImmutableRef(nonOwningPointer(emptyText())) {}
    // Each byte becomes one character, widened as a signed 8-bit number.
    MStringCRef(const char *bytes);
    MStringCRef(const wchar_t *text) : MImmutableRef(std::wstring(text)) {}
    MStringCRef(const std::wstring &text) : MImmutableRef(std::wstring(text)) {}
    MStringCRef(std::wstring &&text) : MImmutableRef(std::move(text)) {}
    MStringCRef(std::wstring_view text) : MImmutableRef(std::wstring(text)) {}

    // A value over text that outlives every copy (constants); copying it counts nothing. Over
    // text of static storage it is a compile-time constant, ready before any code runs.
    static constexpr MStringCRef nonOwning(const std::wstring &text) noexcept {
        return MStringCRef(nonOwningPointer(text));
    }
    // The value without any text, distinct from the empty text.
    static MStringCRef null() noexcept {
        return MStringCRef(MSimpleSharedPointer<const std::wstring>());
    }
    // The one empty wide text the shared empty constants wrap.
    static const std::wstring &emptyText() noexcept {
        static const std::wstring empty;
        return empty;
    }

    const std::wstring &text() const noexcept { return payloadOr(emptyText()); }
    std::wstring_view view() const noexcept { return text(); }
    const wchar_t *c_str() const noexcept { return text().c_str(); }
    size_t length() const noexcept { return text().size(); }
    bool empty() const noexcept { return text().empty(); }

    // The text as UTF-8; characters that are not Unicode scalar values become U+FFFD.
    std::string toUtf8() const;
    // Reads UTF-8; malformed sequences become U+FFFD.
    static MStringCRef fromUtf8(std::string_view utf8);

    // Texts compare by content; the null text equals only another null text.
    friend bool operator==(const MStringCRef &a, const MStringCRef &b) noexcept {
        if (a.isNull() || b.isNull()) {
            return a.isNull() && b.isNull();
        }
        return a.sharesPayloadWith(b) || a.text() == b.text();
    }
    friend auto operator<=>(const MStringCRef &a, const MStringCRef &b) noexcept {
        return a.text() <=> b.text();
    }

private:
    constexpr explicit MStringCRef(MSimpleSharedPointer<const std::wstring> pointer) noexcept
        : MImmutableRef(std::move(pointer)) {}
    static constexpr MSimpleSharedPointer<const std::wstring>
    nonOwningPointer(const std::wstring &text) noexcept {
        return MSimpleSharedPointer<const std::wstring>::nonOwning(&text);
    }
};

} // namespace vorlund
