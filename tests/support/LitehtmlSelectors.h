// litehtml's own reading of a style sheet, through its public interface: the compound selectors
// of each selector it makes (what the sheet's scan must never find fewer of).
#pragma once

#include "platform/web/WebDocumentContainer.h"

#include <litehtml/litehtml.h>

#include <string>
#include <vector>

namespace testsupport {

inline std::vector<int> litehtmlSelectors(const std::string &css) {
    static litehtml::context context;
    platform::web::WebDocumentContainer container({});
    const litehtml::document::ptr document =
        litehtml::document::createFromString("", &container, &context);
    litehtml::css sheet;
    sheet.parse_stylesheet(css.c_str(), "", document, nullptr);
    std::vector<int> compounds;
    for (const litehtml::css_selector::ptr &selector : sheet.selectors()) {
        int count = 0;
        for (const litehtml::css_selector *part = selector.get(); part != nullptr;
             part = part->m_left.get()) {
            ++count;
        }
        compounds.push_back(count);
    }
    return compounds;
}

} // namespace testsupport
