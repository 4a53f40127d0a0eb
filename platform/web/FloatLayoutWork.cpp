// The walk follows litehtml's own placing of elements (html_tag::place_element): an inline
// element's content flows into the block around it, positioned and floating elements stand
// apart, inline boxes share line boxes and every other element makes a box of its own.
#include "platform/web/FloatLayoutWork.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace platform::web {
namespace {

// An element a block places, in its order.
struct Placed {
    enum class Kind { inlineElement, inlineBox, blockBox, floating, positioned };
    const litehtml::element *element;
    Kind kind;
};

class FloatWorkCount {
public:
    explicit FloatWorkCount(std::uint64_t ceiling)
        : _past(std::min(ceiling, std::numeric_limits<std::uint64_t>::max() - 1) + 1) {}

    // The block's content laid out so many times; floats it places go into placements, the
    // count of the formatting context holding them, unless the block holds its own.
    void layOut(const litehtml::element &block, std::uint64_t times, std::uint64_t &placements) {
        std::uint64_t own = 0;
        std::uint64_t &held = block.is_floats_holder() ? own : placements;
        std::vector<Placed> flow;
        collect(block, flow);
        // From the end: the floats between each piece and the next box, each of which lays
        // the piece out again (a block until anything else follows it, inline content until a
        // block does).
        std::vector<std::uint64_t> again(flow.size(), 0);
        std::uint64_t sinceInFlow = 0;
        std::uint64_t sinceBlock = 0;
        for (std::size_t index = flow.size(); index-- > 0;) {
            switch (flow[index].kind) {
            case Placed::Kind::floating:
                ++sinceInFlow;
                ++sinceBlock;
                break;
            case Placed::Kind::blockBox:
                again[index] = sinceInFlow;
                sinceInFlow = 0;
                sinceBlock = 0;
                break;
            case Placed::Kind::inlineElement:
            case Placed::Kind::inlineBox:
                again[index] = sinceBlock;
                sinceInFlow = 0;
                break;
            case Placed::Kind::positioned:
                break;
            }
        }
        for (std::size_t index = 0; index < flow.size() && _total < _past; ++index) {
            const Placed &piece = flow[index];
            const std::uint64_t pieceTimes = product(times, 1 + again[index]);
            add(pieceTimes);
            if (piece.kind == Placed::Kind::floating) {
                held = sum(held, times);
            }
            // An inline element's content is in the flow already.
            if (piece.kind != Placed::Kind::inlineElement &&
                piece.element->get_children_count() > 0) {
                layOut(*piece.element, pieceTimes, held);
            }
        }
        if (&held == &own) {
            add(product(own, own));
        }
    }

    std::uint64_t total() const { return _total; }

private:
    static void collect(const litehtml::element &block, std::vector<Placed> &flow) {
        const std::size_t children = block.get_children_count();
        for (std::size_t index = 0; index < children; ++index) {
            const litehtml::element *child = block.get_child(static_cast<int>(index)).get();
            const litehtml::style_display display = child->get_display();
            if (display == litehtml::display_none) {
                continue;
            }
            if (display == litehtml::display_inline) {
                flow.push_back({child, Placed::Kind::inlineElement});
                collect(*child, flow);
                continue;
            }
            const litehtml::element_position position = child->get_element_position();
            if (position == litehtml::element_position_absolute ||
                position == litehtml::element_position_fixed) {
                flow.push_back({child, Placed::Kind::positioned});
            } else if (child->get_float() != litehtml::float_none) {
                flow.push_back({child, Placed::Kind::floating});
            } else {
                flow.push_back({child, child->is_inline_box() ? Placed::Kind::inlineBox
                                                              : Placed::Kind::blockBox});
            }
        }
    }

    // Sums and products held at one past the ceiling, so that nothing overflows.
    std::uint64_t sum(std::uint64_t a, std::uint64_t b) const {
        return b >= _past - std::min(a, _past) ? _past : a + b;
    }
    std::uint64_t product(std::uint64_t a, std::uint64_t b) const {
        return a != 0 && b > _past / a ? _past : std::min(a * b, _past);
    }
    void add(std::uint64_t work) { _total = sum(_total, work); }

    const std::uint64_t _past;
    std::uint64_t _total = 0;
};

} // namespace

std::uint64_t floatLayoutWork(const litehtml::element &root, std::uint64_t ceiling) {
    FloatWorkCount count(ceiling);
    std::uint64_t placements = 0;
    count.layOut(root, 1, placements);
    return count.total();
}

} // namespace platform::web
