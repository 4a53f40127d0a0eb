// litehtml's container over the view tree's canvas and the window's text faces.
#include "platform/web/WebDocumentContainer.h"

#include "platform/log/SystemLog.h"
#include "platform/ui/TextMetrics.h"
#include "platform/web/ColourCheckedElements.h"
#include "platform/web/NormalisedAddress.h"
#include "platform/web/css/LitehtmlColourReading.h"
#include "platform/web/css/StyleSheetForLitehtml.h"

#include <litehtml/url.h>

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cmath>
#include <cstring>
#include <utility>

namespace platform::web {

// Based on the usual rendering of HTML elements; litehtml itself knows none of it. A table's
// head and foot are groups of rows as its body is, in the page's order: litehtml 0.6 lays
// header and footer groups out as no rows at all and draws their text over the body's top.
const char *const WebDocumentContainer::defaultStyleSheet = R"css(
html, address, blockquote, body, dd, div, dl, dt, fieldset, form, frame, frameset, h1, h2, h3,
h4, h5, h6, noframes, ol, p, ul, center, dir, hr, menu, pre, header, footer, nav, section,
article, aside, main, figure, figcaption { display: block; }
li { display: list-item; }
head, style, script, title, meta, link, base, template { display: none; }
table { display: table; border-collapse: separate; border-spacing: 2px; }
tr { display: table-row; }
thead, tbody, tfoot { display: table-row-group; }
col { display: table-column; }
colgroup { display: table-column-group; }
td, th { display: table-cell; padding: 1px; vertical-align: inherit; }
caption { display: table-caption; text-align: center; }
th { font-weight: bold; text-align: center; }
body { margin: 8px; color: black; line-height: normal; }
h1 { font-size: 2em; margin: .67em 0; }
h2 { font-size: 1.5em; margin: .75em 0; }
h3 { font-size: 1.17em; margin: .83em 0; }
h4, p, blockquote, ul, fieldset, form, ol, dl, dir, menu { margin: 1.12em 0; }
h5 { font-size: .83em; margin: 1.5em 0; }
h6 { font-size: .75em; margin: 1.67em 0; }
h1, h2, h3, h4, h5, h6, b, strong { font-weight: bold; }
blockquote { margin-left: 40px; margin-right: 40px; }
i, cite, em, var, address { font-style: italic; }
pre, tt, code, kbd, samp { font-family: monospace; }
pre { white-space: pre; }
big { font-size: 1.17em; }
small, sub, sup { font-size: .83em; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
s, strike, del { text-decoration: line-through; }
hr { border: 1px inset; margin: .5em 0; }
ol, ul, dir, menu, dd { margin-left: 40px; }
ol { list-style-type: decimal; }
ul { list-style-type: disc; }
ul ul, ol ul { list-style-type: circle; }
ol ul, ul ol, ul ul, ol ol { margin-top: 0; margin-bottom: 0; }
u, ins { text-decoration: underline; }
a { color: #0645ad; text-decoration: underline; cursor: pointer; }
center { text-align: center; }
img { display: inline-block; }
br { display: block; }
)css";

// The context is built once, in a function-local static whose initialisation the language runs
// only once even across threads. It is never deleted, so it stays valid to the end of the process.
litehtml::context &WebDocumentContainer::sharedContext() {
    static litehtml::context *const context = [] {
        auto *made = new litehtml::context;
        made->load_master_stylesheet(defaultStyleSheet);
        return made;
    }();
    return *context;
}

namespace {

// CSS weights of 600 and above draw bold and all others regular: 500 gives regular, 700 gives
// bold.
ui::FontWeight weightOf(int weight) {
    return weight >= 600 ? ui::FontWeight::bold : ui::FontWeight::regular;
}

// litehtml's whole-pixel box becomes the canvas's rectangle of doubles, with origin and size kept
// as they are.
ui::Rect rectOf(const litehtml::position &position) {
    return {{static_cast<double>(position.x), static_cast<double>(position.y)},
            {static_cast<double>(position.width), static_cast<double>(position.height)}};
}

} // namespace

WebDocumentContainer::WebDocumentContainer(Hooks hooks) : _hooks(std::move(hooks)) {}

// A new page drops both base addresses, because a base element belongs to the page that held it.
void WebDocumentContainer::setPageUrl(const std::string &url) {
    _pageUrl = url;
    _baseUrl.clear();
    _baseUrlAhead.clear();
}

std::string WebDocumentContainer::resolve(const std::string &address) const {
    return resolve(address.c_str(), nullptr);
}

std::string WebDocumentContainer::resolve(const char *address, const char *base) const {
    // The base element's address wins over the page's. A non-empty base from litehtml, such as an
    // imported sheet's address, is resolved against that first, and the address is then resolved
    // against the result. A null address is read as an empty one.
    std::string from = _baseUrl.empty() ? _pageUrl : _baseUrl;
    if (base != nullptr && base[0] != '\0') {
        from = litehtml::resolve(litehtml::url(from), litehtml::url(base)).string();
    }
    return litehtml::resolve(litehtml::url(from), litehtml::url(address ? address : "")).string();
}

void WebDocumentContainer::setClientSize(int width, int height) {
    // Setting the same size again changes nothing, so media queries are rerun only for a real
    // change. The page may already be gone, which the weak pointer shows.
    const bool changed = width != _clientWidth || height != _clientHeight;
    _clientWidth = width;
    _clientHeight = height;
    // litehtml tests the page's media queries when it builds the page and again only when told.
    if (const litehtml::document::ptr document = _document.lock(); changed && document) {
        document->media_changed();
    }
}

bool WebDocumentContainer::holds(const std::string &url) const {
    // An address counts as answered by a sheet, a picture or a failure. Hooks are not asked about
    // it again until forgetFailures or forgetImages clears it.
    return _styleSheets.contains(url) || _images.contains(url) || _failed.contains(url);
}

void WebDocumentContainer::setStyleSheet(const std::string &url, std::string text) {
    // A second sheet at the same address replaces the first.
    _styleSheets[url] = std::move(text);
}

const std::string *WebDocumentContainer::styleSheet(const std::string &url) const {
    const auto found = _styleSheets.find(url);
    return found != _styleSheets.end() ? &found->second : nullptr;
}

void WebDocumentContainer::beginBuild(std::size_t maximumImportDepth) {
    // Each build starts with no sheets being read and may log one cut import again.
    _importing.clear();
    _importCutLogged = false;
    _maximumImportDepth = maximumImportDepth;
}

namespace {

std::uint64_t pixelsOf(const ui::Image &image) {
    // Width times height is taken in 64 bits. A 70000 by 70000 picture gives 4.9e9, which a 32-bit
    // int cannot hold.
    return std::uint64_t(image.pixels().width()) * std::uint64_t(image.pixels().height());
}

// What a picture known by its size alone is drawn as.
const ui::Image &clearPixel() {
    // One 1 by 1 image, made on first use and never freed, is shared by every picture known by its
    // size alone.
    static const ui::Image *const pixel = new ui::Image(RgbaImage(1, 1), 1.0);
    return *pixel;
}

} // namespace

void WebDocumentContainer::setImage(const std::string &url, ui::Image image) {
    // The size is read before the image is moved into the map.
    const ui::Size size = image.size();
    // The pixels of a picture replaced at the same address come off the total first, so setting an
    // address twice counts it once.
    if (const auto held = _images.find(url); held != _images.end()) {
        _imagePixels -= pixelsOf(held->second.image);
    }
    _imagePixels += pixelsOf(image);
    _images.insert_or_assign(url, Picture{std::move(image), size});
}

void WebDocumentContainer::setImageSize(const std::string &url, ui::Size size) {
    // A size-only picture takes the pixels of any picture it replaces off the total and adds none
    // for the clear pixel.
    if (const auto held = _images.find(url); held != _images.end()) {
        _imagePixels -= pixelsOf(held->second.image);
    }
    _images.insert_or_assign(url, Picture{clearPixel(), size});
}

std::optional<ui::Size> WebDocumentContainer::imageSize(const std::string &url) const {
    const Picture *held = picture(url);
    return held != nullptr ? std::optional(held->size) : std::nullopt;
}

void WebDocumentContainer::forgetImages() {
    // The total is reset along with the map, so the two stay in step.
    _images.clear();
    _imagePixels = 0;
}

void WebDocumentContainer::setFailed(const std::string &url) {
    _failed.insert(url);
}

const WebDocumentContainer::Picture *WebDocumentContainer::picture(const std::string &url) const {
    const auto found = _images.find(url);
    return found != _images.end() ? &found->second : nullptr;
}

void WebDocumentContainer::beginDrawing(ui::Canvas &canvas, float alpha) {
    // Calls must pair, each beginDrawing with one endDrawing. The drawing callbacks write through
    // _canvas, so litehtml's drawing must run between them.
    assert(_canvas == nullptr);
    _canvas = &canvas;
    _alpha = alpha;
}

void WebDocumentContainer::endDrawing() {
    // Clips litehtml left set are taken off, so the canvas's clip stack ends as it began.
    for (; !_clips.empty(); _clips.pop_back()) {
        _canvas->popClip();
    }
    _canvas = nullptr;
}

std::vector<ui::Rect> WebDocumentContainer::liftClips(std::size_t kept) {
    std::vector<ui::Rect> lifted;
    // Innermost first: with five clips and kept at two, the canvas and the list both lose clips
    // five, four and three, returned in that order.
    for (; _clips.size() > kept; _clips.pop_back()) {
        _canvas->popClip();
        lifted.push_back(_clips.back());
    }
    return lifted;
}

void WebDocumentContainer::putClipsBack(std::vector<ui::Rect> lifted) {
    // Walking the list backwards pushes the outermost clip first. liftClips(k) followed by
    // putClipsBack therefore restores both stacks as they were.
    for (auto clip = lifted.rbegin(); clip != lifted.rend(); ++clip) {
        _canvas->pushClip(*clip);
        _clips.push_back(*clip);
    }
}

ui::Colour WebDocumentContainer::colour(const litehtml::web_color &colour) const {
    // Channels of 0 to 255 become 0 to 1, so 128 gives about 0.502.
    return {colour.red / 255.0f, colour.green / 255.0f, colour.blue / 255.0f,
            colour.alpha / 255.0f};
}

// The face name is ignored, and every font is the window's face at this size and weight. The font
// is owned by _fonts, and its handle is its address, valid until delete_font.
litehtml::uint_ptr WebDocumentContainer::create_font(const litehtml::tchar_t *, int size,
                                                     int weight, litehtml::font_style italic,
                                                     unsigned int decoration,
                                                     litehtml::font_metrics *fm) {
    // The faces have no italic: slanted text shows upright.
    const float points = static_cast<float>(std::max(size, 1));
    auto font = std::make_unique<Font>(Font{points, weightOf(weight), decoration, 0});
    font->ascent = static_cast<int>(std::lround(ui::ascent(points, font->weight)));
    if (fm != nullptr) {
        fm->height = static_cast<int>(std::lround(ui::lineHeight(points, font->weight)));
        fm->ascent = font->ascent;
        fm->descent = fm->height - fm->ascent;
        // The x-height is taken as half the measured height of "x".
        fm->x_height =
            static_cast<int>(std::lround(ui::measureText("x", points, font->weight).height * 0.5));
        fm->draw_spaces = italic == litehtml::fontStyleItalic || decoration != 0;
    }
    _fonts.push_back(std::move(font));
    return reinterpret_cast<litehtml::uint_ptr>(_fonts.back().get());
}

void WebDocumentContainer::delete_font(litehtml::uint_ptr font) {
    // A handle that matches no held font removes nothing.
    std::erase_if(_fonts, [font](const std::unique_ptr<Font> &held) {
        return reinterpret_cast<litehtml::uint_ptr>(held.get()) == font;
    });
}

int WebDocumentContainer::text_width(const litehtml::tchar_t *text, litehtml::uint_ptr handle) {
    // The handle must be one create_font returned and delete_font has not yet removed.
    const auto &font = *reinterpret_cast<const Font *>(handle);
    return static_cast<int>(std::lround(ui::measureText(text, font.size, font.weight).width));
}

void WebDocumentContainer::draw_text(litehtml::uint_ptr, const litehtml::tchar_t *text,
                                     litehtml::uint_ptr handle, litehtml::web_color color,
                                     const litehtml::position &pos) {
    const auto &font = *reinterpret_cast<const Font *>(handle);
    const ui::Colour shade = colour(color);
    _canvas->drawText({static_cast<double>(pos.x), static_cast<double>(pos.y)}, text, font.size,
                      font.weight, shade, _alpha);
    // One pixel of line per 14 points, and never under one: 16 points gives round(1.14), which is
    // 1, and 32 points gives round(2.29), which is 2.
    const double thickness = std::max(1.0, std::round(static_cast<double>(font.size) / 14));
    const auto line = [&](double y) {
        _canvas->fillRect(
            {{static_cast<double>(pos.x), y}, {static_cast<double>(pos.width), thickness}}, shade,
            _alpha);
    };
    if (font.decoration & litehtml::font_decoration_underline) {
        // The underline sits one pixel below the baseline, which lies an ascent below the top of
        // the text.
        line(pos.y + font.ascent + 1);
    }
    if (font.decoration & litehtml::font_decoration_linethrough) {
        // The line-through is drawn at 65% of the ascent down from the top of the text.
        line(pos.y + font.ascent * 0.65);
    }
    if (font.decoration & litehtml::font_decoration_overline) {
        line(pos.y);
    }
}

int WebDocumentContainer::pt_to_px(int pt) const {
    // Converts at 96 pixels to 72 points, with integer division cutting the result down: 10 points
    // gives 960 / 72, which is 13.
    return pt * 96 / 72;
}

void WebDocumentContainer::draw_list_marker(litehtml::uint_ptr,
                                            const litehtml::list_marker &marker) {
    const ui::Rect box = rectOf(marker.pos);
    // A marker picture that has not arrived, or failed, draws nothing. No bullet is drawn in its
    // place.
    if (!marker.image.empty()) {
        if (const Picture *held = picture(resolve(marker.image.c_str(), marker.baseurl))) {
            _canvas->drawImage(box, held->image, _alpha);
        }
        return;
    }
    const ui::Colour shade = colour(marker.color);
    const double radius = std::min(box.size.width, box.size.height) / 2;
    switch (marker.marker_type) {
    case litehtml::list_style_type_disc:
        _canvas->drawCircle(box.centre(), radius, shade, _alpha, true);
        break;
    case litehtml::list_style_type_circle:
        _canvas->drawCircle(box.centre(), radius - 0.5, shade, _alpha, false);
        break;
    case litehtml::list_style_type_square:
        _canvas->fillRect(box, shade, _alpha);
        break;
    default:
        // Numbered markers are text, which litehtml draws itself.
        break;
    }
}

void WebDocumentContainer::load_image(const litehtml::tchar_t *src,
                                      const litehtml::tchar_t *baseurl, bool) {
    const std::string url = resolve(src, baseurl);
    if (!holds(url) && _hooks.wantImage) {
        _hooks.wantImage(url);
    }
}

void WebDocumentContainer::get_image_size(const litehtml::tchar_t *src,
                                          const litehtml::tchar_t *baseurl, litehtml::size &size) {
    // A picture that is not held, or that failed, is reported as 0 by 0 and so takes no room.
    size.width = 0;
    size.height = 0;
    if (const Picture *held = picture(resolve(src, baseurl))) {
        size.width = static_cast<int>(std::lround(held->size.width));
        size.height = static_cast<int>(std::lround(held->size.height));
    }
}

void WebDocumentContainer::draw_background(litehtml::uint_ptr,
                                           const litehtml::background_paint &bg) {
    // A fully transparent colour is skipped, and any other fills the whole clip box.
    if (bg.color.alpha > 0) {
        _canvas->fillRect(rectOf(bg.clip_box), colour(bg.color), _alpha);
    }
    if (bg.image.empty()) {
        return;
    }
    const Picture *held = picture(resolve(bg.image.c_str(), bg.baseurl.c_str()));
    // A tile with no width or height has nothing to repeat.
    if (held == nullptr || bg.image_size.width <= 0 || bg.image_size.height <= 0) {
        return;
    }
    // One picture repeated over the box, however many times it fits: the canvas draws the
    // part that shows. litehtml gives the first copy's place on the canvas, not in its box.
    const ui::Rect tile{
        {static_cast<double>(bg.position_x), static_cast<double>(bg.position_y)},
        {static_cast<double>(bg.image_size.width), static_cast<double>(bg.image_size.height)}};
    ui::Rect area = rectOf(bg.clip_box);
    // Cuts the area down to the tile along one axis. An area from 0 to 300 and a tile from 50 to
    // 150 give from 50 and span 100. A tile outside the area gives span 0.
    const auto onlyOnce = [](double &from, double &span, double tileFrom, double tileSpan) {
        const double to = std::min(from + span, tileFrom + tileSpan);
        from = std::max(from, tileFrom);
        span = std::max(0.0, to - from);
    };
    // no-repeat and repeat-y show the picture once across. The next test does the same down for
    // no-repeat and repeat-x.
    if (bg.repeat != litehtml::background_repeat_repeat &&
        bg.repeat != litehtml::background_repeat_repeat_x) {
        onlyOnce(area.origin.x, area.size.width, tile.left(), tile.size.width);
    }
    if (bg.repeat != litehtml::background_repeat_repeat &&
        bg.repeat != litehtml::background_repeat_repeat_y) {
        onlyOnce(area.origin.y, area.size.height, tile.top(), tile.size.height);
    }
    _canvas->drawImageRepeated(area, held->image, tile, _alpha);
}

void WebDocumentContainer::draw_borders(litehtml::uint_ptr, const litehtml::borders &borders,
                                        const litehtml::position &draw_pos, bool) {
    // Every style that shows is drawn solid.
    const auto side = [&](const litehtml::border &border, ui::Rect rect) {
        if (border.width > 0 && border.style != litehtml::border_style_none &&
            border.style != litehtml::border_style_hidden) {
            _canvas->fillRect(rect, colour(border.color), _alpha);
        }
    };
    // Each side is a strip along the edge of the box, its width the border's width. Where two
    // sides meet, both strips cover the corner.
    const ui::Rect box = rectOf(draw_pos);
    side(borders.top, {box.origin, {box.size.width, static_cast<double>(borders.top.width)}});
    side(borders.bottom, {{box.origin.x, box.bottom() - borders.bottom.width},
                          {box.size.width, static_cast<double>(borders.bottom.width)}});
    side(borders.left, {box.origin, {static_cast<double>(borders.left.width), box.size.height}});
    side(borders.right, {{box.right() - borders.right.width, box.origin.y},
                         {static_cast<double>(borders.right.width), box.size.height}});
}

void WebDocumentContainer::set_base_url(const litehtml::tchar_t *base_url) {
    // Resolved against the page's address. A null or empty base clears it, and resolve falls back
    // to the page's address.
    _baseUrl = base_url != nullptr && base_url[0] != '\0'
                   ? litehtml::resolve(litehtml::url(_pageUrl), litehtml::url(base_url)).string()
                   : std::string();
}

void WebDocumentContainer::on_anchor_click(const litehtml::tchar_t *url,
                                           const litehtml::element::ptr &) {
    // The link resolves against the base in force when it is clicked.
    if (_hooks.followLink && url != nullptr) {
        _hooks.followLink(resolve(url, nullptr));
    }
}

void WebDocumentContainer::transform_text(litehtml::tstring &text, litehtml::text_transform tt) {
    // Works byte by byte. Each byte goes through unsigned char, because a UTF-8 byte above 127 as
    // a negative char cannot be passed to toupper or tolower.
    const auto each = [&text](int (*change)(int)) {
        for (char &c : text) {
            c = static_cast<char>(change(static_cast<unsigned char>(c)));
        }
    };
    switch (tt) {
    case litehtml::text_transform_uppercase:
        each(std::toupper);
        break;
    case litehtml::text_transform_lowercase:
        each(std::tolower);
        break;
    case litehtml::text_transform_capitalize:
        // Only the first byte of the text litehtml passes is raised.
        if (!text.empty()) {
            text[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(text[0])));
        }
        break;
    default:
        break;
    }
}

namespace {

// One sheet, however its address is spelt.
std::string sheetKey(const std::string &absolute) {
    const std::optional<NormalisedAddress> address = NormalisedAddress::of(absolute);
    // The key is built from the scheme, authority and path alone, so addresses that
    // NormalisedAddress reads alike share a key. An address it cannot read is its own key.
    return address ? address->scheme + "://" + address->authority + address->path : absolute;
}

} // namespace

bool WebDocumentContainer::mayImport(const std::string &absolute, const std::string &base) {
    // The importing sheet is the innermost still being read: those above it on the way in are
    // read to their end.
    const std::string importer = base.empty() ? std::string() : sheetKey(base);
    // Sheets above the importer have been read to their end. Importing from a then drops b from
    // [a, b]. An empty base, meaning the page's own link or style, empties the stack.
    while (!_importing.empty() && _importing.back() != importer) {
        _importing.pop_back();
    }
    const std::string key = sheetKey(absolute);
    const bool loop = std::find(_importing.begin(), _importing.end(), key) != _importing.end();
    // Depth counts the sheets already being read. With a largest depth of 3, a stack of [a, b]
    // lets a third sheet in. A page's own link goes in at depth one.
    if (!loop && _importing.size() < _maximumImportDepth) {
        return true;
    }
    // One line a build: a sheet may import itself a thousand times.
    if (std::exchange(_importCutLogged, true)) {
    } else if (loop) {
        systemLog(LogLevel::warning, "%s imports %s, which is being read already: left out",
                  base.c_str(), absolute.c_str());
    } else {
        systemLog(LogLevel::warning, "%s imports %s deeper than %zu style sheets: left out",
                  base.c_str(), absolute.c_str(), _maximumImportDepth);
    }
    return false;
}

void WebDocumentContainer::import_css(litehtml::tstring &text, const litehtml::tstring &url,
                                      litehtml::tstring &baseurl) {
    const std::string absolute = resolve(url.c_str(), baseurl.c_str());
    // The hook may give the sheet at once through setStyleSheet. The lookup below follows it, so
    // such a sheet is read in this same call.
    if (!holds(absolute) && _hooks.wantStyleSheet) {
        _hooks.wantStyleSheet(absolute);
    }
    if (const auto found = _styleSheets.find(absolute);
        found != _styleSheets.end() && mayImport(absolute, baseurl)) {
        // Pushed only after mayImport has trimmed the stack, so the new sheet lies above its
        // importer.
        _importing.push_back(sheetKey(absolute));
        text = styleSheetForLitehtml(found->second);
    }
    // litehtml resolves this sheet's own addresses against baseurl and passes it back as the base
    // of its imports, which mayImport matches on the stack.
    baseurl = absolute;
}

void WebDocumentContainer::set_clip(const litehtml::position &pos,
                                    const litehtml::border_radiuses &, bool valid_x, bool valid_y) {
    // An axis litehtml marks as not valid is opened to plus or minus a million points, so the clip
    // limits only the other axis. Corner radii are ignored.
    constexpr double far = 1e6;
    ui::Rect rect = rectOf(pos);
    if (!valid_x) {
        rect.origin.x = -far;
        rect.size.width = 2 * far;
    }
    if (!valid_y) {
        rect.origin.y = -far;
        rect.size.height = 2 * far;
    }
    // Each clip goes on the canvas and on _clips together, keeping the two at the same depth for
    // liftClips and endDrawing.
    _canvas->pushClip(rect);
    _clips.push_back(rect);
}

void WebDocumentContainer::del_clip() {
    // A call with no clip set does nothing.
    if (!_clips.empty()) {
        _canvas->popClip();
        _clips.pop_back();
    }
}

void WebDocumentContainer::get_client_rect(litehtml::position &client) const {
    client = litehtml::position(0, 0, _clientWidth, _clientHeight);
}

std::shared_ptr<litehtml::element>
WebDocumentContainer::create_element(const litehtml::tchar_t *tag_name,
                                     const litehtml::string_map &attributes,
                                     const std::shared_ptr<litehtml::document> &doc) {
    // Remembers the page so that setClientSize can have its media queries tested again.
    _document = doc;
    // Each element is looked at for its resource as it is made, before litehtml reads any of them.
    expectResourceOf(tag_name, attributes);
    return colourCheckedElement(tag_name, doc, maximumSpan);
}

void WebDocumentContainer::expectResourceOf(const char *tag,
                                            const litehtml::string_map &attributes) {
    if (tag == nullptr) {
        return;
    }
    const auto attribute = [&attributes](const char *name) -> const std::string * {
        const auto found = attributes.find(name);
        return found != attributes.end() ? &found->second : nullptr;
    };
    // As litehtml reads the elements later, in the same order: a base element's address
    // (set_base_url) resolves the addresses after it; a link is a style sheet's only by
    // rel="stylesheet" as written.
    const auto absolute = [this](const std::string &address) {
        return litehtml::resolve(litehtml::url(_baseUrlAhead.empty() ? _pageUrl : _baseUrlAhead),
                                 litehtml::url(address))
            .string();
    };
    const auto expect = [this](const std::function<void(const std::string &)> &hook,
                               const std::string &url) {
        if (hook && !holds(url)) {
            hook(url);
        }
    };
    if (std::strcmp(tag, "base") == 0) {
        const std::string *href = attribute("href");
        // A base with no href, or an empty one, clears the early base, and later addresses resolve
        // against the page's address.
        _baseUrlAhead =
            href && !href->empty()
                ? litehtml::resolve(litehtml::url(_pageUrl), litehtml::url(*href)).string()
                : std::string();
    } else if (std::strcmp(tag, "link") == 0) {
        const std::string *rel = attribute("rel");
        const std::string *href = attribute("href");
        // Only a rel of exactly "stylesheet" counts. Other spellings or added words are not a
        // sheet.
        if (rel && *rel == "stylesheet" && href && !href->empty()) {
            expect(_hooks.expectStyleSheet, absolute(*href));
        }
    } else if (std::strcmp(tag, "img") == 0) {
        if (const std::string *src = attribute("src"); src && !src->empty()) {
            expect(_hooks.expectImage, absolute(*src));
        }
    }
}

litehtml::tstring WebDocumentContainer::resolve_color(const litehtml::tstring &colour) const {
    return colourForLitehtml(colour);
}

void WebDocumentContainer::get_media_features(litehtml::media_features &media) const {
    // The page's media queries reach litehtml with the rest of a desktop's features read
    // (MediaQueryListForLitehtml); litehtml tests the view's size, which is the device's here.
    media.type = litehtml::media_type_screen;
    // The view and the device both report the client size.
    media.width = _clientWidth;
    media.height = _clientHeight;
    media.device_width = _clientWidth;
    media.device_height = _clientHeight;
    // Eight bits a colour component, with no monochrome and no palette.
    media.color = 8;
    media.monochrome = 0;
    media.color_index = 0;
    media.resolution = 96;
}

void WebDocumentContainer::get_language(litehtml::tstring &language,
                                        litehtml::tstring &culture) const {
    // Every page is read as English, with no culture given.
    language = "en";
    culture.clear();
}

} // namespace platform::web
