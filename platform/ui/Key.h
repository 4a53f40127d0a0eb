// The keys that editing views act on, whatever the keyboard they come from; text itself
// arrives as UTF-8, already composed by the input method.
#pragma once

namespace platform::ui {

enum class Key {
    enter,
    backspace,
    deleteForward,
    left,
    right,
    home,
    end,
    copy,
    cut,
    paste,
    selectAll,
    // Answers a dialog with its cancel button, as Return answers it with its default one.
    escape,
};

} // namespace platform::ui
