// A box's clip is read from its style as litehtml reads the rest of it, and set through the
// container as litehtml sets its own; the clips a positioned box is drawn outside of are found
// by its place: a fixed box is placed in the view, an absolutely placed one in its nearest
// positioned ancestor, which noted the clips it drew what it holds under.
#include "platform/web/OverflowClippingElement.h"

#include "platform/web/WebDocumentContainer.h"
#include "platform/web/css/AsciiLowerCase.h"

#include <algorithm>
#include <string_view>

namespace platform::web {
namespace {

std::string_view styleOf(const litehtml::element &element, const char *name,
                         const char *defaultValue) {
    const char *value = element.get_style_property(name, false, defaultValue);
    return value != nullptr ? value : defaultValue;
}

// Whether the box is a block container as a browser makes it: a floated or absolutely placed
// inline box is a block.
bool isBlockContainer(const litehtml::element &element) {
    const std::string_view display = styleOf(element, "display", "inline");
    constexpr std::string_view containers[] = {"block", "inline-block", "list-item", "table-cell",
                                               "table-caption"};
    if (std::any_of(std::begin(containers), std::end(containers),
                    [display](std::string_view container) {
                        return equalsInLowerCase(display, container);
                    })) {
        return true;
    }
    const std::string_view position = styleOf(element, "position", "static");
    return equalsInLowerCase(display, "inline") &&
           (!equalsInLowerCase(styleOf(element, "float", "none"), "none") ||
            equalsInLowerCase(position, "absolute") || equalsInLowerCase(position, "fixed"));
}

} // namespace

OverflowClip OverflowClippingBox::clipOf(const litehtml::element &element) {
    if (!element.have_parent() || element.is_body() || !isBlockContainer(element)) {
        return {};
    }
    return overflowClipOf(styleOf(element, "overflow-x", "visible"),
                          styleOf(element, "overflow-y", "visible"));
}

void OverflowClippingBox::beginClip(litehtml::element &element, int x, int y,
                                    const OverflowClip &clip) {
    litehtml::document_container *container = element.get_document()->container();
    if (clip.horizontal || clip.vertical) {
        litehtml::position box = element.get_position();
        box.x += x;
        box.y += y;
        box += element.get_paddings();
        // The container clips to rectangles.
        container->set_clip(box, litehtml::border_radiuses(), clip.horizontal, clip.vertical);
    }
    const auto *web = dynamic_cast<const WebDocumentContainer *>(container);
    _clipsOfContents = web != nullptr ? web->clipCount() : 0;
}

void OverflowClippingBox::endClip(litehtml::element &element, const OverflowClip &clip) {
    if (clip.horizontal || clip.vertical) {
        element.get_document()->container()->del_clip();
    }
}

OverflowClippingBox::OutsideClips::OutsideClips(const litehtml::element &element) {
    const litehtml::element_position position = element.get_element_position();
    if (position != litehtml::element_position_absolute &&
        position != litehtml::element_position_fixed) {
        return;
    }
    auto *container = dynamic_cast<WebDocumentContainer *>(element.get_document()->container());
    if (container == nullptr) {
        return;
    }
    // The view holds a fixed box in place, and the initial containing block an absolutely
    // placed one with no positioned ancestor: no clip of the page's is theirs.
    std::size_t kept = 0;
    if (position == litehtml::element_position_absolute) {
        for (litehtml::element::ptr ancestor = element.parent(); ancestor;
             ancestor = ancestor->parent()) {
            if (ancestor->get_element_position() == litehtml::element_position_static) {
                continue;
            }
            const auto *box = dynamic_cast<const OverflowClippingBox *>(ancestor.get());
            if (box == nullptr) {
                // One of litehtml's own elements, which notes nothing: as litehtml draws it.
                return;
            }
            kept = box->_clipsOfContents;
            break;
        }
    }
    _container = container;
    _lifted = container->liftClips(kept);
}

OverflowClippingBox::OutsideClips::~OutsideClips() {
    if (_container != nullptr) {
        _container->putClipsBack(std::move(_lifted));
    }
}

} // namespace platform::web
