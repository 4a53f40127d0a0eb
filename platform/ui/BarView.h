// The drawn bars of the containers: a strip with a background and titled places side by
// side. A touch that ends in the place it began in taps that place; places that are off
// take no taps.
#pragma once

#include "platform/ui/View.h"

#include <optional>

#include <functional>
#include <string>
#include <vector>

namespace platform::ui {

class BarButtonItem;

class BarView : public View {
public:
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
    };

    explicit BarView(const Rect &frame = {});

    void setPlaces(std::vector<Place> places) { _places = std::move(places); }
    const std::vector<Place> &places() const { return _places; }
    // Where the place showing the item is, in the bar's coordinates.
    std::optional<Rect> rectOfItem(const BarButtonItem &item) const;
    // The colour of highlighted titles (a tint); others are light grey.
    void setTint(const Colour &tint) { _tint = tint; }
    void setOnTap(std::function<void(std::size_t place)> onTap) { _onTap = std::move(onTap); }

    void draw(Canvas &canvas, const Rect &frameInWindow, float alpha) override;
    void touchesBegan(const TouchList &touches) override;
    void touchesEnded(const TouchList &touches) override;
    void touchesCancelled(const TouchList &touches) override;

private:
    // The place under a point of the bar, or none.
    std::optional<std::size_t> placeAt(Point point) const;

    std::vector<Place> _places;
    Colour _tint{0.3f, 0.6f, 1, 1};
    std::function<void(std::size_t)> _onTap;
    std::optional<std::size_t> _pressed;
};

} // namespace platform::ui
