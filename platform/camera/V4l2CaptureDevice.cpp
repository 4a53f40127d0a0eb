// Frame-size enumeration, format set-up and the memory-mapped streaming loop over libv4l2.
#include "platform/camera/V4l2CaptureDevice.h"

#include "platform/device/HardwareFacts.h"
#include "platform/foundation/ThreadStart.h"
#include "platform/log/SystemLog.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace platform::camera {
namespace {

// Four buffers are asked for. The driver may grant another count, and start works with whatever it
// returns as long as it is at least two.
constexpr unsigned bufferCount = 4;

// An ioctl through libv4l2, tried again when a signal interrupted it.
int control(int descriptor, unsigned long request, void *argument) {
    int result;
    // errno is read only after the call returned -1, so a leftover errno from an earlier call
    // cannot cause a retry.
    do {
        result = v4l2_ioctl(descriptor, request, argument);
    } while (result == -1 && errno == EINTR);
    return result;
}

// Reads errno at once, so it must be called right after the call that failed, before anything that
// could overwrite errno. The message is the text, a colon, then the C library's description.
Failure failure(const std::string &what) {
    return Failure{what + ": " + std::strerror(errno)};
}

// A descriptor of libv4l2's, closed through it.
class V4l2Descriptor {
public:
    // Takes ownership of what v4l2_open returned. A negative value from a failed open is kept so
    // the caller can test get(), and it is never closed.
    explicit V4l2Descriptor(int descriptor) : _descriptor(descriptor) {}
    // No copies, so no descriptor is closed twice.
    V4l2Descriptor(const V4l2Descriptor &) = delete;
    V4l2Descriptor &operator=(const V4l2Descriptor &) = delete;
    ~V4l2Descriptor() {
        if (_descriptor >= 0) {
            v4l2_close(_descriptor);
        }
    }
    int get() const { return _descriptor; }

private:
    int _descriptor;
};

// Owns a second descriptor of the device, its mapped buffers, an eventfd for waking the reader
// thread, and that thread. Destruction stops the thread before the buffers it reads are unmapped.
class V4l2Stream : public FrameStream {
public:
    struct Buffer {
        // MAP_FAILED marks a buffer not yet mapped, so the destructor unmaps only the buffers
        // mapped before a failure.
        void *start = MAP_FAILED;
        std::size_t length = 0;
    };

    // A failure of eventfd is not reported here but by start, which checks _wake before touching
    // the device. The eventfd is non-blocking, so the destructor's write never waits.
    V4l2Stream(std::unique_ptr<V4l2Descriptor> descriptor, v4l2_pix_format format)
        : _descriptor(std::move(descriptor)), _format(format),
          _wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

    // The order matters. The thread is woken and joined first, because it dequeues and reads the
    // mapped buffers. Only then is streaming turned off and the buffers unmapped, and the eventfd,
    // which the thread polls, is closed last.
    ~V4l2Stream() override {
        if (_thread.joinable()) {
            // Writing 1 makes the eventfd readable, which run's poll sees in its second entry, and
            // run returns.
            const std::uint64_t one = 1;
            [[maybe_unused]] const ssize_t written = ::write(_wake, &one, sizeof one);
            _thread.join();
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        // _streaming is set only after STREAMON succeeded, so a stream whose start failed earlier
        // is not turned off.
        if (_streaming && control(_descriptor->get(), VIDIOC_STREAMOFF, &type) != 0) {
            systemLog(LogLevel::warning, "camera stream did not stop: %s", std::strerror(errno));
        }
        for (const Buffer &buffer : _buffers) {
            if (buffer.start != MAP_FAILED) {
                v4l2_munmap(buffer.start, buffer.length);
            }
        }
        if (_wake >= 0) {
            ::close(_wake);
        }
    }

    // Maps the buffers, queues them and turns the stream on; then frames go to the sink.
    Outcome<void> start(CaptureDevice::FrameSink sink) {
        if (_wake < 0) {
            return failure("no wake-up descriptor");
        }
        const int descriptor = _descriptor->get();
        // REQBUFS may change count to what the driver can give, and the granted count is read back
        // below.
        v4l2_requestbuffers request{};
        request.count = bufferCount;
        request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        request.memory = V4L2_MEMORY_MMAP;
        if (control(descriptor, VIDIOC_REQBUFS, &request) != 0) {
            return failure("no streaming buffers");
        }
        if (request.count < 2) {
            return Failure{"the device grants too few buffers"};
        }
        // The vector is sized before any mapping, so a failure partway leaves the remaining
        // entries as MAP_FAILED for the destructor.
        _buffers.resize(request.count);
        for (unsigned index = 0; index < request.count; ++index) {
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            buffer.index = index;
            if (control(descriptor, VIDIOC_QUERYBUF, &buffer) != 0) {
                return failure("cannot query a buffer");
            }
            _buffers[index].length = buffer.length;
            // The offset that QUERYBUF put in m.offset tells mmap which of the driver's buffers to
            // map.
            _buffers[index].start = v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE,
                                              MAP_SHARED, descriptor, buffer.m.offset);
            if (_buffers[index].start == MAP_FAILED) {
                return failure("cannot map a buffer");
            }
            // Each buffer is queued right after mapping, so the driver has all of them to fill
            // once streaming starts.
            if (control(descriptor, VIDIOC_QBUF, &buffer) != 0) {
                return failure("cannot queue a buffer");
            }
        }
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (control(descriptor, VIDIOC_STREAMON, &type) != 0) {
            return failure("the stream does not start");
        }
        _streaming = true;
        // The sink moves into the lambda along with this, which stays valid because the destructor
        // joins the thread before any member goes away.
        Outcome<std::thread> thread =
            startThread("the camera's thread", [this, sink = std::move(sink)] { run(sink); });
        // When the thread cannot start, _streaming is already true, so the destructor still turns
        // streaming off and unmaps the buffers.
        if (!thread) {
            return Failure{thread.error()};
        }
        _thread = std::move(thread).value();
        return {};
    }

private:
    // Loops on the stream's thread until woken through _wake, or until poll, dequeue or requeue
    // fails. Frames are numbered from 0 in the order they are dequeued.
    void run(const CaptureDevice::FrameSink &sink) {
        const int descriptor = _descriptor->get();
        for (std::uint64_t number = 0;;) {
            pollfd waits[2] = {{descriptor, POLLIN, 0}, {_wake, POLLIN, 0}};
            // A timeout of -1 means the thread sleeps until a frame is ready or the wake-up
            // descriptor is written.
            if (::poll(waits, 2, -1) < 0) {
                if (errno == EINTR) {
                    continue;
                }
                systemLog(LogLevel::error, "camera stream: poll failed: %s", std::strerror(errno));
                return;
            }
            // The wake-up is checked before the device, so stopping wins even when a frame is also
            // ready.
            if (waits[1].revents != 0) {
                return;
            }
            v4l2_buffer buffer{};
            buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
            buffer.memory = V4L2_MEMORY_MMAP;
            if (control(descriptor, VIDIOC_DQBUF, &buffer) != 0) {
                // The descriptor is non-blocking, so a dequeue with nothing ready fails with
                // EAGAIN and the loop polls again.
                if (errno == EAGAIN) {
                    continue;
                }
                systemLog(LogLevel::error, "camera stream ended: %s", std::strerror(errno));
                return;
            }
            auto frame = std::make_shared<VideoFrame>();
            frame->size = {static_cast<int>(_format.width), static_cast<int>(_format.height)};
            frame->number = number++;
            // row is the packed width in bytes. stride is the driver's line length, taken as at
            // least row. Example: width 640 with bytesperline 0 gives row and stride both 1920.
            const std::size_t row = std::size_t(_format.width) * 3;
            const std::size_t stride = std::max<std::size_t>(_format.bytesperline, row);
            frame->rgb.resize(row * _format.height);
            const auto *bytes = static_cast<const std::uint8_t *>(_buffers[buffer.index].start);
            // Counts only the rows the driver filled, since the last row needs just row bytes
            // rather than a whole stride. Example: stride 2048, row 1920, bytesused 2048*479+1920
            // gives 979,712/2048+1 = 480 rows. Fewer bytes than one row give 0, and the frame
            // stays zero-filled.
            const std::size_t rows =
                buffer.bytesused >= row
                    ? std::min<std::size_t>(_format.height, (buffer.bytesused - row) / stride + 1)
                    : 0;
            for (std::size_t y = 0; y < rows; ++y) {
                std::memcpy(&frame->rgb[y * row], bytes + y * stride, row);
            }
            // The buffer goes back to the driver before the sink runs, so a slow sink holds no
            // buffer; the frame already has its own copy of the pixels.
            if (control(descriptor, VIDIOC_QBUF, &buffer) != 0) {
                systemLog(LogLevel::error, "camera stream: cannot queue a buffer again: %s",
                          std::strerror(errno));
                return;
            }
            // The sink is called on this thread.
            sink(std::move(frame));
        }
    }

    std::unique_ptr<V4l2Descriptor> _descriptor;
    v4l2_pix_format _format;
    int _wake;
    std::vector<Buffer> _buffers;
    bool _streaming = false;
    std::thread _thread;
};

} // namespace

// Listed sizes are checked first. Otherwise a size must lie within the range, on a whole number of
// steps from the minimum. Example: minimum 160 and step 16 accept width 640, since 480 % 16 == 0,
// and reject 650.
bool V4l2CaptureDevice::FrameSizes::contains(FrameSize size) const {
    for (const FrameSize &listedSize : listed) {
        if (listedSize == size) {
            return true;
        }
    }
    auto onGrid = [](int value, int minimum, int maximum, int step) {
        // max(1, step) keeps the remainder defined when a step is zero.
        return value >= minimum && value <= maximum && (value - minimum) % std::max(1, step) == 0;
    };
    // A step width of 0 means no range was found, so only listed sizes count.
    return step.width > 0 && onGrid(size.width, minimum.width, maximum.width, step.width) &&
           onGrid(size.height, minimum.height, maximum.height, step.height);
}

Outcome<std::shared_ptr<V4l2CaptureDevice>>
V4l2CaptureDevice::open(const std::filesystem::path &device) {
    if (!HardwareFacts::isVideoCaptureDevice(device)) {
        return Failure{device.string() + " is no video capture device"};
    }
    // This descriptor only serves to ask for sizes and the current format, and it closes when open
    // returns. Each stream opens its own.
    const V4l2Descriptor descriptor(v4l2_open(device.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (descriptor.get() < 0) {
        return failure("cannot open " + device.string());
    }
    FrameSizes sizes;
    v4l2_frmsizeenum entry{};
    // Only RGB24 sizes are enumerated, the format that streams ask for.
    entry.pixel_format = V4L2_PIX_FMT_RGB24;
    // Enumeration ends at the first index the ioctl refuses. Any failure ends it, keeping what was
    // found so far.
    for (entry.index = 0; control(descriptor.get(), VIDIOC_ENUM_FRAMESIZES, &entry) == 0;
         ++entry.index) {
        // A stepwise or continuous entry describes the whole range in one entry, so the loop stops
        // after storing it.
        if (entry.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            sizes.listed.push_back(
                {static_cast<int>(entry.discrete.width), static_cast<int>(entry.discrete.height)});
        } else {
            const v4l2_frmsize_stepwise &range = entry.stepwise;
            sizes.minimum = {static_cast<int>(range.min_width), static_cast<int>(range.min_height)};
            sizes.maximum = {static_cast<int>(range.max_width), static_cast<int>(range.max_height)};
            // A step of 0 becomes 1, so a continuous range accepts every size in it and step.width
            // stays positive to mark that a range exists.
            sizes.step = {static_cast<int>(std::max(1u, range.step_width)),
                          static_cast<int>(std::max(1u, range.step_height))};
            break;
        }
    }
    // The size the device is set to now is the session's default.
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Taken as the default when VIDIOC_G_FMT fails.
    FrameSize current{640, 480};
    if (control(descriptor.get(), VIDIOC_G_FMT, &format) == 0) {
        current = {static_cast<int>(format.fmt.pix.width), static_cast<int>(format.fmt.pix.height)};
    }
    // Made with new because the constructor is private, which make_shared could not reach.
    return std::shared_ptr<V4l2CaptureDevice>(
        new V4l2CaptureDevice(device, std::move(sizes), current));
}

Outcome<std::unique_ptr<FrameStream>> V4l2CaptureDevice::startStream(FrameSize size,
                                                                     FrameSink sink) {
    // Each stream gets a fresh descriptor. While another stream holds the device, setting the
    // format below fails with EBUSY.
    auto descriptor =
        std::make_unique<V4l2Descriptor>(v4l2_open(_path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC));
    if (descriptor->get() < 0) {
        return failure("cannot open " + _path.string());
    }
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = static_cast<unsigned>(size.width);
    format.fmt.pix.height = static_cast<unsigned>(size.height);
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_RGB24;
    format.fmt.pix.field = V4L2_FIELD_ANY;
    if (control(descriptor->get(), VIDIOC_S_FMT, &format) != 0) {
        return failure(errno == EBUSY ? _path.string() + " is busy"
                                      : "cannot set the format of " + _path.string());
    }
    // The driver may answer S_FMT with a format of its own. Frames are copied at three bytes per
    // pixel, so anything but RGB24 is refused.
    if (format.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24) {
        return Failure{_path.string() + " delivers no RGB"};
    }
    // The format as the driver returned it is kept, so frames take the granted width and height,
    // which may differ from size.
    auto stream = std::make_unique<V4l2Stream>(std::move(descriptor), format.fmt.pix);
    // On failure the stream is destroyed here, which unmaps its buffers and closes its descriptor.
    if (Outcome<void> started = stream->start(std::move(sink)); !started) {
        return Failure{_path.string() + ": " + started.error()};
    }
    return std::unique_ptr<FrameStream>(std::move(stream));
}

// Checks only that the path is still a capture device; a running stream is not consulted.
Outcome<void> V4l2CaptureDevice::checkInput() const {
    if (!HardwareFacts::isVideoCaptureDevice(_path)) {
        return Failure{_path.string() + " is gone or no longer captures"};
    }
    return {};
}

} // namespace platform::camera
