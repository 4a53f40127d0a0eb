// The style element's sheet, read when litehtml parses the element's attributes, as its own does.
#include "platform/web/StyleElement.h"

#include "platform/web/css/AsciiLowerCase.h"
#include "platform/web/css/MediaQueryListForLitehtml.h"
#include "platform/web/css/StyleSheetComments.h"
#include "platform/web/css/StyleSheetForLitehtml.h"

namespace platform::web {

// Children are kept here, in order, so that parse_attributes can gather their text; returning true
// tells litehtml the child was taken.
bool StyleElement::appendChild(const ptr &child) {
    _children.push_back(child);
    return true;
}

// Only a media attribute with a name and a value is kept, its name matched in any case; a later
// one replaces an earlier, and no other attribute is stored.
void StyleElement::set_attr(const char *name, const char *value) {
    if (name != nullptr && value != nullptr && equalsInLowerCase(name, "media")) {
        _media = mediaQueryListForLitehtml(value);
    }
}

void StyleElement::parse_attributes() {
    litehtml::tstring text;
    for (const ptr &child : _children) {
        // Each child adds its text after the previous child's.
        child->get_text(text);
    }
    // Comments are removed before colours are rewritten; without a media attribute no media list
    // is passed.
    get_document()->add_stylesheet(styleSheetForLitehtml(styleSheetWithoutComments(text)).c_str(),
                                   nullptr, _media ? _media->c_str() : nullptr);
}

} // namespace platform::web
