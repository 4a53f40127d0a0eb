// A litehtml container for tests and benchmarks of the web view's colours: it lays a page out,
// with the web view's default style, in a fixed face 8 points a letter wide and records what
// litehtml draws, one line each (text, backgrounds and borders that show, list markers, with their
// colours). Its elements are the web view's (ColourCheckedElements) or litehtml's own; colours
// litehtml does not read itself are answered as the web view answers them, and the sheets the page
// links come from a table.
#pragma once

#include "platform/web/ColourCheckedElements.h"
#include "platform/web/WebDocumentContainer.h"
#include "platform/web/css/LitehtmlColourReading.h"

#include <litehtml/litehtml.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

// Formats a colour as decimal "red,green,blue,alpha", e.g. opaque red gives "255,0,0,255"; the
// longest such text is 15 characters, well inside the 32-byte buffer.
inline std::string rgba(const litehtml::web_color &colour) {
    char text[32];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d", colour.red, colour.green, colour.blue,
                  colour.alpha);
    return text;
}

// Implements litehtml's container so that layout is deterministic: one fixed face, no images, a
// fixed 320 by 2000 screen; only the drawing calls leave a trace.
class RecordingLitehtmlContainer final : public litehtml::document_container {
public:
    // When checkedElements is false, create_element answers null and litehtml builds its own
    // elements; styleSheets is keyed by the exact url import_css receives.
    explicit RecordingLitehtmlContainer(bool checkedElements,
                                        std::map<std::string, std::string> styleSheets = {})
        : _checkedElements(checkedElements), _styleSheets(std::move(styleSheets)) {}

    // One entry per drawing call, in the order litehtml makes them, e.g. "text Hello 0,0,0,255";
    // tests compare against this list.
    std::vector<std::string> draws;

    // Every font is the same handle 1, and its metrics follow from the size alone: for the default
    // 16 the height is 16, the ascent 12 (16*4/5 rounded down), the descent 4 and the x-height 8.
    litehtml::uint_ptr create_font(const char *, int size, int, litehtml::font_style, unsigned,
                                   litehtml::font_metrics *metrics) override {
        if (metrics != nullptr) {
            metrics->height = size;
            metrics->ascent = size * 4 / 5;
            metrics->descent = size - metrics->ascent;
            metrics->x_height = size / 2;
        }
        return 1;
    }
    void delete_font(litehtml::uint_ptr) override {}
    // A fixed advance of 8 pixels per byte, so "Hello" is 40 wide; a multibyte UTF-8 character
    // counts once per byte.
    int text_width(const char *text, litehtml::uint_ptr) override {
        return 8 * static_cast<int>(std::strlen(text));
    }
    void draw_text(litehtml::uint_ptr, const char *text, litehtml::uint_ptr,
                   litehtml::web_color colour, const litehtml::position &) override {
        draws.push_back(std::string("text ") + text + " " + rgba(colour));
    }
    // Points and pixels are taken as equal.
    int pt_to_px(int pt) const override { return pt; }
    int get_default_font_size() const override { return 16; }
    const char *get_default_font_name() const override { return "sans"; }
    void draw_list_marker(litehtml::uint_ptr, const litehtml::list_marker &marker) override {
        draws.push_back("marker " + rgba(marker.color));
    }
    void load_image(const char *, const char *, bool) override {}
    // Images have no size, so they take no room in the layout.
    void get_image_size(const char *, const char *, litehtml::size &size) override {
        size.width = 0;
        size.height = 0;
    }
    // Fully transparent backgrounds are skipped, so an element without a background colour adds no
    // line.
    void draw_background(litehtml::uint_ptr, const litehtml::background_paint &paint) override {
        if (paint.color.alpha > 0) {
            draws.push_back("background " + rgba(paint.color));
        }
    }
    void draw_borders(litehtml::uint_ptr, const litehtml::borders &borders,
                      const litehtml::position &, bool) override {
        // Sides are recorded top, right, bottom, left; a side shows only with a positive width and
        // a style after hidden in litehtml's border_style enumeration, so hidden itself is
        // dropped.
        for (const litehtml::border *side :
             {&borders.top, &borders.right, &borders.bottom, &borders.left}) {
            if (side->width > 0 && side->style > litehtml::border_style_hidden) {
                draws.push_back("border " + rgba(side->color));
            }
        }
    }
    void set_caption(const char *) override {}
    void set_base_url(const char *) override {}
    void link(const std::shared_ptr<litehtml::document> &,
              const litehtml::element::ptr &) override {}
    void on_anchor_click(const char *, const litehtml::element::ptr &) override {}
    void set_cursor(const char *) override {}
    void transform_text(litehtml::tstring &, litehtml::text_transform) override {}
    // A url missing from the table yields empty CSS instead of a failure, so the page lays out
    // without that sheet.
    void import_css(litehtml::tstring &text, const litehtml::tstring &url,
                    litehtml::tstring &) override {
        const auto found = _styleSheets.find(url);
        text = found != _styleSheets.end() ? found->second : "";
    }
    void set_clip(const litehtml::position &, const litehtml::border_radiuses &, bool,
                  bool) override {}
    void del_clip() override {}
    // The same 320 by 2000 area the media features report and drawsOf lays out and clips to.
    void get_client_rect(litehtml::position &client) const override {
        client = litehtml::position(0, 0, 320, 2000);
    }
    std::shared_ptr<litehtml::element>
    create_element(const char *tag, const litehtml::string_map &,
                   const std::shared_ptr<litehtml::document> &document) override {
        // Checked elements come from the web view's factory with its maximumSpan limit.
        return _checkedElements
                   ? platform::web::colourCheckedElement(
                         tag, document, platform::web::WebDocumentContainer::maximumSpan)
                   : nullptr;
    }
    void get_media_features(litehtml::media_features &media) const override {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = 320;
        media.height = media.device_height = 2000;
        media.color = 8;
        media.resolution = 96;
    }
    void get_language(litehtml::tstring &language, litehtml::tstring &culture) const override {
        language = "en";
        culture.clear();
    }
    // Colour names are answered by the web view's own reading, so recorded colours match what the
    // web view would draw.
    litehtml::tstring resolve_color(const litehtml::tstring &colour) const override {
        return platform::web::colourForLitehtml(colour);
    }

private:
    bool _checkedElements;
    std::map<std::string, std::string> _styleSheets;
};

// litehtml's context with the web view's style every page starts from.
inline litehtml::context &litehtmlContext() {
    // Built on first use and never freed; the master stylesheet is parsed once and shared by every
    // document made here, and the local static's initialisation is thread-safe.
    static litehtml::context *const context = [] {
        auto *made = new litehtml::context;
        made->load_master_stylesheet(platform::web::WebDocumentContainer::defaultStyleSheet);
        return made;
    }();
    return *context;
}

inline litehtml::document::ptr built(const std::string &html,
                                     RecordingLitehtmlContainer &container) {
    // The container is passed by address, so it must outlive the returned document.
    return litehtml::document::createFromString(html.c_str(), &container, &litehtmlContext());
}

// The draws of the page laid out and drawn once.
inline std::vector<std::string> drawsOf(const std::string &html, bool checkedElements,
                                        std::map<std::string, std::string> styleSheets = {}) {
    RecordingLitehtmlContainer container(checkedElements, std::move(styleSheets));
    const litehtml::document::ptr document = built(html, container);
    // Layout at the client width comes before drawing; without render nothing has a position and
    // the draw records little or nothing.
    document->render(320);
    const litehtml::position clip(0, 0, 320, 2000);
    // The clip covers the whole client area, so every box within 2000 pixels of the top is drawn
    // and recorded.
    document->draw(0, 0, 0, &clip);
    return container.draws;
}

} // namespace testsupport
