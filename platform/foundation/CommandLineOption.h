// Reading one "--name value" or "--name=value" option from a program's arguments, so that each
// platform setting can take its own option without a central parser.
#pragma once

#include <optional>
#include <string_view>

namespace platform {

// The value of the first occurrence of the option; nothing when it is absent or has no value.
std::optional<std::string_view> commandLineOption(int argc, const char *const *argv,
                                                  std::string_view name);

} // namespace platform
