// A link element whose media attribute litehtml reads as a browser reads it
// (MediaQueryListForLitehtml): litehtml hands a linked style sheet to the document with the
// attribute as it stands.
#pragma once

// litehtml's own headers need its whole interface before them.
#include <litehtml/litehtml.h>

#include <litehtml/el_link.h>

#include <memory>

namespace platform::web {

class LinkElement final : public litehtml::el_link {
public:
    explicit LinkElement(const std::shared_ptr<litehtml::document> &document) : el_link(document) {}

    void set_attr(const char *name, const char *value) override;
};

} // namespace platform::web
