// litehtml's element classes with the style attribute filtered as it is set (its comments taken
// out as from a sheet, then the style rewriter), and the colours judged where litehtml asks an
// element for a property (get_style_property, which every colour litehtml draws goes through,
// text and list markers by their parent).
#include "platform/web/ColourCheckedElements.h"

#include "platform/web/LinkElement.h"
#include "platform/web/OverflowClippingElement.h"
#include "platform/web/StyleElement.h"
#include "platform/web/TableCellElement.h"
#include "platform/web/css/LitehtmlColourReading.h"
#include "platform/web/css/StyleSheetComments.h"
#include "platform/web/css/StyleSheetForLitehtml.h"

#include <litehtml/el_anchor.h>
#include <litehtml/el_body.h>
#include <litehtml/el_break.h>
#include <litehtml/el_div.h>
#include <litehtml/el_font.h>
#include <litehtml/el_image.h>
#include <litehtml/el_para.h>
#include <litehtml/el_table.h>
#include <litehtml/el_tr.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace platform::web {
namespace {

bool isColourProperty(std::string_view name) {
    return name.ends_with("color") &&
           std::find(std::begin(litehtmlColourProperties), std::end(litehtmlColourProperties),
                     name) != std::end(litehtmlColourProperties);
}

// The colour property as the element holds it when its own value is one litehtml does not read
// as browsers do: what the element's keyword stands for, or else unset, as a browser takes a
// value that turns out no colour once var() is replaced: the parent's colour for color, none
// for a background, and for a border the border's initial colour, the element's own.
const char *colourInPlaceOf(const litehtml::element &element, std::string_view name,
                            ColourReading reading, const char *defaultValue) {
    const auto elementsColour = [&] {
        return element.get_style_property("color", true, defaultValue);
    };
    if (name == "color") {
        const litehtml::element::ptr parent = element.parent();
        return reading == ColourReading::initial || !parent
                   ? defaultValue
                   : parent->get_style_property("color", true, defaultValue);
    }
    if (name == "background-color") {
        return reading == ColourReading::currentColour ? elementsColour() : defaultValue;
    }
    return elementsColour();
}

template <class Element> class ColourChecked final : public Element {
public:
    template <class... More>
    explicit ColourChecked(const std::shared_ptr<litehtml::document> &document, More... more)
        : Element(document, more...) {}

    void set_attr(const char *name, const char *value) override {
        if (name != nullptr && value != nullptr && std::string_view(name) == "style") {
            // litehtml takes no comment out of an attribute: a value would hold it, unread.
            Element::set_attr(name,
                              declarationsForLitehtml(styleSheetWithoutComments(value)).c_str());
        } else {
            Element::set_attr(name, value);
        }
    }

    const char *get_style_property(const char *name, bool inherited,
                                   const char *defaultValue) const override {
        const char *value = Element::get_style_property(name, inherited, defaultValue);
        // Only the element's own value is judged here: an inherited one its owner judged.
        if (value == nullptr || name == nullptr || !isColourProperty(name) ||
            value != this->m_style.get_property(name)) {
            return value;
        }
        const ColourReading reading = litehtmlReadingOf(value);
        if (reading == ColourReading::asBrowsersRead) {
            return value;
        }
        // A colour litehtml misreads (a custom property's, a legacy attribute's) that the
        // container may read.
        if (std::optional<std::string> spelt = speltForContainer(value);
            reading == ColourReading::misread && spelt &&
            litehtmlReadingOf(*spelt) == ColourReading::asBrowsersRead) {
            // litehtml reads what it is given at once, before it asks for the property again.
            std::string &held = _spelt[name];
            held = std::move(*spelt);
            return held.c_str();
        }
        return colourInPlaceOf(*this, name, reading, defaultValue);
    }

private:
    mutable std::map<std::string, std::string, std::less<>> _spelt;
};

using ElementMaker = std::shared_ptr<litehtml::element> (*)(
    const std::shared_ptr<litehtml::document> &, int maximumSpan);

template <class Element>
std::shared_ptr<litehtml::element> makeElement(const std::shared_ptr<litehtml::document> &document,
                                               int) {
    return std::make_shared<Element>(document);
}

std::shared_ptr<litehtml::element>
makeTableCell(const std::shared_ptr<litehtml::document> &document, int maximumSpan) {
    return std::make_shared<ColourChecked<OverflowClippingElement<TableCellElement>>>(document,
                                                                                      maximumSpan);
}

// litehtml's classes by tag (document::create_element), or the web view's own for them; every
// other tag is an html_tag. None: litehtml's own is made.
constexpr std::pair<std::string_view, ElementMaker> classesByTag[] = {
    {"a", makeElement<ColourChecked<OverflowClippingElement<litehtml::el_anchor>>>},
    {"base", nullptr},
    {"body", makeElement<ColourChecked<OverflowClippingElement<litehtml::el_body>>>},
    {"br", makeElement<ColourChecked<OverflowClippingElement<litehtml::el_break>>>},
    {"div", makeElement<ColourChecked<OverflowClippingElement<litehtml::el_div>>>},
    {"font", makeElement<ColourChecked<OverflowClippingElement<litehtml::el_font>>>},
    {"html", makeElement<ColourChecked<OverflowClippingElement<litehtml::html_tag>>>},
    {"img", makeElement<ColourChecked<OverflowClippingElement<litehtml::el_image>>>},
    {"li", nullptr},
    {"link", makeElement<LinkElement>},
    {"p", makeElement<ColourChecked<OverflowClippingElement<litehtml::el_para>>>},
    {"script", nullptr},
    {"style", makeElement<StyleElement>},
    {"table", makeElement<ColourChecked<OverflowClippingElement<litehtml::el_table>>>},
    {"td", makeTableCell},
    {"th", makeTableCell},
    {"title", nullptr},
    {"tr", makeElement<ColourChecked<OverflowClippingElement<litehtml::el_tr>>>},
};

} // namespace

std::shared_ptr<litehtml::element>
colourCheckedElement(const char *tag, const std::shared_ptr<litehtml::document> &document,
                     int maximumSpan) {
    const std::string_view name = tag != nullptr ? tag : "";
    const auto found = std::find_if(std::begin(classesByTag), std::end(classesByTag),
                                    [name](const auto &entry) { return entry.first == name; });
    if (found == std::end(classesByTag)) {
        return makeElement<ColourChecked<OverflowClippingElement<litehtml::html_tag>>>(document,
                                                                                       maximumSpan);
    }
    return found->second != nullptr ? found->second(document, maximumSpan) : nullptr;
}

} // namespace platform::web
