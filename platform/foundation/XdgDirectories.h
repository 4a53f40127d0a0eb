// Where per-user files live, after the XDG base-directory rules.
#pragma once

#include <filesystem>

namespace platform {

// $XDG_CONFIG_HOME when it is set to an absolute path (the rules say to ignore a relative one),
// else ~/.config.
std::filesystem::path configHome();
// $XDG_STATE_HOME when absolute, else ~/.local/state: logs and records that outlive a run.
std::filesystem::path stateHome();
// $XDG_CACHE_HOME when absolute, else ~/.cache: files that may be removed at any time.
std::filesystem::path cacheHome();
// $XDG_DATA_HOME when absolute, else ~/.local/share: the user's own data (stores, documents).
std::filesystem::path dataHome();

} // namespace platform
