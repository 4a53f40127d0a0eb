// Spans read within their bounds before litehtml sees them.
#include "platform/web/TableCellElement.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstring>

namespace platform::web {

// Leading white space and one "+" are skipped, then digits are read as far as they go, so " +3x"
// gives 3; text that starts with no number gives nothing.
std::optional<int> TableCellElement::spanOf(std::string_view value, int maximumSpan) {
    std::size_t start = 0;
    while (start < value.size() && std::isspace(static_cast<unsigned char>(value[start]))) {
        ++start;
    }
    const char *first = value.data() + start;
    const char *last = value.data() + value.size();
    if (first != last && *first == '+') {
        ++first;
    }
    long long span = 0;
    const auto [end, error] = std::from_chars(first, last, span);
    if (error == std::errc::result_out_of_range) {
        // A number too large for long long becomes maximumSpan, and one too negative becomes 1.
        span = *first == '-' ? 1 : maximumSpan;
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    // For example, "0" and "-2" give 1, and "500" with maximumSpan 100 gives 100.
    return static_cast<int>(std::clamp<long long>(span, 1, maximumSpan));
}

void TableCellElement::set_attr(const litehtml::tchar_t *name, const litehtml::tchar_t *value) {
    if (name != nullptr && value != nullptr &&
        (std::strcmp(name, "colspan") == 0 || std::strcmp(name, "rowspan") == 0)) {
        // A readable span reaches litehtml as its clamped decimal; an unreadable one falls through
        // unchanged.
        if (const std::optional<int> span = spanOf(value, _maximumSpan)) {
            el_td::set_attr(name, std::to_string(*span).c_str());
            return;
        }
    }
    el_td::set_attr(name, value);
}

} // namespace platform::web
