// The framework's growable array: system allocator, elements built in place, capacity doubling
// from 4 and never shrinking.
#pragma once

#include "vorlund/MSystemAllocation.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <utility>

namespace vorlund {

// Elements live constructed in _data[0, _length); slots from _length up to _capacity are raw
// memory from systemAllocate and are released with std::free, so the array itself never goes
// through operator new or delete.
template <class T> class MSimpleVector {
public:
    using value_type = T;
    using iterator = T *;
    using const_iterator = const T *;

    MSimpleVector() noexcept = default;

    // Copies a range into a new array of capacity max(length, 4).
    MSimpleVector(const T *first, const T *last) {
        const auto length = static_cast<uint32_t>(last - first);
        // Capacity is at least 4, even for an empty range: a 2-element range gets capacity 4, a
        // 10-element range exactly 10.
        reserveExactly(length < 4 ? 4 : length);
        for (const T *element = first; element != last; ++element) {
            new (_data + _length) T(*element);
            ++_length;
        }
    }
    MSimpleVector(std::initializer_list<T> elements)
        : MSimpleVector(elements.begin(), elements.end()) {}

    // A vector of length value-initialised elements (zero for numbers), of capacity
    // max(length, 4): room that a producer writes into in place, with no copy afterwards.
    static MSimpleVector withLength(uint32_t length) {
        MSimpleVector made;
        made.reserveExactly(length < 4 ? 4 : length);
        // Value-initialised elements of a trivial type are zeros: one fill, not a loop that
        // instrumented builds check byte by byte (a picture's pixels are millions of them).
        if constexpr (std::is_trivially_default_constructible_v<T>) {
            std::memset(static_cast<void *>(made._data), 0, sizeof(T) * length);
            // With _length already at length, the loop below runs no times for trivial types.
            made._length = length;
        }
        for (; made._length < length; ++made._length) {
            new (made._data + made._length) T();
        }
        return made;
    }

    // The copy takes the source's capacity, not its length, so it grows at the same point as its
    // source; an empty source gives a copy with no storage at all.
    MSimpleVector(const MSimpleVector &other) {
        if (other._length > 0) {
            reserveExactly(other._capacity);
            for (const T &element : other) {
                new (_data + _length) T(element);
                ++_length;
            }
        }
    }
    // The source is left with no storage, like a default vector, and may be reused or destroyed.
    MSimpleVector(MSimpleVector &&other) noexcept
        : _length(std::exchange(other._length, 0)), _capacity(std::exchange(other._capacity, 0)),
          _data(std::exchange(other._data, nullptr)) {}

    // Copy and swap: if copying throws, this vector is unchanged; the old contents die with the
    // temporary.
    MSimpleVector &operator=(const MSimpleVector &other) {
        if (this != &other) {
            MSimpleVector copy(other);
            swap(copy);
        }
        return *this;
    }
    // Moving through a temporary lets the old elements be destroyed and freed when the temporary
    // goes.
    MSimpleVector &operator=(MSimpleVector &&other) noexcept {
        if (this != &other) {
            MSimpleVector moved(std::move(other));
            swap(moved);
        }
        return *this;
    }

    ~MSimpleVector() {
        // Element destructors run before the block is freed; an empty vector that never allocated
        // frees a null pointer, which does nothing.
        clear();
        std::free(_data);
    }

    void swap(MSimpleVector &other) noexcept {
        std::swap(_length, other._length);
        std::swap(_capacity, other._capacity);
        std::swap(_data, other._data);
    }

    void append(const T &element) {
        if (_length == _capacity) {
            // Copy first: the element may live in the array that growth frees.
            T copy(element);
            grow();
            new (_data + _length) T(std::move(copy));
        } else {
            new (_data + _length) T(element);
        }
        ++_length;
    }
    void append(T &&element) {
        if (_length == _capacity) {
            // Moved into a local before growth for the same reason as the copy above: the element
            // may belong to this very array.
            T moved(std::move(element));
            grow();
            new (_data + _length) T(std::move(moved));
        } else {
            new (_data + _length) T(std::move(element));
        }
        ++_length;
    }
    void push_back(const T &element) { append(element); }

    // Inserts before index (0 to length); later elements move up by one.
    void insert(uint32_t index, const T &element) {
        // Copied before any growth, since element may refer into this array, as when inserting
        // v[0] at index 2.
        T copy(element);
        if (_length == _capacity) {
            grow();
        }
        // An index at or past the end appends.
        if (index >= _length) {
            new (_data + _length) T(std::move(copy));
        } else {
            // The last slot is raw memory, so it gets a constructed move; the rest shift by move
            // assignment from the top down, so no element is overwritten before it has moved.
            // Length 3, insert at 1: slot 3 from 2, slot 2 from 1, slot 1 takes the copy.
            new (_data + _length) T(std::move(_data[_length - 1]));
            for (uint32_t i = _length - 1; i > index; --i) {
                _data[i] = std::move(_data[i - 1]);
            }
            _data[index] = std::move(copy);
        }
        ++_length;
    }

    // Removes the elements from first up to (not including) last; the capacity stays.
    void erase(uint32_t first, uint32_t last) {
        // An empty span or one starting past the end does nothing; an end past the length is
        // clamped to it.
        if (first >= last || first >= _length) {
            return;
        }
        if (last > _length) {
            last = _length;
        }
        const uint32_t removed = last - first;
        // Survivors move down by removed, then the moved-from tail is destroyed. Length 5,
        // erase(1, 3): removed 2, slots 1 and 2 take 3 and 4, slots 3 and 4 are destroyed, length
        // 3.
        for (uint32_t i = first; i + removed < _length; ++i) {
            _data[i] = std::move(_data[i + removed]);
        }
        for (uint32_t i = _length - removed; i < _length; ++i) {
            _data[i].~T();
        }
        _length -= removed;
    }
    void erase(uint32_t index) { erase(index, index + 1); }

    void clear() noexcept {
        for (uint32_t i = 0; i < _length; ++i) {
            _data[i].~T();
        }
        _length = 0;
    }

    uint32_t size() const noexcept { return _length; }
    uint32_t length() const noexcept { return _length; }
    uint32_t capacity() const noexcept { return _capacity; }
    bool empty() const noexcept { return _length == 0; }

    // No bounds check.
    T &operator[](uint32_t index) noexcept { return _data[index]; }
    const T &operator[](uint32_t index) const noexcept { return _data[index]; }
    T *data() noexcept { return _data; }
    const T *data() const noexcept { return _data; }

    iterator begin() noexcept { return _data; }
    iterator end() noexcept { return _data + _length; }
    const_iterator begin() const noexcept { return _data; }
    const_iterator end() const noexcept { return _data + _length; }

    friend bool operator==(const MSimpleVector &a, const MSimpleVector &b) {
        if (a._length != b._length) {
            return false;
        }
        for (uint32_t i = 0; i < a._length; ++i) {
            if (!(a._data[i] == b._data[i])) {
                return false;
            }
        }
        return true;
    }

private:
    // Every caller is a constructor working on a vector without storage: the pointer is replaced
    // without freeing, and no element is constructed.
    void reserveExactly(uint32_t capacity) {
        _data = static_cast<T *>(systemAllocate(capacity, sizeof(T)));
        _capacity = capacity;
    }

    void grow() {
        // Capacity goes 0, 4, 8, 16 and so on; each element is move-constructed into the new block
        // and its old copy destroyed before the old block is freed.
        const uint32_t capacity = _capacity == 0 ? 4 : _capacity * 2;
        T *data = static_cast<T *>(systemAllocate(capacity, sizeof(T)));
        for (uint32_t i = 0; i < _length; ++i) {
            new (data + i) T(std::move(_data[i]));
            _data[i].~T();
        }
        std::free(_data);
        _data = data;
        _capacity = capacity;
    }

    uint32_t _length = 0;
    uint32_t _capacity = 0;
    T *_data = nullptr;
};

} // namespace vorlund
