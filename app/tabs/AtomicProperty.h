// A property that other threads may read and write whole: every access copies the value under
// a lock of its own, so a reader never sees half of a write. Main-thread state that only the
// main thread touches needs none of this.
#pragma once

#include <mutex>
#include <utility>

template <class T> class AtomicProperty {
public:
    AtomicProperty() = default;
    explicit AtomicProperty(T value) : _value(std::move(value)) {}
    AtomicProperty(const AtomicProperty &) = delete;
    AtomicProperty &operator=(const AtomicProperty &) = delete;

    T get() const {
        std::lock_guard lock(_mutex);
        return _value;
    }
    // The old value goes after the lock is released, so that its teardown may use the property.
    void set(T value) {
        {
            std::lock_guard lock(_mutex);
            std::swap(_value, value);
        }
    }

private:
    mutable std::mutex _mutex;
    T _value{};
};
