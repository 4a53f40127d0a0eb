// A view that shows text in the window's face, aligned in its bounds and centred vertically:
// one line unless told to wrap (numberOfLines 0: as many lines as the width needs, at spaces
// and line breaks); a line wider than the bounds is shortened with an ellipsis at its end.
#pragma once

#include "platform/ui/View.h"

#include <string>
#include <vector>

namespace platform::ui {

class Label : public View {
public:
    enum class Alignment { left, centre, right };

    using View::View;

    const std::string &text() const { return _text; }
    void setText(std::string text) { setDrawn(_text, std::move(text)); }
    float fontSize() const { return _fontSize; }
    void setFontSize(float size) { setDrawn(_fontSize, size); }
    FontWeight fontWeight() const { return _fontWeight; }
    void setFontWeight(FontWeight weight) { setDrawn(_fontWeight, weight); }
    const Colour &textColour() const { return _textColour; }
    void setTextColour(const Colour &colour) { setDrawn(_textColour, colour); }
    Alignment alignment() const { return _alignment; }
    void setAlignment(Alignment alignment) { setDrawn(_alignment, alignment); }

    int numberOfLines() const { return _numberOfLines; }
    void setNumberOfLines(int lines) { setDrawn(_numberOfLines, lines); }
    // The lines the text takes within a width, and their size.
    std::vector<std::string> lines(double width) const;
    Size sizeThatFits(Size size) const;

    void draw(Canvas &canvas, const Rect &frameInWindow, float alpha) override;

private:
    std::string _text;
    float _fontSize = 17;
    FontWeight _fontWeight = FontWeight::regular;
    Colour _textColour{0, 0, 0, 1};
    Alignment _alignment = Alignment::left;
    int _numberOfLines = 1;
};

} // namespace platform::ui
