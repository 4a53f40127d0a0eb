// The program's windows on the display, kept under a lock: the display's watching thread hears
// of their destruction while the main thread makes and destroys them.
#include "platform/gl/WatchedWindows.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

namespace platform {
namespace {

struct Watched {
    std::uint32_t window;
    bool destroyedFromOutside;
};

std::mutex mutex;
// A program has a window or two: a list is all it needs.
std::vector<Watched> windows;

std::vector<Watched>::iterator find(std::uint32_t window) {
    return std::find_if(windows.begin(), windows.end(),
                        [window](const Watched &watched) { return watched.window == window; });
}

} // namespace

void WatchedWindows::add(std::uint32_t window) {
    std::lock_guard lock(mutex);
    if (find(window) == windows.end()) {
        windows.push_back({window, false});
    }
}

void WatchedWindows::forget(std::uint32_t window) {
    std::lock_guard lock(mutex);
    std::erase_if(windows, [window](const Watched &watched) { return watched.window == window; });
}

WatchedWindows::State WatchedWindows::stateOf(std::uint32_t window) {
    std::lock_guard lock(mutex);
    const auto found = find(window);
    if (found == windows.end()) {
        return State::notTheProgramsWindow;
    }
    return found->destroyedFromOutside ? State::destroyedFromOutside : State::showing;
}

bool WatchedWindows::markDestroyedFromOutside(std::uint32_t window) {
    std::lock_guard lock(mutex);
    const auto found = find(window);
    return found != windows.end() && !std::exchange(found->destroyedFromOutside, true);
}

} // namespace platform
