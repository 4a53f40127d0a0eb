// Fragments matched by walking the page's tree, and places read from litehtml's layout.
#include "platform/web/FragmentTarget.h"

#include <curl/curl.h>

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

// The next element after this one in the page's order, skipping what it holds when told to;
// null at the end. Pages nest deeper than a call stack would safely follow.
litehtml::element::ptr following(const litehtml::element::ptr &element, bool intoChildren) {
    if (intoChildren && element->get_children_count() > 0) {
        return element->get_child(0);
    }
    for (litehtml::element::ptr current = element; current;) {
        const litehtml::element::ptr parent = current->parent();
        if (!parent) {
            return nullptr;
        }
        const std::size_t count = parent->get_children_count();
        for (std::size_t index = 0; index + 1 < count; ++index) {
            if (parent->get_child(static_cast<int>(index)) == current) {
                return parent->get_child(static_cast<int>(index + 1));
            }
        }
        current = parent;
    }
    return nullptr;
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
    for (litehtml::element::ptr current = element; current;) {
        const litehtml::style_display display = current->get_display();
        if (display == litehtml::display_none) {
            current = following(current, false);
        } else if (display == litehtml::display_inline && !current->is_replaced()) {
            // Its place is its first line's: that of the first thing it holds.
            current = following(current, true);
        } else if (display == litehtml::display_inline_text) {
            // Spaces litehtml left out of a line have no place.
            if (!current->skip()) {
                return current->get_placement().y;
            }
            current = following(current, false);
        } else {
            return current->get_placement().y - current->padding_top() - current->border_top();
        }
    }
    return std::nullopt;
}

} // namespace platform::web
