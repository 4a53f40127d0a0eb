// Shared immutable narrow text: Identifier values, class names and attribute names.
#pragma once

#include "vorlund/MImmutableRef.h"

#include <string>
#include <string_view>

namespace vorlund {

class MIdentifierCRef : public MImmutableRef<std::string> {
public:
    // The shared empty text.
    MIdentifierCRef() noexcept : MImmutableRef(nonOwningPointer(emptyText())) {}
    MIdentifierCRef(const char *text) : MImmutableRef(std::string(text)) {}
    MIdentifierCRef(const std::string &text) : MImmutableRef(std::string(text)) {}
    MIdentifierCRef(std::string &&text) : MImmutableRef(std::move(text)) {}
    MIdentifierCRef(std::string_view text) : MImmutableRef(std::string(text)) {}

    // A value over text that outlives every copy (constants); copying it counts nothing. Over
    // text of static storage it is a compile-time constant, ready before any code runs.
    static constexpr MIdentifierCRef nonOwning(const std::string &text) noexcept {
        return MIdentifierCRef(nonOwningPointer(text));
    }
    // The one empty narrow text the shared empty constants wrap.
    static const std::string &emptyText() noexcept {
        static const std::string empty;
        return empty;
    }

    const std::string &text() const noexcept { return payloadOr(emptyText()); }
    std::string_view view() const noexcept { return text(); }
    const char *c_str() const noexcept { return text().c_str(); }
    size_t length() const noexcept { return text().size(); }
    bool empty() const noexcept { return text().empty(); }

    // Same length and the same bytes.
    friend bool operator==(const MIdentifierCRef &a, const MIdentifierCRef &b) noexcept {
        return a.sharesPayloadWith(b) || a.text() == b.text();
    }
    friend bool operator==(const MIdentifierCRef &a, std::string_view b) noexcept {
        return a.view() == b;
    }
    // Bytewise as unsigned bytes, the shorter first when one is the start of the other.
    friend auto operator<=>(const MIdentifierCRef &a, const MIdentifierCRef &b) noexcept {
        return a.view() <=> b.view();
    }

private:
    constexpr explicit MIdentifierCRef(MSimpleSharedPointer<const std::string> pointer) noexcept
        : MImmutableRef(std::move(pointer)) {}
    static constexpr MSimpleSharedPointer<const std::string>
    nonOwningPointer(const std::string &text) noexcept {
        return MSimpleSharedPointer<const std::string>::nonOwning(&text);
    }
};

} // namespace vorlund
