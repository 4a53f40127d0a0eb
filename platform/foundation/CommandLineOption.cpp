// Options are scanned as given; arguments are never reordered or consumed.
#include "platform/foundation/CommandLineOption.h"

namespace platform {

std::optional<std::string_view> commandLineOption(int argc, const char *const *argv,
                                                  std::string_view name) {
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        // A bare name takes the next argument as its value, whatever it looks like; as the last
        // argument it has no value, so the scan goes on.
        if (argument == name && index + 1 < argc) {
            return std::string_view(argv[index + 1]);
        }
        // The '=' check keeps "--namex=1" from matching "--name"; "--name=" gives an empty value
        // rather than nothing.
        if (argument.starts_with(name) && argument.size() > name.size() &&
            argument[name.size()] == '=') {
            return argument.substr(name.size() + 1);
        }
    }
    return std::nullopt;
}

} // namespace platform
