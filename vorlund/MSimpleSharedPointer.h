// The framework's shared pointer: the object and a separately allocated count changed by atomic
// add. A pointer without a count record does not own its object; the framework wraps its
// constants and borrowed objects (a listener registering itself) that way.
#pragma once

#include <atomic>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace vorlund {

struct MSimplePointerSharedData {
    std::atomic<int32_t> count{1};
};

template <class T> class MSimpleSharedPointer {
public:
    using element_type = T;

    MSimpleSharedPointer() noexcept = default;
    constexpr MSimpleSharedPointer(std::nullptr_t) noexcept {}

    // Takes ownership of a new object (count 1). A null object owns nothing.
    explicit MSimpleSharedPointer(T *object)
        : _px(object), _shared(object ? new MSimplePointerSharedData : nullptr) {}

    // A wrapper that does not own its object: copies count nothing, releases delete nothing.
    static constexpr MSimpleSharedPointer nonOwning(T *object) noexcept {
        MSimpleSharedPointer pointer;
        pointer._px = object;
        return pointer;
    }

    constexpr MSimpleSharedPointer(const MSimpleSharedPointer &other) noexcept
        : _px(other._px), _shared(other._shared) {
        retain();
    }
    constexpr MSimpleSharedPointer(MSimpleSharedPointer &&other) noexcept
        : _px(std::exchange(other._px, nullptr)), _shared(std::exchange(other._shared, nullptr)) {}

    // Shares the count of a pointer to a derived class.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U *, T *>>>
    MSimpleSharedPointer(const MSimpleSharedPointer<U> &other) noexcept
        : _px(other._px), _shared(other._shared) {
        retain();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U *, T *>>>
    MSimpleSharedPointer(MSimpleSharedPointer<U> &&other) noexcept
        : _px(std::exchange(other._px, nullptr)), _shared(std::exchange(other._shared, nullptr)) {}

    constexpr ~MSimpleSharedPointer() { release(); }

    // Assigning a pointer to the object already held changes nothing, whether or not either
    // side owns it.
    MSimpleSharedPointer &operator=(const MSimpleSharedPointer &other) noexcept {
        if (_px != other._px) {
            MSimpleSharedPointer copy(other);
            swap(copy);
        }
        return *this;
    }
    MSimpleSharedPointer &operator=(MSimpleSharedPointer &&other) noexcept {
        if (_px != other._px) {
            MSimpleSharedPointer moved(std::move(other));
            swap(moved);
        }
        return *this;
    }

    void reset() noexcept {
        MSimpleSharedPointer empty;
        swap(empty);
    }

    void swap(MSimpleSharedPointer &other) noexcept {
        std::swap(_px, other._px);
        std::swap(_shared, other._shared);
    }

    T *get() const noexcept { return _px; }
    T &operator*() const noexcept { return *_px; }
    T *operator->() const noexcept { return _px; }
    explicit operator bool() const noexcept { return _px != nullptr; }

    bool isOwning() const noexcept { return _shared != nullptr; }
    // The current count, 0 for a non-owning or empty pointer. For tests and diagnostics only:
    // other threads may change it at any moment.
    int32_t useCount() const noexcept {
        return _shared ? _shared->count.load(std::memory_order_relaxed) : 0;
    }

    // True when this pointer owns its object and no other pointer shares it: then no other
    // thread can reach the object either, and what they did with it before is seen.
    bool isSoleOwner() const noexcept {
        return _shared && _shared->count.load(std::memory_order_acquire) == 1;
    }

    // A pointer to the same object as another type, sharing this pointer's count; empty when
    // the dynamic cast fails.
    template <class U> MSimpleSharedPointer<U> dynamicCast() const noexcept {
        MSimpleSharedPointer<U> result;
        if (U *cast = dynamic_cast<U *>(_px)) {
            result._px = cast;
            result._shared = _shared;
            result.retain();
        }
        return result;
    }
    template <class U> MSimpleSharedPointer<U> staticCast() const noexcept {
        MSimpleSharedPointer<U> result;
        result._px = static_cast<U *>(_px);
        result._shared = _shared;
        result.retain();
        return result;
    }

    friend bool operator==(const MSimpleSharedPointer &a, const MSimpleSharedPointer &b) noexcept {
        return a._px == b._px;
    }
    friend bool operator==(const MSimpleSharedPointer &a, std::nullptr_t) noexcept {
        return a._px == nullptr;
    }

private:
    template <class U> friend class MSimpleSharedPointer;

    constexpr void retain() noexcept {
        if (_shared) {
            _shared->count.fetch_add(1, std::memory_order_relaxed);
        }
    }
    constexpr void release() noexcept {
        // The decrement that reaches zero must see every write made through other copies.
        if (_shared && _shared->count.fetch_sub(1, std::memory_order_acq_rel) == 1) {
            destroy();
        }
        _px = nullptr;
        _shared = nullptr;
    }
    // Not constexpr, so that it is instantiated where the object's type is complete, not where
    // a constant's release is.
    void destroy() noexcept {
        delete _px;
        delete _shared;
    }

    T *_px = nullptr;
    MSimplePointerSharedData *_shared = nullptr;
};

} // namespace vorlund
