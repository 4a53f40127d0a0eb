// Lines of the daemon's reports, bounded.
#include "platform/location/GpsdReportLines.h"

namespace platform::location {

void GpsdReportLines::take(std::string_view received, const LineHandler &onLine,
                           const SkipHandler &onSkip) {
    while (!received.empty()) {
        const std::size_t end = received.find('\n');
        const std::string_view piece = received.substr(0, end);
        received.remove_prefix(end == std::string_view::npos ? received.size() : end + 1);
        if (!_skipping && _pending.size() + piece.size() > _longest) {
            _skipping = true;
            _pending.clear();
            onSkip();
        }
        if (!_skipping) {
            _pending.append(piece);
        }
        if (end == std::string_view::npos) {
            return;
        }
        if (!_skipping) {
            // The handler gets a line of its own, which the next one cannot change under it.
            std::string line = std::move(_pending);
            _pending.clear();
            onLine(line.data());
        }
        _skipping = false;
    }
}

} // namespace platform::location
