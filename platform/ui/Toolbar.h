// A bar of bar button items side by side from the left: images and titles drawn in their slots,
// the items' own views placed in theirs. A touch that ends on the item it began on taps it.
#pragma once

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform::ui {

class Toolbar : public View {
public:
    static constexpr double height = 44;
    // The space before the first item, and between items.
    static constexpr double margin = 8;
    static constexpr double spacing = 10;
    static constexpr float titleSize = 15;

    explicit Toolbar(const Rect &frame = {});

    // Replaces the items; their views join the toolbar, the views of the items before leave.
    void setItems(std::vector<std::shared_ptr<BarButtonItem>> items);
    const std::vector<std::shared_ptr<BarButtonItem>> &items() const { return _items; }
    void setTint(const Colour &tint) { setDrawn(_tint, tint); }
    // Where each item sat when last drawn, in the toolbar's coordinates, in their order: an
    // item is as wide as its width, else as its view, image or title (measured in drawing).
    const std::vector<Rect> &itemSlots() const { return _slots; }

    void draw(Canvas &canvas, const Rect &frameInWindow, float alpha) override;
    void touchesBegan(const TouchList &touches) override;
    void touchesEnded(const TouchList &touches) override;
    void touchesCancelled(const TouchList &touches) override;

private:
    void placeItems(const Canvas &canvas);
    std::optional<std::size_t> itemAt(Point point) const;

    std::vector<std::shared_ptr<BarButtonItem>> _items;
    Colour _tint{1, 1, 1, 1};
    std::vector<Rect> _slots;
    std::optional<std::size_t> _pressed;
};

} // namespace platform::ui
