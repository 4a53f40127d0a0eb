// The shared identifiers of the element and attribute names a parser has met. Names repeat
// throughout a document, so handing out one shared identifier per distinct name saves an
// allocation for every use. The table is fixed in size, so odd documents cannot grow it.
#pragma once

#include "vorlund/MIdentifierCRef.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace vorlund {

class XMLNameTable {
public:
    // FNV-1a, fed one byte at a time while a name is read.
    static constexpr uint32_t emptyHash = 2166136261u;
    static uint32_t hashStep(uint32_t hash, uint8_t byte) { return (hash ^ byte) * 16777619u; }

    // The shared identifier of a name whose hash was computed with hashStep.
    MIdentifierCRef identifier(std::string_view name, uint32_t hash) {
        if (name.size() > longestSharedName) {
            return MIdentifierCRef(name);
        }
        for (uint32_t probe = 0; probe < slotCount; ++probe) {
            Slot &slot = _slots[(hash + probe) & (slotCount - 1)];
            if (!slot.used) {
                if (_used == mostNames) {
                    break;
                }
                slot = Slot{true, hash, MIdentifierCRef(name)};
                ++_used;
                return slot.name;
            }
            if (slot.hash == hash && slot.name.view() == name) {
                return slot.name;
            }
        }
        return MIdentifierCRef(name);
    }

private:
    static constexpr uint32_t slotCount = 1024;
    static constexpr uint32_t mostNames = slotCount / 2; // keeps probe sequences short
    static constexpr size_t longestSharedName = 64;

    struct Slot {
        bool used = false;
        uint32_t hash = 0;
        MIdentifierCRef name;
    };
    std::array<Slot, slotCount> _slots;
    uint32_t _used = 0;
};

} // namespace vorlund
