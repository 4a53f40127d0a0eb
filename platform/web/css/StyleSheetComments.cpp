// One pass over the sheet, reading strings as CSS reads them: from a quote to the next of its
// kind that no "\" escapes, or to a line break.
#include "platform/web/css/StyleSheetComments.h"

namespace platform::web {

std::string styleSheetWithoutComments(std::string_view css) {
    std::string text;
    text.reserve(css.size());
    char quote = 0;
    for (std::size_t at = 0; at < css.size(); ++at) {
        const char c = css[at];
        const bool opensComment = c == '/' && at + 1 < css.size() && css[at + 1] == '*';
        if (quote != 0) {
            if (c == '\\' && at + 1 < css.size()) {
                text += c;
                text += css[++at];
                continue;
            }
            if (c == quote || c == '\n') {
                quote = 0;
            } else if (opensComment) {
                // litehtml would read a comment from here to the next "*/", strings or not.
                text += "/\\";
                continue;
            }
            text += c;
            continue;
        }
        if (opensComment) {
            const std::size_t end = css.find("*/", at + 2);
            if (end == std::string_view::npos) {
                break;
            }
            text += ' ';
            at = end + 1;
            continue;
        }
        if (c == '"' || c == '\'') {
            quote = c;
        }
        text += c;
    }
    return text;
}

} // namespace platform::web
