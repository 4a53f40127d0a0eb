// sysfs and procfs texts, sysconf, and the V4L2 capability query.
#include "platform/device/HardwareFacts.h"

#include "platform/foundation/FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/videodev2.h>
#include <optional>
#include <sys/ioctl.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace platform {
namespace {

// The paths have no leading slash, so joining them to _root appends rather than replaces: a root
// of "/" gives "/proc/cpuinfo", and a test folder gets its own copy.
constexpr const char *productNameFile = "sys/class/dmi/id/product_name";
constexpr const char *maximumFrequencyFile = "sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq";
constexpr const char *cpuInfoFile = "proc/cpuinfo";

// Gives an empty view for empty or all-blank text. For "  2.5 \n", first is 2 and the last
// non-blank is 4, so the result is "2.5".
std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Only the first line is read. A file that cannot be opened, or that is empty, gives nullopt so
// that callers fall back.
std::optional<std::string> firstLine(const std::filesystem::path &file) {
    std::ifstream stream(file);
    std::string line;
    if (!stream || !std::getline(stream, line)) {
        return std::nullopt;
    }
    return line;
}

} // namespace

std::string HardwareFacts::modelName() const {
    if (const auto line = firstLine(_root / productNameFile)) {
        if (const std::string_view name = trimmed(*line); !name.empty()) {
            return std::string(name);
        }
    }
    // Reached when the product name is missing, unreadable or blank; if uname fails too, the name
    // is "".
    utsname machine{};
    return uname(&machine) == 0 ? machine.machine : "";
}

// sysconf gives -1 when it cannot answer, and either value not being positive gives 0. Both values
// are widened before multiplying, so the product cannot overflow a 32-bit long: 4,194,304 pages of
// 4096 bytes is 17,179,869,184.
std::uint64_t HardwareFacts::physicalMemory() {
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

Outcome<std::uint64_t> HardwareFacts::processorFrequency() const {
    if (const auto line = firstLine(_root / maximumFrequencyFile)) {
        const std::string_view text = trimmed(*line);
        std::uint64_t kiloHertz = 0;
        // from_chars skips no blanks and must consume the whole text: "3600000" kHz gives
        // 3,600,000,000 Hz. A zero, or trailing characters, falls through to cpuinfo.
        const auto [end, error] = std::from_chars(text.begin(), text.end(), kiloHertz);
        if (error == std::errc() && end == text.end() && kiloHertz > 0) {
            return kiloHertz * 1000;
        }
    }
    // errno is cleared so that no earlier call's error is reported. If the failed open leaves it
    // at 0, a fixed message is used instead.
    errno = 0;
    std::ifstream cpuInfo(_root / cpuInfoFile);
    if (!cpuInfo) {
        return Failure{errno != 0 ? std::strerror(errno) : "cannot open the processor list"};
    }
    // The break means only the first "cpu MHz" line counts: "cpu MHz : 2893.202" gives
    // 2,893,202,000 Hz. A bad value there fails instead of trying later processors.
    for (std::string line; std::getline(cpuInfo, line);) {
        const std::string_view entry = line;
        const auto colon = entry.find(':');
        if (colon == std::string_view::npos || trimmed(entry.substr(0, colon)) != "cpu MHz") {
            continue;
        }
        const std::string_view text = trimmed(entry.substr(colon + 1));
        double megaHertz = 0;
        const auto [end, error] = std::from_chars(text.begin(), text.end(), megaHertz);
        // The 1e12 bound keeps megaHertz × 1e6 below 1e18, under 2^63, so llround stays in range.
        if (error == std::errc() && std::isfinite(megaHertz) && megaHertz > 0 && megaHertz < 1e12) {
            return static_cast<std::uint64_t>(std::llround(megaHertz * 1e6));
        }
        break;
    }
    return Failure{"no processor frequency in cpufreq or " + (_root / cpuInfoFile).string()};
}

// Devices that report per-node capabilities are judged by those: a capture card's metadata node is
// no camera.
bool HardwareFacts::isVideoCaptureDevice(const std::filesystem::path &device) {
    const FileDescriptor descriptor(::open(device.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (!descriptor.valid()) {
        return false;
    }
    v4l2_capability capability{};
    if (::ioctl(descriptor.get(), VIDIOC_QUERYCAP, &capability) != 0) {
        return false;
    }
    // With V4L2_CAP_DEVICE_CAPS set, device_caps holds this node's own capabilities; otherwise
    // capabilities describes the whole device.
    const std::uint32_t capabilities = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) != 0
                                           ? capability.device_caps
                                           : capability.capabilities;
    // Both single-planar and multi-planar capture count.
    return (capabilities & (V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_VIDEO_CAPTURE_MPLANE)) != 0;
}

std::vector<std::filesystem::path> HardwareFacts::videoCaptureDevices() const {
    std::vector<std::pair<unsigned long, std::filesystem::path>> numbered;
    std::error_code code;
    // If dev cannot be read, code is set, the loop runs zero times and the result is empty.
    for (const auto &entry : std::filesystem::directory_iterator(_root / "dev", code)) {
        const std::string name = entry.path().filename().string();
        constexpr std::string_view prefix = "video";
        unsigned long number = 0;
        // The number is parsed after "video", and min keeps the start in range for shorter names.
        // "video10" gives 10. "video" gives an empty range and an error, and "video1a" stops
        // before the end, so it is rejected.
        const auto [end, error] = std::from_chars(
            name.data() + std::min(name.size(), prefix.size()), name.data() + name.size(), number);
        // The device query comes last, since it opens the device, and runs only for names already
        // matched.
        if (name.starts_with(prefix) && error == std::errc() && end == name.data() + name.size() &&
            isVideoCaptureDevice(entry.path())) {
            numbered.emplace_back(number, entry.path());
        }
    }
    // Pairs sort by number first, so video2 precedes video10, which sorting by name would reverse.
    std::sort(numbered.begin(), numbered.end());
    std::vector<std::filesystem::path> devices;
    for (auto &[number, path] : numbered) {
        devices.push_back(std::move(path));
    }
    return devices;
}

} // namespace platform
