// Fragments matched by walking the page's tree, and places read from litehtml's layout.
#include "platform/web/FragmentTarget.h"

#include <curl/curl.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>
#include <utility>
#include <vector>

namespace platform::web {
namespace {

// "%" and two hexadecimal digits give that byte; any other "%" stays as it is (libcurl's
// decoding, as a URL's).
std::string percentDecoded(std::string_view text) {
    int length = 0;
    char *const decoded =
        curl_easy_unescape(nullptr, text.data(), static_cast<int>(text.size()), &length);
    if (decoded == nullptr) {
        throw std::bad_alloc(); // libcurl's only failure here
    }
    std::string copy(decoded, static_cast<std::size_t>(length));
    curl_free(decoded);
    return copy;
}

// A walk through the page in its order from one element, in time linear in what it passes:
// where an element stands among its parent's children is looked up once, the first time the
// walk climbs to that parent, and counted on from there. Pages nest deeper than a call stack
// would safely follow.
class PageWalk {
public:
    explicit PageWalk(litehtml::element::ptr start) : _current(std::move(start)) {}

    // Null once the walk has passed the end of the page.
    const litehtml::element::ptr &current() const { return _current; }

    // On to the next element, into what the current one holds when told.
    void next(bool intoChildren) {
        if (intoChildren && _current->get_children_count() > 0) {
            _ancestors.push_back({_current, 0});
            _current = _current->get_child(0);
            return;
        }
        while (_current) {
            if (_ancestors.empty()) {
                litehtml::element::ptr parent = _current->parent();
                if (!parent) {
                    _current = nullptr;
                    return;
                }
                const std::size_t index = indexIn(*parent, _current);
                _ancestors.push_back({std::move(parent), index});
            }
            Ancestor &nearest = _ancestors.back();
            if (nearest.childIndex + 1 < nearest.element->get_children_count()) {
                _current = nearest.element->get_child(static_cast<int>(++nearest.childIndex));
                return;
            }
            _current = std::move(nearest.element);
            _ancestors.pop_back();
        }
    }

private:
    struct Ancestor {
        litehtml::element::ptr element;
        // Of the child the walk is in.
        std::size_t childIndex;
    };

    static std::size_t indexIn(const litehtml::element &parent,
                               const litehtml::element::ptr &child) {
        const std::size_t count = parent.get_children_count();
        std::size_t index = 0;
        while (index < count && parent.get_child(static_cast<int>(index)) != child) {
            ++index;
        }
        return index;
    }

    litehtml::element::ptr _current;
    // The current element's ancestors the walk knows, the nearest last.
    std::vector<Ancestor> _ancestors;
};

// The top of the element's border box.
int borderTop(const litehtml::element &element) {
    return element.get_placement().y - element.padding_top() - element.border_top();
}

// litehtml places a table's cells and leaves its rows and row groups unplaced (each at the
// table's own top), so their place is read from the cells they hold: the smallest top of them
// (a cell spanning rows belongs to the row it starts in). None when no cell is shown in them.
std::optional<int> topOfCells(const litehtml::element &rowOrGroup) {
    std::optional<int> top;
    const auto take = [&top](const litehtml::element &row) {
        for (std::size_t index = 0; index < row.get_children_count(); ++index) {
            const litehtml::element::ptr cell = row.get_child(static_cast<int>(index));
            if (cell->get_display() == litehtml::display_table_cell) {
                const int cellTop = borderTop(*cell);
                top = top ? std::min(*top, cellTop) : cellTop;
            }
        }
    };
    if (rowOrGroup.get_display() == litehtml::display_table_row) {
        take(rowOrGroup);
        return top;
    }
    for (std::size_t index = 0; index < rowOrGroup.get_children_count(); ++index) {
        const litehtml::element::ptr row = rowOrGroup.get_child(static_cast<int>(index));
        if (row->get_display() == litehtml::display_table_row) {
            take(*row);
        }
    }
    return top;
}

bool isRowOrGroup(litehtml::style_display display) {
    return display == litehtml::display_table_row || display == litehtml::display_table_row_group ||
           display == litehtml::display_table_header_group ||
           display == litehtml::display_table_footer_group;
}

// What litehtml leaves out of a table's layout, unplaced: the spaces between its rows and cells.
bool leftOutOfTable(const litehtml::element &element) {
    const litehtml::element::ptr parent = element.parent();
    return parent && element.is_table_skip() &&
           (parent->get_display() == litehtml::display_table ||
            isRowOrGroup(parent->get_display()));
}

// The first element under root (root included) that the test takes.
litehtml::element::ptr firstWhere(const litehtml::element::ptr &root,
                                  const std::function<bool(const litehtml::element &)> &test) {
    std::vector<std::pair<litehtml::element::ptr, std::size_t>> open{{root, 0}};
    if (test(*root)) {
        return root;
    }
    while (!open.empty()) {
        auto &[element, next] = open.back();
        if (next == element->get_children_count()) {
            open.pop_back();
            continue;
        }
        litehtml::element::ptr child = element->get_child(static_cast<int>(next++));
        if (test(*child)) {
            return child;
        }
        open.emplace_back(std::move(child), 0);
    }
    return nullptr;
}

bool hasAttribute(const litehtml::element &element, const char *name, std::string_view value) {
    const char *held = element.get_attr(name);
    return held != nullptr && value == held;
}

litehtml::element::ptr namedBy(const litehtml::element::ptr &root, std::string_view fragment) {
    if (fragment.empty()) {
        return nullptr;
    }
    if (litehtml::element::ptr found = firstWhere(root, [&](const litehtml::element &element) {
            return hasAttribute(element, "id", fragment);
        })) {
        return found;
    }
    return firstWhere(root, [&](const litehtml::element &element) {
        return std::strcmp(element.get_tagName(), "a") == 0 &&
               hasAttribute(element, "name", fragment);
    });
}

} // namespace

std::optional<std::string> fragmentOf(std::string_view url) {
    const std::size_t hash = url.find('#');
    if (hash == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(url.substr(hash + 1));
}

litehtml::element::ptr fragmentTarget(const litehtml::element::ptr &root,
                                      std::string_view fragment) {
    if (!root) {
        return nullptr;
    }
    if (litehtml::element::ptr found = namedBy(root, fragment)) {
        return found;
    }
    const std::string decoded = percentDecoded(fragment);
    return decoded != fragment ? namedBy(root, decoded) : nullptr;
}

std::optional<int> topInPage(const litehtml::element::ptr &element) {
    // The element's own boxes first, then whatever follows it.
    for (PageWalk walk(element); const litehtml::element::ptr current = walk.current();) {
        const litehtml::style_display display = current->get_display();
        if (display == litehtml::display_none || leftOutOfTable(*current)) {
            walk.next(false);
        } else if (display == litehtml::display_inline && !current->is_replaced()) {
            // Its place is its first line's: that of the first thing it holds.
            walk.next(true);
        } else if (display == litehtml::display_inline_text) {
            // Spaces litehtml left out of a line have no place.
            if (!current->skip()) {
                return current->get_placement().y;
            }
            walk.next(false);
        } else if (isRowOrGroup(display)) {
            if (const std::optional<int> top = topOfCells(*current)) {
                return top;
            }
            // An empty row lies where what follows it begins.
            walk.next(false);
        } else {
            return borderTop(*current);
        }
    }
    return std::nullopt;
}

} // namespace platform::web
