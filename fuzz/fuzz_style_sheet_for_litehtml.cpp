// Reads arbitrary bytes as a style sheet and as a style attribute's declarations, the way the web
// view hands style to litehtml (StyleSheetForLitehtml). Neither may crash or hang, and what
// they give litehtml must keep to the promise: the selectors litehtml reads are the same, a
// colour of a rule (but one with a "{" among its declarations) or of the attribute is either
// the one it was or one litehtml reads as browsers read it, the text grows in proportion (a
// shorthand written as longhands, media queries as litehtml's), litehtml throws on no sheet it
// is given that it read as written, and a second pass changes nothing.
#include "platform/web/WebDocumentContainer.h"
#include "platform/web/css/LitehtmlColourReading.h"
#include "platform/web/css/StyleSheetForLitehtml.h"

#include <litehtml/litehtml.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void finding(const char *what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Each colour of the changed declarations is the original's or one litehtml reads as browsers do.
void expectColoursKeptOrReadable(const std::string &original, const std::string &changed) {
    litehtml::style before;
    before.add(original.c_str(), nullptr, nullptr);
    litehtml::style after;
    after.add(changed.c_str(), nullptr, nullptr);
    for (const char *property : platform::web::litehtmlColourProperties) {
        const char *was = before.get_property(property);
        const char *is = after.get_property(property);
        if (is != nullptr && (was == nullptr || std::string_view(was) != is) &&
            platform::web::litehtmlReadingOf(is) == platform::web::ColourReading::misread) {
            finding("a colour litehtml misreads was made");
        }
    }
}

// The longhands of a shorthand of a dozen bytes take some 200, or 300 with !important; a media
// query of a few dozen bytes may stand for 16 queries of litehtml's, some 250 bytes each.
void expectGrowthWithin(std::string_view original, std::string_view changed) {
    constexpr std::size_t mostGrowth = 64;
    if (changed.size() > mostGrowth * original.size() + mostGrowth) {
        finding("the text grew more than 64-fold");
    }
}

// The rules litehtml reads of a sheet without comments (it goes round for ever over some; the
// web view takes them out before litehtml sees a sheet). Empty when litehtml throws on it.
std::shared_ptr<litehtml::css> litehtmlRules(const std::string &sheet) {
    static litehtml::context context;
    static platform::web::WebDocumentContainer container({});
    static const litehtml::document::ptr document =
        litehtml::document::createFromString("", &container, &context);
    auto rules = std::make_shared<litehtml::css>();
    try {
        rules->parse_stylesheet(sheet.c_str(), "", document, nullptr);
    } catch (const std::exception &) {
        return nullptr;
    }
    return rules;
}

std::string selectorOf(const litehtml::css_selector &selector) {
    std::string text;
    for (const litehtml::css_selector *part = &selector; part != nullptr;
         part = part->m_left.get()) {
        text += part->m_right.m_tag + "/" + std::to_string(part->m_right.m_attrs.size()) + " ";
    }
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);

    const std::string sheet = platform::web::styleSheetForLitehtml(text);
    expectGrowthWithin(text, sheet);
    if (platform::web::styleSheetForLitehtml(sheet) != sheet) {
        finding("a second pass over the sheet changed it");
    }
    if (text.find("/*") == std::string::npos) {
        const std::shared_ptr<litehtml::css> before = litehtmlRules(text);
        const std::shared_ptr<litehtml::css> after = litehtmlRules(sheet);
        // Where litehtml throws on what was written (`@media({`), it may read what it is given
        // (`@media not all {`), as a browser reads the sheet: the page shows instead of failing.
        if (before != nullptr && after == nullptr) {
            finding("litehtml throws on the sheet it is given, not on the one written");
        }
        if (before != nullptr) {
            if (before->selectors().size() != after->selectors().size()) {
                finding("litehtml reads another number of selectors");
            }
            for (std::size_t rule = 0; rule < before->selectors().size(); ++rule) {
                const litehtml::css_selector &was = *before->selectors()[rule];
                const litehtml::css_selector &is = *after->selectors()[rule];
                if (selectorOf(was) != selectorOf(is)) {
                    finding("litehtml reads another selector");
                }
                // A declaration holding a "{" stays as it is, and may give a colour litehtml
                // misreads once a later one is gone.
                if (was.m_style.find('{') == std::string::npos) {
                    expectColoursKeptOrReadable(was.m_style, is.m_style);
                }
            }
        }
    }

    const std::string declarations = platform::web::declarationsForLitehtml(text);
    expectGrowthWithin(text, declarations);
    if (platform::web::declarationsForLitehtml(declarations) != declarations) {
        finding("a second pass over the declarations changed them");
    }
    expectColoursKeptOrReadable(text, declarations);
    return 0;
}
