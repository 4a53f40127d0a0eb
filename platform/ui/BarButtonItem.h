// A button of a navigation bar or toolbar: a title (or a system item), a style, a tag, a
// width (0: as wide as its content), and the action a tap on it sends while it is enabled.
#pragma once

#include <functional>
#include <string>

namespace platform::ui {

class BarButtonItem {
public:
    enum class Style { plain, bordered };

    explicit BarButtonItem(std::string title = {}, Style style = Style::plain)
        : _title(std::move(title)), _style(style) {}

    const std::string &title() const { return _title; }
    void setTitle(std::string title) { _title = std::move(title); }
    Style style() const { return _style; }
    int systemItem() const { return _systemItem; }
    void setSystemItem(int item) { _systemItem = item; }
    int tag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { _enabled = enabled; }
    double width() const { return _width; }
    void setWidth(double width) { _width = width; }
    void setAction(std::function<void(BarButtonItem &)> action) { _action = std::move(action); }

    // A tap: the action runs when the item is enabled and has one.
    void tap() {
        if (_enabled && _action) {
            _action(*this);
        }
    }

private:
    std::string _title;
    Style _style;
    int _systemItem = -1; // none
    int _tag = 0;
    bool _enabled = true;
    double _width = 0;
    std::function<void(BarButtonItem &)> _action;
};

} // namespace platform::ui
