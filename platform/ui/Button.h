// A custom button: a title and an image for each state (a state without its own shows the
// normal one's), and actions for the touch events the caller asks for. A touch that ends inside
// the button (with some slack around it, as a finger is wide) is a touch up inside.
#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/View.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

class Button : public View {
public:
    // States and events, numbered as the calling code combines them.
    enum State : unsigned {
        normal = 0,
        highlighted = 1u << 0,
        disabled = 1u << 1,
        selected = 1u << 2
    };
    enum Event : unsigned {
        touchDown = 1u << 0,
        touchUpInside = 1u << 6,
        touchUpOutside = 1u << 7,
        touchCancel = 1u << 8,
    };
    // How far outside its bounds a touch still counts as inside.
    static constexpr double touchSlack = 20;

    using View::View;

    void setTitle(std::string title, unsigned state = normal) {
        setDrawn(_titles[state], std::move(title));
    }
    void setImage(std::optional<Image> image, unsigned state = normal);
    void setTitleColour(const Colour &colour) { setDrawn(_titleColour, colour); }
    // The title and image the button shows in its current state.
    const std::string &currentTitle() const;
    const Image *currentImage() const;
    unsigned state() const;

    bool isEnabled() const { return _enabled; }
    void setEnabled(bool enabled) { setDrawn(_enabled, enabled); }
    bool isSelected() const { return _selected; }
    void setSelected(bool selected) { setDrawn(_selected, selected); }
    bool isHighlighted() const { return _highlighted; }

    // action runs for each of the events (a mask of Event) while the button is enabled.
    void addTarget(std::function<void(Button &)> action, unsigned events);
    // Runs the actions registered for the event, as a touch would.
    void sendActions(Event event);

    void draw(Canvas &canvas, const Rect &frameInWindow, float alpha) override;
    void touchesBegan(const TouchList &touches) override;
    void touchesMoved(const TouchList &touches) override;
    void touchesEnded(const TouchList &touches) override;
    void touchesCancelled(const TouchList &touches) override;

private:
    bool isNear(const Touch &touch) const;

    std::map<unsigned, std::string> _titles;
    std::map<unsigned, Image> _images;
    Colour _titleColour{1, 1, 1, 1};
    bool _enabled = true;
    bool _selected = false;
    bool _highlighted = false;
    struct Target {
        std::function<void(Button &)> action;
        unsigned events;
    };
    std::vector<Target> _targets;
};

} // namespace platform::ui
