// Reading an operating-system file for the buffered input stream.
#include "vorlund/framework/environment/iphone/MBufferedInputStreamProviderOSX.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace vorlund {

MBufferedInputStreamProviderOSX::MBufferedInputStreamProviderOSX(std::string path)
    : _path(std::move(path)) {}

MBufferedInputStreamProviderOSX::~MBufferedInputStreamProviderOSX() {
    if (_fileDescriptor >= 0) {
        ::close(_fileDescriptor);
    }
}

int32_t MBufferedInputStreamProviderOSX::read(uint8_t *buffer, int32_t maximumLength) {
    // A failed open sets the error status, so the status check below answers -1.
    if (_status == Status::notOpen) {
        open();
    }
    // Status values above writing are at end, closed and error; each makes this and every later
    // read return -1 without touching the descriptor.
    if (_status > Status::writing) {
        return -1;
    }
    if (maximumLength <= 0) {
        return 0;
    }
    ssize_t delivered;
    // A read interrupted by a signal before delivering bytes is retried rather than reported as a
    // failure.
    do {
        delivered = ::read(_fileDescriptor, buffer, static_cast<size_t>(maximumLength));
    } while (delivered < 0 && errno == EINTR);
    if (delivered < 0) {
        fail(errno);
        return -1;
    }
    // End of file still returns 0 this time; the next read returns -1 through the status check.
    if (delivered == 0) {
        _status = Status::atEnd;
    }
    return static_cast<int32_t>(delivered);
}

void MBufferedInputStreamProviderOSX::open() {
    _status = Status::opening;
    do {
        _fileDescriptor = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC);
    } while (_fileDescriptor < 0 && errno == EINTR);
    if (_fileDescriptor < 0) {
        fail(errno);
        return;
    }
    _status = Status::open;
}

void MBufferedInputStreamProviderOSX::fail(int errorNumber) {
    _status = Status::error;
    _errorNumber = errorNumber;
}

} // namespace vorlund
