// The drawn bars of the containers: a strip with a background and places side by side, each
// with a title, a picture or both. A touch that ends in the place it began in taps that place;
// places that are off take no taps.
//
// Everything a place shows stays inside it. A tab bar stacks each place's picture above its
// title and shrinks a title that does not fit (down to stackedMinimumTitleSize) before it
// shortens it; other bars show a place's picture in its title's stead, and shorten titles
// that do not fit with an ellipsis at their end.
#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

class BarButtonItem;

class BarView : public View {
public:
    static constexpr float titleSize = 15;
    // The titles under the pictures of a stacking bar, and how far they may shrink.
    static constexpr float stackedTitleSize = 10;
    static constexpr float stackedMinimumTitleSize = 8;
    // The room kept free at each side of a place's content.
    static constexpr double placePadding = 2;
    // Where a stacking bar puts the top of a picture, and the bottom of a title.
    static constexpr double stackedImageTop = 4;
    static constexpr double stackedTitleBottom = 2;

    struct Place {
        std::string title;
        // Share of the bar's width; the places' shares add up to at most 1.
        double left = 0;
        double width = 0;
        FontWeight weight = FontWeight::regular;
        bool highlighted = false;
        bool enabled = true;
        // The item the place shows, if any (to find where it is).
        const BarButtonItem *item = nullptr;
        // A picture of the main bundle (white shapes on a clear ground), drawn in the colour
        // of the place's title; none when empty or when the bundle has no such picture.
        std::string imageName = {};
        // A picture of the place's own (a button's image, white shapes on a clear ground),
        // drawn like a named one and before it.
        std::optional<Image> picture = {};
    };

    explicit BarView(const Rect &frame = {});

    void setPlaces(std::vector<Place> places) {
        _places = std::move(places);
        setNeedsDisplay();
    }
    const std::vector<Place> &places() const { return _places; }
    // Where the place showing the item is, in the bar's coordinates.
    std::optional<Rect> rectOfItem(const BarButtonItem &item) const;
    // The colour of highlighted titles (a tint); others are light grey.
    void setTint(const Colour &tint) { setDrawn(_tint, tint); }
    // Pictures above titles (a tab bar), rather than in their stead.
    void setStacksImages(bool stacks) { setDrawn(_stacksImages, stacks); }
    void setOnTap(std::function<void(std::size_t place)> onTap) { _onTap = std::move(onTap); }

    // The picture of the name at the window's scale (scale 1 outside a window), or none.
    const std::optional<Image> &image(const std::string &name);
    // What the place shows as its picture: its own, else the named one, else none.
    const std::optional<Image> &pictureOf(const Place &place);

    void draw(Canvas &canvas, const Rect &frameInWindow, float alpha) override;
    void touchesBegan(const TouchList &touches) override;
    void touchesEnded(const TouchList &touches) override;
    void touchesCancelled(const TouchList &touches) override;

private:
    // The place under a point of the bar, or none.
    std::optional<std::size_t> placeAt(Point point) const;
    void drawStacked(Canvas &canvas, const Place &place, const Rect &box, const Colour &colour,
                     float alpha);
    void drawSingle(Canvas &canvas, const Place &place, const Rect &box, const Colour &colour,
                    float alpha);

    std::vector<Place> _places;
    Colour _tint{0.3f, 0.6f, 1, 1};
    bool _stacksImages = false;
    std::function<void(std::size_t)> _onTap;
    std::optional<std::size_t> _pressed;
    std::map<std::string, std::optional<Image>> _images;
    double _imageScale = 0;
};

} // namespace platform::ui
