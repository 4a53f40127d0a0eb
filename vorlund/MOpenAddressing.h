// The one open-addressing algorithm behind MSimpleHashtable and MSimpleHashSet: linear probing
// from the key's home slot, a probe count in the home slot that bounds every lookup, growth by
// doubling at two thirds full, and after every removal the slot array a full rebuild in slot
// order would give, so that the probe counts stay exact without deleted markers.
//
// Why a removal need not rebuild everything: the set of used slots after placing keys by linear
// probing does not depend on the order they are placed in, and a key always lands in the run
// (maximal block of used slots) that holds its home slot. So a rebuild places the keys of each run
// independently of every other run. A run that does not wrap past the last slot comes out as it
// is: each of its keys sits after its home slot with only used slots in between, so placing them
// again in slot order puts each key back where it was. Only the run that held the removed key and
// the run that wraps past the last slot (whose keys a rebuild meets from slot 0, out of their
// probing order) can change; a removal re-places just those, in the order the rebuild would, and
// falls back to the full rebuild when the wrapping run is longer than its scratch space. In a run
// that does not wrap, only keys within the longest probe distance of the slot freed can move
// into it, so the removal looks no further than that: keys of consecutive home slots (ids given
// in sequence, whose hash is their low bits) make one run as long as the table, and a removal
// that walked it would make removing every key take time in the square of their number.
#pragma once

#include "vorlund/MSystemAllocation.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <utility>

namespace vorlund::detail {

// Defined by the layout tests only: reaches the full-rebuild removal they compare against.
struct MOpenAddressingTestAccess;

// Entry: a struct with int32 probeCount, a member key, and whatever else the table stores.
// Slots live in zero-filled memory from the system allocator; key and value are constructed
// only in used slots (probe count at least 1).
template <class Entry, class Key, class Hash, class Equal> class MOpenAddressing {
public:
    MOpenAddressing() = default;
    MOpenAddressing(const MOpenAddressing &other) : _hash(other._hash), _equals(other._equals) {
        if (other._data) {
            _data = allocateSlots(other._capacity);
            _capacity = other._capacity;
            for (uint32_t slot = 0; slot < _capacity; ++slot) {
                if (other._data[slot].probeCount > 0) {
                    constructPayload(_data[slot], other._data[slot]);
                }
                _data[slot].probeCount = other._data[slot].probeCount;
            }
            _length = other._length;
            _longestProbe = other._longestProbe;
        }
    }
    MOpenAddressing(MOpenAddressing &&other) noexcept
        : _length(std::exchange(other._length, 0)), _capacity(std::exchange(other._capacity, 0)),
          _longestProbe(std::exchange(other._longestProbe, 0)),
          _data(std::exchange(other._data, nullptr)), _hash(other._hash), _equals(other._equals) {}
    MOpenAddressing &operator=(MOpenAddressing other) noexcept {
        std::swap(_length, other._length);
        std::swap(_capacity, other._capacity);
        std::swap(_longestProbe, other._longestProbe);
        std::swap(_data, other._data);
        return *this;
    }
    ~MOpenAddressing() {
        destroyEntries(_data, _capacity);
        std::free(_data);
    }

    class iterator {
    public:
        iterator(Entry *slot, Entry *end) : _slot(slot), _end(end) { skipFree(); }
        Entry &operator*() const { return *_slot; }
        Entry *operator->() const { return _slot; }
        iterator &operator++() {
            ++_slot;
            skipFree();
            return *this;
        }
        bool operator==(const iterator &other) const { return _slot == other._slot; }

    private:
        friend class MOpenAddressing;
        void skipFree() {
            while (_slot != _end && _slot->probeCount == 0) {
                ++_slot;
            }
        }
        Entry *_slot;
        Entry *_end;
    };

    iterator begin() const { return iterator(_data, _data + _capacity); }
    iterator end() const { return iterator(_data + _capacity, _data + _capacity); }

    uint32_t size() const noexcept { return _length; }
    bool empty() const noexcept { return _length == 0; }
    uint32_t capacity() const noexcept { return _capacity; }

    // The entry holding an equal key, or end().
    iterator find(const Key &key) const {
        Entry *entry = lookup(key);
        return entry ? iterator(entry, _data + _capacity) : end();
    }
    bool contains(const Key &key) const { return lookup(key) != nullptr; }

    // Removes the entry at a position from find() or iteration; every iterator is invalid after.
    void erase(iterator position) { removeSlot(position._slot); }

    // Removes the entry of a key; reports whether it was there.
    bool remove(const Key &key) {
        Entry *entry = lookup(key);
        if (!entry) {
            return false;
        }
        removeSlot(entry);
        return true;
    }

    // Removes every entry; the slots stay allocated.
    void clear() {
        destroyEntries(_data, _capacity);
        for (uint32_t slot = 0; slot < _capacity; ++slot) {
            _data[slot].probeCount = 0;
        }
        _length = 0;
        _longestProbe = 0;
    }

    // The home slot of a key and the probe count stored in any slot: for tests of the layout.
    uint32_t homeSlot(const Key &key) const { return _hash(key) & (_capacity - 1); }
    int32_t probeCountAt(uint32_t slot) const { return _data ? _data[slot].probeCount : 0; }
    const Entry *slotAt(uint32_t slot) const { return _data + slot; }

    // A wrapping run holding more keys than this is re-placed by a full rebuild: it bounds the
    // scratch space (on the stack) a removal needs.
    static constexpr uint32_t maximumRePlacedKeys = 64;

protected:
    Entry *lookup(const Key &key) const {
        if (!_data) {
            return nullptr;
        }
        const uint32_t mask = _capacity - 1;
        const uint32_t home = _hash(key) & mask;
        const int32_t probes = _data[home].probeCount;
        for (int32_t step = 0; step < probes; ++step) {
            Entry &entry = _data[(home + static_cast<uint32_t>(step)) & mask];
            if (entry.probeCount > 0 && _equals(entry.key, key)) {
                return &entry;
            }
        }
        return nullptr;
    }

    // Inserts a new key (known to be absent); the caller constructs the rest of the entry.
    Entry *insertAbsent(const Key &key) {
        if (!_data) {
            _data = allocateSlots(4);
            _capacity = 4;
        } else if (_length * 3 >= _capacity * 2) {
            rebuild(_capacity * 2);
        }
        Entry &slot = place(key);
        new (&slot.key) Key(key);
        return &slot;
    }

private:
    friend struct MOpenAddressingTestAccess;

    static Entry *allocateSlots(uint32_t capacity) {
        return static_cast<Entry *>(systemAllocate(capacity, sizeof(Entry), true));
    }

    // Only the key and the value of a slot have a lifetime; the probe count is plain memory
    // that outlives them, so it can be read after the payload is gone.
    template <class Source> static void constructPayload(Entry &target, Source &&source) {
        new (&target.key) decltype(target.key)(std::forward<Source>(source).key);
        if constexpr (requires { target.value; }) {
            new (&target.value) decltype(target.value)(std::forward<Source>(source).value);
        }
    }
    static void destroyPayload(Entry &entry) {
        std::destroy_at(&entry.key);
        if constexpr (requires { entry.value; }) {
            std::destroy_at(&entry.value);
        }
    }

    static void destroyEntries(Entry *data, uint32_t capacity) {
        for (uint32_t slot = 0; data && slot < capacity; ++slot) {
            if (data[slot].probeCount > 0) {
                destroyPayload(data[slot]);
            }
        }
    }

    // Walks from the key's home slot to the first free slot (the home slot is distance 1),
    // marks it used and raises the home slot's probe count to the distance.
    Entry &place(const Key &key) {
        const uint32_t mask = _capacity - 1;
        const uint32_t home = _hash(key) & mask;
        int32_t distance = 1;
        uint32_t slot = home;
        while (_data[slot].probeCount != 0) {
            slot = (slot + 1) & mask;
            ++distance;
        }
        _data[slot].probeCount = 1;
        if (_data[home].probeCount < distance) {
            _data[home].probeCount = distance;
        }
        if (_longestProbe < distance) {
            _longestProbe = distance;
        }
        ++_length;
        return _data[slot];
    }

    // Moves every used entry, in slot order, into a fresh zeroed array.
    void rebuild(uint32_t capacity) {
        Entry *old = _data;
        const uint32_t oldCapacity = _capacity;
        _data = allocateSlots(capacity);
        _capacity = capacity;
        _length = 0;
        _longestProbe = 0;
        for (uint32_t slot = 0; slot < oldCapacity; ++slot) {
            if (old[slot].probeCount > 0) {
                Entry &target = place(old[slot].key);
                constructPayload(target, std::move(old[slot]));
                destroyPayload(old[slot]);
            }
        }
        std::free(old);
    }

    // A removal through a full rebuild: the reference the run-wise removal is tested against.
    void removeSlotByRebuild(Entry *entry) {
        destroyPayload(*entry);
        entry->probeCount = 0;
        --_length;
        rebuild(_capacity);
    }

    // Slot range [first, last] of a run of used slots; the range wraps when first > last.
    struct Run {
        uint32_t first;
        uint32_t last;
        uint32_t length(uint32_t mask) const { return ((last - first) & mask) + 1; }
        bool wraps() const { return first > last; }
    };

    // Visits the used slots of a wrapping run, but the removed one, in the order a rebuild
    // meets them: from slot 0 on first.
    template <class Visit> void visitInRebuildOrder(Run run, uint32_t removed, Visit visit) {
        for (uint32_t slot = 0; slot <= run.last; ++slot) {
            if (slot != removed) {
                visit(slot);
            }
        }
        for (uint32_t slot = run.first; slot < _capacity; ++slot) {
            if (slot != removed) {
                visit(slot);
            }
        }
    }

    // Re-places the keys of a wrapping run (less the removed slot; none when it is _capacity) as
    // a rebuild would. Placing is simulated first on a bit mask of the run's slots, so that a
    // wrapping run already in rebuild order, as after any earlier removal, is left as it is.
    void rePlaceWrappingRun(Run run, uint32_t removed) {
        const uint32_t mask = _capacity - 1;
        const uint32_t length = run.length(mask);
        assert(run.wraps() && length <= maximumRePlacedKeys);
        uint8_t homes[maximumRePlacedKeys];
        uint8_t places[maximumRePlacedKeys];
        uint64_t used = 0;
        uint32_t keys = 0;
        bool moves = false;
        visitInRebuildOrder(run, removed, [&](uint32_t slot) {
            const uint32_t home = ((_hash(_data[slot].key) & mask) - run.first) & mask;
            const auto spot = static_cast<uint32_t>(std::countr_zero(~used & (~0ull << home)));
            used |= 1ull << spot;
            homes[keys] = static_cast<uint8_t>(home);
            places[keys++] = static_cast<uint8_t>(spot);
            moves = moves || spot != ((slot - run.first) & mask);
        });
        if (moves) {
            // Every moving key leaves its slot before any arrives, so a key only lands in a slot
            // that is free or left by another moving key.
            alignas(Entry) unsigned char storage[maximumRePlacedKeys * sizeof(Entry)];
            Entry *scratch = reinterpret_cast<Entry *>(storage);
            uint8_t movers[maximumRePlacedKeys];
            uint32_t moving = 0;
            uint32_t index = 0;
            visitInRebuildOrder(run, removed, [&](uint32_t slot) {
                if (places[index] != ((slot - run.first) & mask)) {
                    constructPayload(scratch[moving], std::move(_data[slot]));
                    destroyPayload(_data[slot]);
                    movers[moving++] = static_cast<uint8_t>(index);
                }
                ++index;
            });
            for (uint32_t mover = 0; mover < moving; ++mover) {
                constructPayload(_data[(run.first + places[movers[mover]]) & mask],
                                 std::move(scratch[mover]));
                destroyPayload(scratch[mover]);
            }
        } else if (removed == _capacity) {
            return;
        }
        for (uint32_t offset = 0; offset < length; ++offset) {
            _data[(run.first + offset) & mask].probeCount = (used >> offset) & 1;
        }
        for (uint32_t index = 0; index < keys; ++index) {
            const auto distance = static_cast<int32_t>(places[index] - homes[index] + 1);
            Entry &home = _data[(run.first + homes[index]) & mask];
            if (home.probeCount < distance) {
                home.probeCount = distance;
            }
            if (_longestProbe < distance) {
                _longestProbe = distance;
            }
        }
    }

    // In a run that does not wrap, a rebuild leaves the keys before the removed slot where they
    // are, and each later key, in slot order, either stays or moves into the one free slot when
    // its home slot is not after that slot. Such a key lies within the longest probe distance of
    // the free slot, so the walk ends there. Then the probe counts that can change are counted
    // again: the freed slot's, and those of the home slots of the removed and the moved keys.
    void closeGap(uint32_t removed, uint32_t removedHome) {
        const uint32_t mask = _capacity - 1;
        // The home slots to count again; past the array's room, every slot from the lowest of
        // them to the freed one.
        uint32_t homes[maximumRePlacedKeys];
        uint32_t homeCount = 0;
        uint32_t lowestHome = removedHome;
        bool countAll = false;
        auto recountLater = [&](uint32_t home) {
            lowestHome = std::min(lowestHome, home);
            for (uint32_t known = 0; known < homeCount; ++known) {
                if (homes[known] == home) {
                    return;
                }
            }
            if (homeCount < maximumRePlacedKeys) {
                homes[homeCount++] = home;
            } else {
                countAll = true;
            }
        };
        recountLater(removedHome);
        uint32_t gap = removed;
        for (uint32_t slot = removed + 1; slot <= mask && _data[slot].probeCount != 0 &&
                                          slot - gap < static_cast<uint32_t>(_longestProbe);
             ++slot) {
            const uint32_t home = _hash(_data[slot].key) & mask;
            if (home <= gap) {
                constructPayload(_data[gap], std::move(_data[slot]));
                destroyPayload(_data[slot]);
                recountLater(home);
                gap = slot;
            }
        }
        _data[gap].probeCount = 0;
        if (countAll) {
            for (uint32_t home = lowestHome; home < gap; ++home) {
                recountProbe(home);
            }
        } else {
            for (uint32_t index = 0; index < homeCount; ++index) {
                recountProbe(homes[index]);
            }
        }
    }

    // Sets the probe count of a used slot to what a rebuild gives it: 1, or the distance of the
    // farthest key whose home it is. Those keys lie within the longest probe distance, in used
    // slots.
    void recountProbe(uint32_t home) {
        if (_data[home].probeCount == 0) {
            return;
        }
        const uint32_t mask = _capacity - 1;
        int32_t farthest = 1;
        for (int32_t distance = 2; distance <= _longestProbe; ++distance) {
            const uint32_t slot = (home + static_cast<uint32_t>(distance - 1)) & mask;
            if (_data[slot].probeCount == 0) {
                break;
            }
            if ((_hash(_data[slot].key) & mask) == home) {
                farthest = distance;
            }
        }
        _data[home].probeCount = farthest;
    }

    // The run that wraps past the last slot, when there is one; `tooLong` (and none) when it
    // holds more than maximumRePlacedKeys slots, found by a walk no longer than that. Growth
    // keeps a free slot, so the walk ends.
    std::optional<Run> wrappingRun(bool &tooLong) const {
        const uint32_t mask = _capacity - 1;
        tooLong = false;
        if (_data[mask].probeCount == 0 || _data[0].probeCount == 0) {
            return std::nullopt;
        }
        Run run{0, 0};
        uint32_t length = 1;
        while (_data[(run.first - 1) & mask].probeCount != 0) {
            run.first = (run.first - 1) & mask;
            if (++length > maximumRePlacedKeys) {
                tooLong = true;
                return std::nullopt;
            }
        }
        while (_data[(run.last + 1) & mask].probeCount != 0) {
            run.last = (run.last + 1) & mask;
            if (++length > maximumRePlacedKeys) {
                tooLong = true;
                return std::nullopt;
            }
        }
        return run;
    }

    void removeSlot(Entry *entry) {
        const uint32_t mask = _capacity - 1;
        const uint32_t removed = static_cast<uint32_t>(entry - _data);
        bool tooLong = false;
        const std::optional<Run> wrapping = wrappingRun(tooLong);
        if (tooLong) {
            removeSlotByRebuild(entry);
            return;
        }
        const bool inWrapping =
            wrapping && (removed >= wrapping->first || removed <= wrapping->last);
        const uint32_t removedHome = _hash(entry->key) & mask;
        destroyPayload(*entry);
        --_length;
        if (inWrapping) {
            rePlaceWrappingRun(*wrapping, removed);
            return;
        }
        closeGap(removed, removedHome);
        if (wrapping) {
            rePlaceWrappingRun(*wrapping, _capacity);
        }
    }

    uint32_t _length = 0;
    uint32_t _capacity = 0;
    // At least the distance of every key from its home slot (counted from 1): raised as keys are
    // placed, found again by a rebuild.
    int32_t _longestProbe = 0;
    Entry *_data = nullptr;

protected:
    Hash _hash;
    Equal _equals;
};

} // namespace vorlund::detail
