// A style element whose sheet reaches litehtml without its comments (StyleSheetComments) and
// with its colours made readable to litehtml (StyleSheetForLitehtml), under its media
// attribute read as a browser reads it (MediaQueryListForLitehtml; litehtml's own passes over the
// attribute), read otherwise as litehtml reads one: the text of everything inside, in order, that
// of elements within it too (in svg a style element may hold elements), whatever its namespace.
#pragma once

// litehtml's own headers need its whole interface before them.
#include <litehtml/litehtml.h>

#include <litehtml/el_style.h>

#include <memory>
#include <optional>
#include <string>

namespace platform::web {

class StyleElement final : public litehtml::el_style {
public:
    explicit StyleElement(const std::shared_ptr<litehtml::document> &document)
        : el_style(document) {}

    bool appendChild(const ptr &child) override;
    // litehtml's style element keeps no attributes: its media attribute was never read.
    void set_attr(const char *name, const char *value) override;
    void parse_attributes() override;

private:
    litehtml::elements_vector _children;
    std::optional<std::string> _media;
};

} // namespace platform::web
