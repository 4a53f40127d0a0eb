/*
 * Weighs a built document's element tree by walking it depth first. Each shown child adds a weight
 * to a running total. The weight starts at one for the root's children and is multiplied by
 * tableLayoutGrowth for the children of every table or inline table, so tables nested deeper cost
 * more. The total stops at one past the ceiling and the walk ends there.
 */
#include "platform/web/TableLayoutWork.h"

#include "platform/web/WebPageLimits.h"

#include <algorithm>
#include <limits>

namespace platform::web {
namespace {

class TableWorkCount {
public:
    explicit TableWorkCount(std::uint64_t ceiling)
        : _past(std::min(ceiling, std::numeric_limits<std::uint64_t>::max() - 1) + 1) {}

    // The element's children, each weighing weight (held at one past the ceiling).
    void add(const litehtml::element &element, std::uint64_t weight) {
        const std::size_t children = element.get_children_count();
        // The loop also stops once the total has reached _past, so a page already over the ceiling
        // is not walked further.
        for (std::size_t index = 0; index < children && _total < _past; ++index) {
            const litehtml::element &child = *element.get_child(static_cast<int>(index));
            const litehtml::style_display display = child.get_display();
            if (display == litehtml::display_none) {
                continue;
            }
            // Adds without overflow: when the weight fills the room left (_past minus _total), the
            // total becomes _past itself.
            _total = weight >= _past - _total ? _past : _total + weight;
            const bool table =
                display == litehtml::display_table || display == litehtml::display_inline_table;
            if (table) {
                // A table's children weigh tableLayoutGrowth times what the table weighs. The
                // product is capped at _past instead of wrapping. With a growth of g, a cell two
                // tables deep weighs g squared.
                add(child, weight > _past / tableLayoutGrowth ? _past : weight * tableLayoutGrowth);
            } else {
                add(child, weight);
            }
        }
    }

    std::uint64_t total() const { return _total; }

private:
    const std::uint64_t _past;
    std::uint64_t _total = 0;
};

} // namespace

std::uint64_t tableLayoutWork(const litehtml::element &root, std::uint64_t ceiling) {
    TableWorkCount count(ceiling);
    count.add(root, 1);
    return count.total();
}

} // namespace platform::web
