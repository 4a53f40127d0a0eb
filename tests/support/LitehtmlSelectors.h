// litehtml's own reading of a style sheet as the web view gives it one (without its comments),
// through its public interface: the compound selectors of each selector it makes (what the
// sheet's scan must never find fewer of).
#pragma once

#include "platform/web/StyleSheetScan.h"
#include "platform/web/WebDocumentContainer.h"

#include <litehtml/litehtml.h>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

namespace testsupport {

inline std::vector<int> litehtmlSelectors(const std::string &css) {
    static litehtml::context context;
    platform::web::WebDocumentContainer container({});
    const litehtml::document::ptr document =
        litehtml::document::createFromString("", &container, &context);
    litehtml::css sheet;
    // litehtml throws on some shapes (a media query of "("); the web view then fails the page,
    // and what it read up to there is all it spent.
    try {
        sheet.parse_stylesheet(platform::web::styleSheetWithoutComments(css).c_str(), "", document,
                               nullptr);
    } catch (const std::exception &) {
    }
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

// How many selectors the scan of a sheet counted: those of every reading of every rule.
inline std::uint64_t scannedSelectors(const platform::web::StyleSheetScan &scan) {
    std::uint64_t selectors = 0;
    for (const platform::web::GeneratedTextRule &rule : scan.declarations) {
        selectors += rule.subjects.size() * rule.reads;
    }
    return selectors;
}

} // namespace testsupport
