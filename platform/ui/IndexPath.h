// The place of a row in a table: its section and its row within the section.
#pragma once

#include <compare>

namespace platform::ui {

struct IndexPath {
    int section = 0;
    int row = 0;

    friend auto operator<=>(const IndexPath &, const IndexPath &) = default;
};

} // namespace platform::ui
