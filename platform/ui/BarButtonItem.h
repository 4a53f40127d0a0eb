// A button of a navigation bar or toolbar: a title or an image (or a system item), a style, a
// title weight, a tag, a width (0: as wide as its content), or a view of the caller's own in
// its place, and the action a tap on it sends while it is enabled.
#pragma once

#include "platform/ui/FontWeight.h"
#include "platform/ui/Image.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform::ui {

class View;

class BarButtonItem {
public:
    // Numbered as the calling code stores them.
    enum class Style { plain = 0, bordered = 1 };

    explicit BarButtonItem(std::string title = {}, Style style = Style::plain)
        : _title(std::move(title)), _style(style) {}
    BarButtonItem(Image image, Style style) : _image(std::move(image)), _style(style) {}
    // An item that shows the caller's view, at the view's own size.
    explicit BarButtonItem(std::shared_ptr<View> customView)
        : _style(Style::plain), _customView(std::move(customView)) {}

    const std::string &title() const { return _title; }
    void setTitle(std::string title) { _title = std::move(title); }
    const std::optional<Image> &image() const { return _image; }
    void setImage(std::optional<Image> image) { _image = std::move(image); }
    Style style() const { return _style; }
    FontWeight titleWeight() const { return _titleWeight; }
    void setTitleWeight(FontWeight weight) { _titleWeight = weight; }
    int systemItem() const { return _systemItem; }
    void setSystemItem(int item) { _systemItem = item; }
    // The glyph a system item shows without a title: a picture of the main bundle (drawn by
    // tools/make_icons.py); empty for items that have none.
    std::string systemImageName() const {
        constexpr int refresh = 13;
        return _systemItem == refresh ? "system_item_refresh.png" : std::string();
    }
    int tag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    double width() const { return _width; }
    void setWidth(double width) { _width = width; }
    const std::shared_ptr<View> &customView() const { return _customView; }
    void setAction(std::function<void(BarButtonItem &)> action) { _action = std::move(action); }

    // A tap: the action runs when the item is enabled and has one.
    void tap() {
        if (_enabled && _action) {
            _action(*this);
        }
    }

private:
    std::string _title;
    std::optional<Image> _image;
    Style _style;
    FontWeight _titleWeight = FontWeight::regular;
    int _systemItem = -1; // none
    int _tag = 0;
    bool _enabled = true;
    double _width = 0;
    std::shared_ptr<View> _customView;
    std::function<void(BarButtonItem &)> _action;
};

} // namespace platform::ui
