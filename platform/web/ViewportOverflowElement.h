// The root element (html) and the body, whose overflow a browser applies to the viewport rather
// than to their own boxes (CSS Overflow 3): `html { overflow-y: scroll }` or `body { overflow-x:
// hidden }` say how the page scrolls, and clip neither box. litehtml clips the box of every
// element whose overflow is not visible, which would cut off a fixed bar or footer that lies
// beyond the body's box, so these two answer visible when litehtml asks. (The view scrolls the
// page up and down whatever they say.)
#pragma once

// litehtml's own headers need its whole interface before them.
#include <litehtml/litehtml.h>

#include <memory>
#include <string_view>

namespace platform::web {

// Not final: the web view judges its colours as every element's (ColourCheckedElements).
template <class Element> class ViewportOverflowElement : public Element {
public:
    explicit ViewportOverflowElement(const std::shared_ptr<litehtml::document> &document)
        : Element(document) {}

    const char *get_style_property(const char *name, bool inherited,
                                   const char *defaultValue) const override {
        if (name != nullptr && std::string_view(name) == "overflow") {
            return defaultValue;
        }
        return Element::get_style_property(name, inherited, defaultValue);
    }
};

} // namespace platform::web
