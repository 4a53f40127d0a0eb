// What the machine is: its model name, memory, processor frequency and whether it has a camera.
// Read from the kernel's files under a root folder ("/" for the machine itself; tests give a
// folder of their own), on every call: nothing is kept.
#pragma once

#include "platform/Outcome.h"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

class HardwareFacts {
public:
    explicit HardwareFacts(std::filesystem::path root = "/") : _root(std::move(root)) {}

    // The firmware's product name (DMI), else the machine's hardware name from uname ("x86_64").
    std::string modelName() const;
    // Physical memory in bytes; 0 when the system does not say.
    static std::uint64_t physicalMemory();
    // The first processor's nominal frequency in Hz: cpufreq's maximum (kHz), else the kernel's
    // "cpu MHz" line. Kept in 64 bits: today's processors run above 4.29 GHz.
    Outcome<std::uint64_t> processorFrequency() const;
    // The video devices under dev/ that report video capture (V4L2), in the order of their
    // numbers (video2 before video10).
    std::vector<std::filesystem::path> videoCaptureDevices() const;
    bool hasVideoCapture() const { return !videoCaptureDevices().empty(); }
    // Whether the device file answers the V4L2 capability query with video capture.
    static bool isVideoCaptureDevice(const std::filesystem::path &device);

private:
    std::filesystem::path _root;
};

} // namespace platform
