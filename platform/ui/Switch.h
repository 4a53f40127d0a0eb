// An on-off switch: a tap turns it over and tells the handler; setting it from code does not.
#pragma once

#include "platform/ui/View.h"

#include <functional>

namespace platform::ui {

class Switch : public View {
public:
    static constexpr Size size{51, 31};

    explicit Switch(const Rect &frame = {{0, 0}, size}) : View(frame) {}

    bool isOn() const { return _on; }
    void setOn(bool on) { setDrawn(_on, on); }
    void setOnChange(std::function<void(bool on)> handler) { _onChange = std::move(handler); }

    void touchesBegan(const TouchList &) override {}
    void touchesEnded(const TouchList &touches) override;
    void draw(Canvas &canvas, const Rect &frameInWindow, float alpha) override;

private:
    bool _on = false;
    std::function<void(bool)> _onChange;
};

} // namespace platform::ui
