// Hash functors of the framework's hash tables: 32-bit hashes of identifiers, texts and
// References. Reference.h adds the Reference hash.
#pragma once

#include "vorlund/MIdentifierCRef.h"

#include <cstdint>
#include <type_traits>

namespace vorlund {

template <class Key, class Enable = void> struct MHash;

// 64-bit identifiers and other integers: the low 32 bits.
template <class Key> struct MHash<Key, std::enable_if_t<std::is_integral_v<Key>>> {
    uint32_t operator()(Key key) const noexcept { return static_cast<uint32_t>(key); }
};

// Addresses of objects (listener registries keyed by object): the low 32 bits of the address,
// which are the varying ones.
template <class Pointee> struct MHash<Pointee *> {
    uint32_t operator()(Pointee *key) const noexcept {
        return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(key) >> 3);
    }
};

// h = h * 5 + b over the bytes, each taken as a signed 8-bit number, with 32-bit wrap-around.
inline uint32_t hashIdentifierBytes(std::string_view bytes) noexcept {
    uint32_t hash = 0;
    for (char byte : bytes) {
        hash =
            hash * 5 + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(byte)));
    }
    return hash;
}

template <> struct MHash<MIdentifierCRef> {
    uint32_t operator()(const MIdentifierCRef &key) const noexcept {
        return hashIdentifierBytes(key.view());
    }
};

} // namespace vorlund
