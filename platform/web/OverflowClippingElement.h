// Elements whose boxes clip what they hold as a browser clips it (CSS Overflow 3), where litehtml
// 0.6 clips the content box of every element whose `overflow` is not visible, both ways, over
// every box drawn inside it. A browser:
//
// - reads each axis (overflow-x, overflow-y, as the style rewriter gives them:
//   OverflowForLitehtml): `clip` beside a visible axis clips that axis alone;
// - clips only a block container's box (a block, an inline block, a list item, a table cell or
//   caption), at its padding edge: overflow on a link, a span, a table or a row clips nothing
//   (litehtml clipped a link's text to nothing);
// - clips a box placed outside the flow only by the boxes it is placed in: a fixed box by none,
//   an absolutely placed one by its containing block (its nearest positioned ancestor) and the
//   boxes inside that, never by those around it;
// - lays a scroll container (an axis hidden, scroll or auto: litehtml is told `overflow: hidden`,
//   which makes it lay the box's floats inside it) beside the floats before it only where it
//   fits: where they leave no room, below them (litehtml put it beside a float of the full width
//   at no width at all, and clipped its text away);
// - takes the root's and the body's overflow for the viewport's, clipping neither box.
//
// The elements clip through their container's clips; a box that is not clipped by those around
// it takes them off the container's canvas while it draws (WebDocumentContainer::liftClips).
#pragma once

// litehtml's own headers need its whole interface before them.
#include <litehtml/litehtml.h>

#include "platform/ui/Rect.h"
#include "platform/web/css/OverflowForLitehtml.h"

#include <cstddef>
#include <memory>
#include <string_view>
#include <vector>

namespace platform::web {

class WebDocumentContainer;

// What every such element shares, whatever litehtml class it is of.
class OverflowClippingBox {
public:
    virtual ~OverflowClippingBox() = default;

protected:
    // How the box clips, from its style (a viewport's box and a box that is no block container
    // never clip).
    static OverflowClip clipOf(const litehtml::element &element);
    // Clips the box while what it holds is drawn: its padding box, along the axes that clip.
    void beginClip(litehtml::element &element, int x, int y, const OverflowClip &clip);
    void endClip(litehtml::element &element, const OverflowClip &clip);

    // While a positioned box is drawn: the clips of the boxes around it that do not hold it in
    // place (WebDocumentContainer::liftClips), put back when it is done.
    class OutsideClips {
    public:
        explicit OutsideClips(const litehtml::element &element);
        ~OutsideClips();
        OutsideClips(const OutsideClips &) = delete;
        OutsideClips &operator=(const OutsideClips &) = delete;

    private:
        WebDocumentContainer *_container = nullptr;
        std::vector<ui::Rect> _lifted;
    };

private:
    // The container's clips while this box draws what it holds, its own among them: those the
    // boxes it holds in place (absolutely placed ones) are drawn under.
    std::size_t _clipsOfContents = 0;
};

// Not final: the web view judges its colours as every element's (ColourCheckedElements).
template <class Element>
class OverflowClippingElement : public Element, public OverflowClippingBox {
public:
    using Element::Element;

    // litehtml's `overflow`: whether the box is a scroll container.
    const char *get_style_property(const char *name, bool inherited,
                                   const char *defaultValue) const override {
        if (name != nullptr && std::string_view(name) == "overflow") {
            _clip = clipOf(*this);
            return _clip.scrollContainer ? "hidden" : "visible";
        }
        return Element::get_style_property(name, inherited, defaultValue);
    }

    // A scroll container of no width of its own beside floats needs a point at least: litehtml
    // then lays it below those that leave it none.
    void calc_outlines(int parentWidth) override {
        Element::calc_outlines(parentWidth);
        if (this->m_overflow != litehtml::overflow_visible && this->m_css_width.is_predefined() &&
            this->m_pos.width < 1) {
            this->m_pos.width = 1;
        }
    }

    void draw_children(litehtml::uint_ptr hdc, int x, int y, const litehtml::position *clip,
                       litehtml::draw_flag flag, int zindex) override {
        // litehtml would clip the content box both ways.
        const litehtml::overflow kept = this->m_overflow;
        this->m_overflow = litehtml::overflow_visible;
        beginClip(*this, x, y, _clip);
        Element::draw_children(hdc, x, y, clip, flag, zindex);
        endClip(*this, _clip);
        this->m_overflow = kept;
    }

    void draw(litehtml::uint_ptr hdc, int x, int y, const litehtml::position *clip) override {
        const OutsideClips outside(*this);
        Element::draw(hdc, x, y, clip);
    }

    void draw_stacking_context(litehtml::uint_ptr hdc, int x, int y, const litehtml::position *clip,
                               bool withPositioned) override {
        const OutsideClips outside(*this);
        Element::draw_stacking_context(hdc, x, y, clip, withPositioned);
    }

private:
    // Read with litehtml's `overflow` as it reads the element's style.
    mutable OverflowClip _clip;
};

} // namespace platform::web
