// The pattern's drawing and the thread that streams it.
#include "platform/camera/TestPatternDevice.h"

#include "platform/foundation/ThreadStart.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

namespace platform::camera {
namespace {

// The colours of the scrolling bars, one three-byte RGB entry each, used in order across the
// frame.
constexpr std::array<std::array<std::uint8_t, 3>, 8> barColours{{
    {255, 255, 255},
    {255, 255, 0},
    {0, 255, 255},
    {0, 255, 0},
    {255, 0, 255},
    {255, 0, 0},
    {0, 0, 255},
    {0, 0, 0},
}};

// Frames at a steady rate on a thread of its own until destroyed.
class PatternStream : public FrameStream {
public:
    ~PatternStream() override {
        {
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _stop.notify_one();
        if (_thread.joinable()) {
            _thread.join();
        }
    }

    // Starts the frames; fails when the system refuses the stream's thread.
    Outcome<void> start(FrameSize size, std::chrono::microseconds interval,
                        CaptureDevice::FrameSink sink) {
        Outcome<std::thread> thread =
            startThread("the camera's thread", [this, size, interval, sink = std::move(sink)] {
                run(size, interval, sink);
            });
        if (!thread) {
            return Failure{thread.error()};
        }
        _thread = std::move(thread).value();
        return {};
    }

private:
    void run(FrameSize size, std::chrono::microseconds interval,
             const CaptureDevice::FrameSink &sink) {
        // Deadlines accumulate from the first frame rather than from each wake-up, so drawing time
        // does not slow the rate, and a late frame is followed by the next without waiting. With a
        // 40 ms interval, frames are due at 0, 40, 80 ms and so on.
        auto due = std::chrono::steady_clock::now();
        for (std::uint64_t number = 0;; ++number) {
            sink(std::make_shared<const VideoFrame>(TestPatternDevice::drawFrame(size, number)));
            due += interval;
            std::unique_lock lock(_mutex);
            // The destructor sets _stopping and notifies, which ends this wait early. The first
            // frame is delivered before any check.
            if (_stop.wait_until(lock, due, [this] { return _stopping; })) {
                return;
            }
        }
    }

    std::mutex _mutex;
    std::condition_variable _stop;
    bool _stopping = false;
    std::thread _thread;
};

} // namespace

TestPatternDevice::TestPatternDevice(std::chrono::microseconds frameInterval)
    : _frameInterval(frameInterval) {}

bool TestPatternDevice::supportsFrameSize(FrameSize size) const {
    // A width of at least counterBits gives each counter cell at least one pixel, and a height of
    // at least 4 leaves the bottom quarter at least one row.
    return size.width >= counterBits && size.height >= 4;
}

int TestPatternDevice::counterCellCentreX(FrameSize size, int bit) {
    const int cell = size.width / counterBits;
    // Bit 0 is the rightmost cell and the highest bit the leftmost, so the cells read as a binary
    // number from left to right.
    return (counterBits - 1 - bit) * cell + cell / 2;
}

int TestPatternDevice::counterCellCentreY(FrameSize size) {
    const int band = size.height * 3 / 4;
    return band + (size.height - band) / 2;
}

VideoFrame TestPatternDevice::drawFrame(FrameSize size, std::uint64_t number) {
    VideoFrame frame{size, number,
                     std::vector<std::uint8_t>(std::size_t(size.width) * size.height * 3)};
    // The top three quarters hold the bars and the rest holds the counter. With height 480, the
    // band starts at row 360 and the cells fill rows 390 to 449.
    const int band = size.height * 3 / 4;
    const int barWidth = std::max(1, size.width / 8);
    // The bars move by width/64 pixels (at least 1) per frame. With width 640, barWidth is 80 and
    // the shift grows by 10 a frame, so column 0 of frame 8 takes colour (0+80)/80 = 1.
    const std::uint64_t shift = number * std::uint64_t(std::max(1, size.width / 64));
    for (int x = 0; x < size.width; ++x) {
        const auto &colour = barColours[((x + shift) / barWidth) % barColours.size()];
        for (int y = 0; y < band; ++y) {
            std::memcpy(&frame.rgb[(std::size_t(y) * size.width + x) * 3], colour.data(), 3);
        }
    }
    // The cells: the middle half of each cell's width and of the band's height.
    const int cell = size.width / counterBits;
    const int bandHeight = size.height - band;
    for (int bit = 0; bit < counterBits; ++bit) {
        // Only the low counterBits bits of the frame number are drawn. Pixels outside the bars and
        // cells keep the vector's zero bytes.
        const std::uint8_t level = (number >> bit) & 1 ? 255 : clearBitLevel;
        const int left = (counterBits - 1 - bit) * cell + cell / 4;
        for (int y = band + bandHeight / 4; y < band + bandHeight - bandHeight / 4; ++y) {
            std::memset(&frame.rgb[(std::size_t(y) * size.width + left) * 3], level,
                        std::size_t(cell - 2 * (cell / 4)) * 3);
        }
    }
    return frame;
}

Outcome<std::unique_ptr<FrameStream>> TestPatternDevice::startStream(FrameSize size,
                                                                     FrameSink sink) {
    if (!supportsFrameSize(size)) {
        return Failure{"the test pattern needs at least 16 x 4 pixels"};
    }
    auto stream = std::make_unique<PatternStream>();
    // The stream's destructor joins only a thread that started, so dropping the stream after a
    // failed start needs no join.
    if (Outcome<void> started = stream->start(size, _frameInterval, std::move(sink)); !started) {
        return Failure{started.error()};
    }
    return std::unique_ptr<FrameStream>(std::move(stream));
}

} // namespace platform::camera
