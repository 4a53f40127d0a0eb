// The style element's sheet, read when litehtml parses the element's attributes, as its own does.
#include "platform/web/StyleElement.h"

#include "platform/web/StyleSheetComments.h"

namespace platform::web {

bool StyleElement::appendChild(const ptr &child) {
    _children.push_back(child);
    return true;
}

void StyleElement::parse_attributes() {
    litehtml::tstring text;
    for (const ptr &child : _children) {
        child->get_text(text);
    }
    get_document()->add_stylesheet(styleSheetWithoutComments(text).c_str(), nullptr,
                                   get_attr("media"));
}

} // namespace platform::web
