// What the shell adds to text views: the size a text view needs for a width, asked afresh each
// time (the text may have changed since), despite the name.
#pragma once

#include "platform/ui/TextView.h"

class SLTextView {
public:
    static platform::ui::Size cachingSizeThatFits(const platform::ui::TextView &textView,
                                                  platform::ui::Size size) {
        return textView.sizeThatFits(size);
    }
};
