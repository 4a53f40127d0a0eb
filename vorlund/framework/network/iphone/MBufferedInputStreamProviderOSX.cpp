// Reading an operating-system file or a socket stream for the buffered input stream.
#include "vorlund/framework/network/iphone/MBufferedInputStreamProviderOSX.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace vorlund {

MBufferedInputStreamProviderOSX::MBufferedInputStreamProviderOSX(std::string path)
    : _path(std::move(path)) {}

MBufferedInputStreamProviderOSX::MBufferedInputStreamProviderOSX(Opener opener)
    : _opener(std::move(opener)) {}

MBufferedInputStreamProviderOSX::MBufferedInputStreamProviderOSX(
    std::shared_ptr<platform::SocketInputStream> stream)
    : _stream(std::move(stream)) {}

// A socket stream is closed only once it is past opening. A descriptor is closed only when open()
// got one, whether from open(2) or from the opener.
MBufferedInputStreamProviderOSX::~MBufferedInputStreamProviderOSX() {
    if (_stream && _stream->status() > platform::SocketStreamStatus::opening) {
        _stream->close();
    }
    if (_fileDescriptor >= 0) {
        ::close(_fileDescriptor);
    }
}

// For a socket provider the stream's own status and error number stand, and the file fields stay
// unused.
MBufferedInputStreamProviderOSX::Status MBufferedInputStreamProviderOSX::status() const noexcept {
    return _stream ? _stream->status() : _status;
}

int MBufferedInputStreamProviderOSX::errorNumber() const noexcept {
    return _stream ? _stream->errorNumber() : _errorNumber;
}

int32_t MBufferedInputStreamProviderOSX::read(uint8_t *buffer, int32_t maximumLength) {
    if (_stream) {
        return readStream(buffer, maximumLength);
    }
    if (_status == Status::notOpen) {
        open();
    }
    // Statuses after writing (at end, closed, error) give -1. This includes a missing file that
    // open() just marked as failed.
    if (_status > Status::writing) {
        return -1;
    }
    // The length is checked after the open, so even a zero-length first read opens the file and
    // can report a missing one.
    if (maximumLength <= 0) {
        return 0;
    }
    ssize_t delivered;
    // A read cut short by a signal is retried, not reported as an error.
    do {
        delivered = ::read(_fileDescriptor, buffer, static_cast<size_t>(maximumLength));
    } while (delivered < 0 && errno == EINTR);
    if (delivered < 0) {
        fail(errno);
        return -1;
    }
    // A 0 from read(2) is end of file. For a 10-byte file and reads of 8, the calls give 8, then
    // 2, then 0 (status at end), then -1.
    if (delivered == 0) {
        _status = Status::atEnd;
    }
    return static_cast<int32_t>(delivered);
}

// The socket stream is opened by the first read, and its own read decides how many bytes come
// back.
int32_t MBufferedInputStreamProviderOSX::readStream(uint8_t *buffer, int32_t maximumLength) {
    if (_stream->status() == platform::SocketStreamStatus::notOpen) {
        _stream->open();
    }
    if (_stream->status() > platform::SocketStreamStatus::writing) {
        return -1;
    }
    return _stream->read(buffer, maximumLength);
}

void MBufferedInputStreamProviderOSX::open() {
    _status = Status::opening;
    // When the opener returns -1, fail reads errno, so the opener must leave errno set. O_CLOEXEC
    // keeps the descriptor out of child processes.
    if (_opener) {
        _fileDescriptor = _opener();
    } else {
        do {
            _fileDescriptor = ::open(_path.c_str(), O_RDONLY | O_CLOEXEC);
        } while (_fileDescriptor < 0 && errno == EINTR);
    }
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
