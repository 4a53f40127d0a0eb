// Where per-user files live, after the XDG base-directory rules.
#pragma once

#include <filesystem>

namespace platform {

// $XDG_CONFIG_HOME when it is set to an absolute path (the rules say to ignore a relative one),
// else ~/.config.
std::filesystem::path configHome();

} // namespace platform
