// A view of text over several lines, wrapped at its width, that says how large it needs to be
// for a width (size-that-fits), as screens size their text views to the text.
#pragma once

#include "platform/ui/Label.h"

namespace platform::ui {

class TextView : public Label {
public:
    explicit TextView(const Rect &frame = {}) : Label(frame) {
        setNumberOfLines(0);
        setAlignment(Alignment::left);
    }

    // The width given and the height the wrapped text needs at it (the height given is no
    // limit).
    Size sizeThatFits(Size size) const { return {size.width, Label::sizeThatFits(size).height}; }
};

} // namespace platform::ui
