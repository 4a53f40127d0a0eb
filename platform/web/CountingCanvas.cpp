// The counting canvas's one measure: the windows' text metrics.
#include "platform/web/CountingCanvas.h"

#include "platform/ui/TextMetrics.h"

namespace platform::web {

ui::Size CountingCanvas::measureText(std::string_view text, float size,
                                     ui::FontWeight weight) const {
    return ui::measureText(text, size, weight);
}

} // namespace platform::web
