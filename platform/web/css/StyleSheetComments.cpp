// One pass over the sheet; quotes do not hide a comment from litehtml either.
#include "platform/web/css/StyleSheetComments.h"

namespace platform::web {

std::string styleSheetWithoutComments(std::string_view css) {
    std::string text;
    text.reserve(css.size());
    for (std::size_t at = 0; at < css.size(); ++at) {
        if (css[at] == '/' && at + 1 < css.size() && css[at + 1] == '*') {
            const std::size_t end = css.find("*/", at + 2);
            if (end == std::string_view::npos) {
                break;
            }
            text += ' ';
            at = end + 1;
            continue;
        }
        text += css[at];
    }
    return text;
}

} // namespace platform::web
