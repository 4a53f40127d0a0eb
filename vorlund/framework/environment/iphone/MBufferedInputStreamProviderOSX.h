// The byte source over an operating-system file: opened lazily by the first read, read with
// read(2), closed when the provider goes. Its status follows the platform stream statuses the
// buffered stream expects (not open, open, at end, closed, error).
#pragma once

#include "vorlund/MBufferedInputStreamProvider.h"

#include <cstdint>
#include <string>

namespace vorlund {

class MBufferedInputStreamProviderOSX : public MBufferedInputStreamProvider {
public:
    enum class Status : int32_t {
        notOpen = 0,
        opening = 1,
        open = 2,
        reading = 3,
        writing = 4,
        atEnd = 5,
        closed = 6,
        error = 7
    };

    // Nothing is opened yet: a missing file shows as an error at the first read.
    explicit MBufferedInputStreamProviderOSX(std::string path);
    ~MBufferedInputStreamProviderOSX() override;

    MBufferedInputStreamProviderOSX(const MBufferedInputStreamProviderOSX &) = delete;
    MBufferedInputStreamProviderOSX &operator=(const MBufferedInputStreamProviderOSX &) = delete;

    // Opens the file if it is not open yet; -1 once the file has ended, closed or failed.
    int32_t read(uint8_t *buffer, int32_t maximumLength) override;
    bool hasError() override { return _status == Status::error; }

    Status status() const noexcept { return _status; }
    // The error number of the failed open or read, 0 without an error.
    int errorNumber() const noexcept { return _errorNumber; }

private:
    void open();
    void fail(int errorNumber);

    std::string _path;
    int _fileDescriptor = -1;
    Status _status = Status::notOpen;
    int _errorNumber = 0;
};

} // namespace vorlund
