// Screen settings and their options.
#include "platform/ui/Screen.h"

#include "platform/foundation/CommandLineOption.h"

#include <charconv>
#include <string>

namespace platform::ui {

namespace {

template <typename Number> std::optional<Number> number(std::string_view text) {
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<InterfaceOrientation> interfaceOrientationFor(DeviceOrientation device) {
    switch (device) {
    case DeviceOrientation::portrait:
    case DeviceOrientation::portraitUpsideDown:
    case DeviceOrientation::landscapeLeft:
    case DeviceOrientation::landscapeRight:
        return static_cast<InterfaceOrientation>(static_cast<int>(device));
    default:
        return std::nullopt;
    }
}

std::optional<Screen::Settings> Screen::settingsFromArguments(int argc, const char *const *argv) {
    Settings settings;
    if (const std::optional<std::string_view> size =
            commandLineOption(argc, argv, "--screen-size")) {
        const std::size_t cross = size->find('x');
        const std::optional<double> width =
            cross == std::string_view::npos ? std::nullopt : number<double>(size->substr(0, cross));
        const std::optional<double> height = cross == std::string_view::npos
                                                 ? std::nullopt
                                                 : number<double>(size->substr(cross + 1));
        if (!width || !height || *width <= 0 || *height <= 0) {
            return std::nullopt;
        }
        settings.size = Size{*width, *height};
    }
    if (const std::optional<std::string_view> scale = commandLineOption(argc, argv, "--scale")) {
        settings.scale = number<double>(*scale);
        if (!settings.scale || *settings.scale <= 0) {
            return std::nullopt;
        }
    }
    if (const std::optional<std::string_view> orientation =
            commandLineOption(argc, argv, "--device-orientation")) {
        const std::optional<int> value = number<int>(*orientation);
        if (!value || *value < 0 || *value > 6) {
            return std::nullopt;
        }
        settings.deviceOrientation = static_cast<DeviceOrientation>(*value);
    }
    return settings;
}

void Screen::apply(const Settings &settings) {
    _size = settings.size.value_or(_size);
    _scale = settings.scale.value_or(_scale);
    if (settings.deviceOrientation) {
        _deviceOrientation = settings.deviceOrientation;
    }
}

DeviceOrientation Screen::deviceOrientation(Size windowSize) const {
    if (_deviceOrientation) {
        return *_deviceOrientation;
    }
    return windowSize.width > windowSize.height ? DeviceOrientation::landscapeLeft
                                                : DeviceOrientation::portrait;
}

} // namespace platform::ui
