// Writing to an operating-system file descriptor or a socket stream for the output stream.
#include "vorlund/framework/network/iphone/MOutputStreamProviderOSX.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <utility>

namespace vorlund {

MOutputStreamProviderOSX::MOutputStreamProviderOSX(int fileDescriptor)
    : _fileDescriptor(fileDescriptor), _failed(fileDescriptor < 0) {}

MOutputStreamProviderOSX::MOutputStreamProviderOSX(
    std::shared_ptr<platform::SocketOutputStream> stream)
    : _stream(std::move(stream)), _fileDescriptor(-1), _failed(!_stream) {}

MOutputStreamProviderOSX::~MOutputStreamProviderOSX() {
    if (_fileDescriptor >= 0) {
        ::close(_fileDescriptor);
    }
}

bool MOutputStreamProviderOSX::hasFailed() {
    return _failed || (_stream && _stream->status() == platform::SocketStreamStatus::error);
}

int MOutputStreamProviderOSX::errorNumber() const noexcept {
    return _stream && _errorNumber == 0 ? _stream->errorNumber() : _errorNumber;
}

void MOutputStreamProviderOSX::write(const uint8_t *bytes, int32_t length) {
    if (_stream) {
        writeToStream(bytes, length);
        return;
    }
    int32_t written = 0;
    while (!_failed && written < length) {
        const size_t count = static_cast<size_t>(length - written);
        ssize_t accepted;
        if (_isSocket) {
            // A peer that went away must fail this write, not end the process with SIGPIPE.
            accepted = ::send(_fileDescriptor, bytes + written, count, MSG_NOSIGNAL);
            if (accepted < 0 && errno == ENOTSOCK) {
                _isSocket = false;
                continue;
            }
        } else {
            accepted = ::write(_fileDescriptor, bytes + written, count);
        }
        if (accepted < 0) {
            if (errno == EINTR || ((errno == EAGAIN || errno == EWOULDBLOCK) && waitForSpace())) {
                continue;
            }
            _failed = true;
            _errorNumber = errno;
            return;
        }
        if (accepted == 0) {
            // No progress and no error: the descriptor takes nothing more.
            _failed = true;
            return;
        }
        written += static_cast<int32_t>(accepted);
    }
}

void MOutputStreamProviderOSX::writeToStream(const uint8_t *bytes, int32_t length) {
    if (length < 1 || _failed) {
        return;
    }
    for (int32_t written = 0; written < length;) {
        while (!_stream->hasSpaceAvailable()) {
            // A stream that was never opened would wait for ever.
            const platform::SocketStreamStatus status = _stream->status();
            if (status == platform::SocketStreamStatus::notOpen ||
                status > platform::SocketStreamStatus::writing) {
                return;
            }
            _stream->waitOnce();
        }
        const int32_t accepted = _stream->write(bytes + written, length - written);
        if (accepted < 0) {
            // The stream reports a failed write with a negative count: it takes nothing more.
            _failed = true;
            return;
        }
        written += accepted;
    }
}

bool MOutputStreamProviderOSX::waitForSpace() {
    pollfd descriptor{_fileDescriptor, POLLOUT, 0};
    int ready;
    do {
        ready = ::poll(&descriptor, 1, -1);
    } while (ready < 0 && errno == EINTR);
    // A hang-up or error shows in the next write.
    return ready > 0;
}

} // namespace vorlund
