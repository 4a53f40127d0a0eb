// A view that shows one line of text in the window's face, aligned in its bounds and centred
// vertically; text that does not fit runs past the bounds.
#pragma once

#include "platform/ui/View.h"

#include <string>

namespace platform::ui {

class Label : public View {
public:
    enum class Alignment { left, centre, right };

    using View::View;

    const std::string &text() const { return _text; }
    void setText(std::string text) { _text = std::move(text); }
    float fontSize() const { return _fontSize; }
    void setFontSize(float size) { _fontSize = size; }
    FontWeight fontWeight() const { return _fontWeight; }
    void setFontWeight(FontWeight weight) { _fontWeight = weight; }
    const Colour &textColour() const { return _textColour; }
    void setTextColour(const Colour &colour) { _textColour = colour; }
    Alignment alignment() const { return _alignment; }
    void setAlignment(Alignment alignment) { _alignment = alignment; }

    void draw(Canvas &canvas, const Rect &frameInWindow, float alpha) override;

private:
    std::string _text;
    float _fontSize = 17;
    FontWeight _fontWeight = FontWeight::regular;
    Colour _textColour{0, 0, 0, 1};
    Alignment _alignment = Alignment::left;
};

} // namespace platform::ui
