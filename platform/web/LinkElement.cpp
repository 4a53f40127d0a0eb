// The media attribute is changed as it is set, before litehtml reads the element's attributes.
#include "platform/web/LinkElement.h"

#include "platform/web/css/AsciiLowerCase.h"
#include "platform/web/css/MediaQueryListForLitehtml.h"

#include <string>

namespace platform::web {

void LinkElement::set_attr(const char *name, const char *value) {
    if (name != nullptr && value != nullptr && equalsInLowerCase(name, "media")) {
        el_link::set_attr(name, mediaQueryListForLitehtml(value).c_str());
    } else {
        el_link::set_attr(name, value);
    }
}

} // namespace platform::web
