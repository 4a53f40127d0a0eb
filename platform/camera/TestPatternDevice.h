// A camera that needs no hardware: it streams a generated picture of any size, colour bars that
// move one step to the left with every frame over a band that shows the frame's number in
// binary, so that a picture shows both that frames flow and which frame it is.
//
// Layout of a frame of width w and height h: the top three quarters hold eight bars (white,
// yellow, cyan, green, magenta, red, blue, black), each w/8 wide, shifted left by the frame's
// number times max(1, w/64) pixels; the bottom quarter is black with sixteen cells of w/16,
// the leftmost for the highest bit: a cell's middle is white for a set bit, dark grey for a
// clear one.
#pragma once

#include "platform/camera/CaptureDevice.h"

#include <chrono>

namespace platform::camera {

class TestPatternDevice : public CaptureDevice {
public:
    static constexpr int counterBits = 16;
    static constexpr std::uint8_t clearBitLevel = 64;

    explicit TestPatternDevice(
        std::chrono::microseconds frameInterval = std::chrono::microseconds(1'000'000 / 30));

    // The picture of frame number at the size.
    static VideoFrame drawFrame(FrameSize size, std::uint64_t number);
    // Where the middle of the counter cell of bit lies in a frame of the size.
    static int counterCellCentreX(FrameSize size, int bit);
    static int counterCellCentreY(FrameSize size);

    std::string name() const override { return "test pattern"; }
    bool supportsFrameSize(FrameSize size) const override;
    FrameSize defaultFrameSize() const override { return {640, 480}; }
    Outcome<std::unique_ptr<FrameStream>> startStream(FrameSize size, FrameSink sink) override;
    Outcome<void> checkInput() const override { return {}; }

private:
    std::chrono::microseconds _frameInterval;
};

} // namespace platform::camera
