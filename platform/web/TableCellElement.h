// A table cell (td, th) whose colspan and rowspan are read as browsers read them: a whole
// number at the start of the value, held between 1 and a largest span. litehtml takes any
// number as it stands and makes its table's grid that wide, a cell for each column of every
// row, so that one cell of colspan="2147483647" would ask for hundreds of gigabytes.
#pragma once

// litehtml's own headers need its whole interface before them.
#include <litehtml/litehtml.h>

#include <litehtml/el_td.h>

#include <memory>
#include <optional>
#include <string_view>

namespace platform::web {

class TableCellElement final : public litehtml::el_td {
public:
    TableCellElement(const std::shared_ptr<litehtml::document> &document, int maximumSpan)
        : el_td(document), _maximumSpan(maximumSpan) {}

    void set_attr(const litehtml::tchar_t *name, const litehtml::tchar_t *value) override;

    // The span a value of colspan or rowspan gives; nothing when it starts with no number
    // (litehtml then reads 1).
    static std::optional<int> spanOf(std::string_view value, int maximumSpan);

private:
    int _maximumSpan;
};

} // namespace platform::web
