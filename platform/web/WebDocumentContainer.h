// What litehtml lays a page out with and draws it through: the window's text faces (DejaVu Sans,
// regular and bold, measured as the windows draw them), the page's style sheets and pictures
// as far as they have arrived, and a canvas of the view tree to draw onto. Resources the page
// names but the container does not hold yet are asked for through a hook (a style sheet the
// hook gives at once is read at once); a picture that failed is left out, with no room taken.
// Table cells span at most maximumSpan columns and rows, as browsers read colspan, and style
// elements give litehtml their sheets without comments (StyleElement). Media queries are read
// as a desktop browser in its light scheme reads them (MediaQueryListForLitehtml), and tested again
// when the view's size changes. A colour litehtml cannot read never paints black: the container
// reads for it those it asks about, and its sheets and elements spell for it, leave out or judge
// the others (ColourCheckedElements). The web view and the trial of its pages (WebPageTrialRun)
// build pages with it alike. One thread at a time.
#pragma once

#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"

#include <litehtml/litehtml.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace platform::web {

class WebDocumentContainer final : public litehtml::document_container {
public:
    struct Hooks {
        // The page names a style sheet or a picture (an absolute address) not held yet.
        std::function<void(const std::string &url)> wantStyleSheet;
        std::function<void(const std::string &url)> wantImage;
        // A link was clicked: its absolute address.
        std::function<void(const std::string &url)> followLink;
        // The page links a style sheet or shows a picture (an img element's) not held yet, at
        // the absolute address: seen as the page is read, before litehtml asks for any, so that
        // all of them can be on their way while litehtml waits for the first sheet.
        std::function<void(const std::string &url)> expectStyleSheet;
        std::function<void(const std::string &url)> expectImage;
    };

    // The style every page starts from: block elements, headings, lists, tables, links.
    static const char *const defaultStyleSheet;
    // litehtml's context with the default style sheet read, which every page shares. Made on
    // first use and kept for the process.
    static litehtml::context &sharedContext();
    // colspan and rowspan above this are read as this: litehtml makes a table's grid as wide
    // as its widest row's spans, some 70 bytes a cell.
    static constexpr int maximumSpan = 1000;

    explicit WebDocumentContainer(Hooks hooks);

    // The address relative addresses of the page are resolved against.
    void setPageUrl(const std::string &url);
    std::string resolve(const std::string &address) const;
    // The size of the view the page is laid out for, in points. A new size has the page built
    // last test its media queries again (litehtml tests the view's size alone:
    // MediaQueryListForLitehtml), so that the layout that follows is the one a browser makes at
    // that size.
    void setClientSize(int width, int height);

    // Whether the address has been answered (with a style sheet, a picture or a failure).
    bool holds(const std::string &url) const;
    // Held as given; litehtml imports it with its colours made readable (StyleSheetForLitehtml).
    void setStyleSheet(const std::string &url, std::string text);
    // The text of a style sheet held; null when there is none (also when it failed).
    const std::string *styleSheet(const std::string &url) const;
    // Before each build: imports that would read a sheet already being read, or lie deeper than
    // the depth (the page's own links and style at depth one), import nothing.
    void beginBuild(std::size_t maximumImportDepth);
    void setImage(const std::string &url, ui::Image image);
    // A picture known by its size alone, laid out at that size and drawn as a picture of a
    // clear pixel: the page trial lays pages out with pictures it never decodes.
    void setImageSize(const std::string &url, ui::Size size);
    // The size a picture held shows at; none when there is none (also when it failed).
    std::optional<ui::Size> imageSize(const std::string &url) const;
    // The pixels of the pictures held, and letting them all go.
    std::uint64_t imagePixels() const { return _imagePixels; }
    void forgetImages();
    // A style sheet that failed counts as empty, a picture that failed is left out, until
    // forgetFailures, when the next page may try them again.
    void setFailed(const std::string &url);
    void forgetFailures() { _failed.clear(); }

    // Between these, litehtml's drawing goes onto the canvas, with alpha.
    void beginDrawing(ui::Canvas &canvas, float alpha);
    void endDrawing();
    // The clips litehtml has set and not yet taken off, innermost last. A box drawn outside some
    // of them (a fixed box, OverflowClippingElement) takes those after the first `kept` off the
    // canvas while it draws, and puts them back after.
    std::size_t clipCount() const { return _clips.size(); }
    std::vector<ui::Rect> liftClips(std::size_t kept);
    void putClipsBack(std::vector<ui::Rect> lifted);

    // --- litehtml::document_container
    litehtml::uint_ptr create_font(const litehtml::tchar_t *faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics *fm) override;
    void delete_font(litehtml::uint_ptr font) override;
    int text_width(const litehtml::tchar_t *text, litehtml::uint_ptr font) override;
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t *text, litehtml::uint_ptr font,
                   litehtml::web_color color, const litehtml::position &pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override { return 16; }
    const litehtml::tchar_t *get_default_font_name() const override { return "DejaVu Sans"; }
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker &marker) override;
    void load_image(const litehtml::tchar_t *src, const litehtml::tchar_t *baseurl,
                    bool redraw_on_ready) override;
    void get_image_size(const litehtml::tchar_t *src, const litehtml::tchar_t *baseurl,
                        litehtml::size &size) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint &bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders &borders,
                      const litehtml::position &draw_pos, bool root) override;
    void set_caption(const litehtml::tchar_t *) override {}
    void set_base_url(const litehtml::tchar_t *base_url) override;
    void link(const std::shared_ptr<litehtml::document> &,
              const litehtml::element::ptr &) override {}
    void on_anchor_click(const litehtml::tchar_t *url, const litehtml::element::ptr &) override;
    void set_cursor(const litehtml::tchar_t *) override {}
    void transform_text(litehtml::tstring &text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring &text, const litehtml::tstring &url,
                    litehtml::tstring &baseurl) override;
    void set_clip(const litehtml::position &pos, const litehtml::border_radiuses &bdr_radius,
                  bool valid_x, bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position &client) const override;
    // Elements that judge the colours litehtml cannot read (ColourCheckedElements).
    std::shared_ptr<litehtml::element>
    create_element(const litehtml::tchar_t *tag_name, const litehtml::string_map &,
                   const std::shared_ptr<litehtml::document> &doc) override;
    void get_media_features(litehtml::media_features &media) const override;
    void get_language(litehtml::tstring &language, litehtml::tstring &culture) const override;
    // A colour value litehtml does not read itself (hsl(), names its table lacks), read as a
    // browser reads it (LitehtmlColourReading).
    litehtml::tstring resolve_color(const litehtml::tstring &colour) const override;

private:
    struct Font {
        float size;
        ui::FontWeight weight;
        unsigned decoration;
        int ascent;
    };

    // A picture and the size it shows at (its own, or the size given alone).
    struct Picture {
        ui::Image image;
        ui::Size size;
    };

    std::string resolve(const char *address, const char *base) const;
    const Picture *picture(const std::string &url) const;
    // Whether the sheet at the absolute address, imported from the sheet at the base (empty for
    // the page's own links and style), may be read now.
    bool mayImport(const std::string &absolute, const std::string &base);
    // A link element's style sheet, an img element's picture, or a base element's address, as
    // the element is made.
    void expectResourceOf(const char *tag, const litehtml::string_map &attributes);
    ui::Colour colour(const litehtml::web_color &colour) const;

    Hooks _hooks;
    std::string _pageUrl;
    std::string _baseUrl;
    // The base element's address as the elements are made, before litehtml reads them.
    std::string _baseUrlAhead;
    // The page built last, known by its elements, which the container makes.
    std::weak_ptr<litehtml::document> _document;
    int _clientWidth = 0;
    int _clientHeight = 0;
    std::vector<std::unique_ptr<Font>> _fonts;
    std::map<std::string, std::string> _styleSheets;
    // The sheets being read, outermost first: litehtml reads an imported sheet while it reads
    // the one that imports it, and names that one as the import's base. Each by its normalised
    // address, or as written where it has none.
    std::vector<std::string> _importing;
    bool _importCutLogged = false;
    std::size_t _maximumImportDepth = 0;
    std::map<std::string, Picture> _images;
    std::uint64_t _imagePixels = 0;
    std::set<std::string> _failed;
    ui::Canvas *_canvas = nullptr;
    float _alpha = 1;
    std::vector<ui::Rect> _clips;
};

} // namespace platform::web
