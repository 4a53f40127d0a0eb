// Scratch memory that the renderer reuses from frame to frame and reallocates only when the size
// it needs changes.
#pragma once

#include <cstdint>
#include <cstdlib>

namespace vorlund::opengl {

class DynamicBuffer {
public:
    DynamicBuffer() = default;
    DynamicBuffer(const DynamicBuffer &) = delete;
    DynamicBuffer &operator=(const DynamicBuffer &) = delete;
    virtual ~DynamicBuffer() { std::free(_buffer); }

    // Memory of exactly `size` bytes: the same memory as last time for the same size (its
    // contents kept), new memory for another size (contents not kept), none below 1 byte.
    void *getBuffer(int32_t size) {
        if (size == _size) {
            return _buffer;
        }
        std::free(_buffer);
        _buffer = nullptr;
        _size = 0;
        if (size < 1) {
            return nullptr;
        }
        _buffer = std::malloc(static_cast<size_t>(size));
        if (_buffer) {
            _size = size;
        }
        return _buffer;
    }
    int32_t size() const { return _size; }

private:
    void *_buffer = nullptr;
    int32_t _size = 0;
};

} // namespace vorlund::opengl
