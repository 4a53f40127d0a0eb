// Forwards bytes to a byte sink it owns.
#pragma once

#include "vorlund/MBufferedOutputStreamProvider.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace vorlund {

class MOutputStream {
public:
    // Takes ownership of the provider.
    explicit MOutputStream(MBufferedOutputStreamProvider *provider) : _provider(provider) {}
    virtual ~MOutputStream() = default;

    MOutputStream(const MOutputStream &) = delete;
    MOutputStream &operator=(const MOutputStream &) = delete;

    virtual void flush() { _provider->flush(); }

    // A length below 1 writes nothing.
    void write(const uint8_t *bytes, int32_t length) {
        if (length > 0) {
            _provider->write(bytes, length);
        }
    }
    void write(std::string_view bytes) {
        write(reinterpret_cast<const uint8_t *>(bytes.data()), static_cast<int32_t>(bytes.size()));
    }

    bool hasFailed() const { return _provider->hasFailed(); }

private:
    std::unique_ptr<MBufferedOutputStreamProvider> _provider;
};

} // namespace vorlund
