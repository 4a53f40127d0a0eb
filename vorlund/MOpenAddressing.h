// The one open-addressing algorithm behind MSimpleHashtable and MSimpleHashSet: linear probing
// from the key's home slot, a probe count in the home slot that bounds every lookup, growth by
// doubling at two thirds full, and a full rebuild after every removal so that the probe counts
// stay exact without deleted markers.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <utility>

namespace vorlund::detail {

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
        }
    }
    MOpenAddressing(MOpenAddressing &&other) noexcept
        : _length(std::exchange(other._length, 0)), _capacity(std::exchange(other._capacity, 0)),
          _data(std::exchange(other._data, nullptr)), _hash(other._hash), _equals(other._equals) {}
    MOpenAddressing &operator=(MOpenAddressing other) noexcept {
        std::swap(_length, other._length);
        std::swap(_capacity, other._capacity);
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
    }

    // The home slot of a key and the probe count stored in any slot: for tests of the layout.
    uint32_t homeSlot(const Key &key) const { return _hash(key) & (_capacity - 1); }
    int32_t probeCountAt(uint32_t slot) const { return _data ? _data[slot].probeCount : 0; }
    const Entry *slotAt(uint32_t slot) const { return _data + slot; }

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
    static Entry *allocateSlots(uint32_t capacity) {
        void *memory = std::calloc(capacity, sizeof(Entry));
        if (!memory) {
            throw std::bad_alloc();
        }
        return static_cast<Entry *>(memory);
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
        for (uint32_t slot = 0; slot < oldCapacity; ++slot) {
            if (old[slot].probeCount > 0) {
                Entry &target = place(old[slot].key);
                constructPayload(target, std::move(old[slot]));
                destroyPayload(old[slot]);
            }
        }
        std::free(old);
    }

    void removeSlot(Entry *entry) {
        destroyPayload(*entry);
        entry->probeCount = 0;
        --_length;
        rebuild(_capacity);
    }

    uint32_t _length = 0;
    uint32_t _capacity = 0;
    Entry *_data = nullptr;

protected:
    Hash _hash;
    Equal _equals;
};

} // namespace vorlund::detail
