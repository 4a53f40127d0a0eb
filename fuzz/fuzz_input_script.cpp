// Reads arbitrary bytes as an input script, the way --script reads one: any input ends as
// commands or as the line that is wrong, never a crash or a hang. Commands come in the order of
// their lines, with finite points and times from 0 to a program's longest run, since the player
// waits for those times and sends those points to the window.
#include "platform/foundation/ProgramOptions.h"
#include "platform/ui/InputScript.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using platform::ui::InputScript;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const auto script = InputScript::parse(text);
    if (!script) {
        if (!script.error().starts_with("line ")) {
            std::abort();
        }
        return 0;
    }
    int line = 0;
    for (const InputScript::Command &command : script.value().commands()) {
        if (command.line <= line || !(command.seconds >= 0) ||
            !(command.seconds <= platform::longestRunSeconds)) {
            std::abort();
        }
        line = command.line;
        for (const auto &point : command.points) {
            if (!std::isfinite(point.x) || !std::isfinite(point.y)) {
                std::abort();
            }
        }
        const bool needsText = command.action == InputScript::Action::text ||
                               command.action == InputScript::Action::screenshot;
        if (needsText && command.text.empty()) {
            std::abort();
        }
    }
    return 0;
}
