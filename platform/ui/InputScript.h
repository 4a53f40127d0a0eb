// A script of input for a window: what a user does, one command a line, for tests, demonstrations
// and screenshots of a program run with or without a display. InputScriptPlayer replays it.
//
//   # a comment (a line whose first non-blank character is '#'); blank lines are skipped
//   tap X Y                 a click (the mouse as one touch) at a point of the window, in points,
//                           on the window as its next frame shows it (an alert the line
//                           before brought up takes it, drawn or not)
//   drag X1 Y1 X2 Y2 [S]    press at the first point, move to the second over S seconds
//                           (0.25 unless given), release there
//   key NAME                enter, backspace, delete, left, right, home, end, copy, cut, paste,
//                           select-all, escape
//   text WORDS              the rest of the line, as the input method composes it (UTF-8)
//   wait S                  lets the program run for S seconds
//   wait S until tap        lets it run until a tap that did not come from the script (a user's,
//                           another program's) has reached the window, for at most S seconds;
//                           each such wait takes one tap, also one that came before it
//   wait S until loaded     lets it run until the status bar shows no network activity (the
//                           loads the program shows, a page with its alert if it failed, have
//                           ended), for at most S seconds
//   focus in | focus out    the native window gains or loses the focus
//   background              the system sends the program to the background ...
//   foreground              ... and brings it back
//   rotate ORIENTATION      the device is turned: portrait, upside-down, landscape-left,
//                           landscape-right, face-up or face-down
//   screenshot FILE         the window's next frame as a PNG file
//
// A line that is not one of these is refused with its number and what is wrong with it; so is a
// time (S) beyond the longest run of a program, a day (86400 seconds). A UTF-8 byte order mark
// at the start (an editor's save) is passed over, as recordings pass over it.
#pragma once

#include "platform/Outcome.h"
#include "platform/ui/Key.h"
#include "platform/ui/Point.h"
#include "platform/ui/Screen.h"

#include <string>
#include <string_view>
#include <vector>

namespace platform::ui {

class InputScript {
public:
    enum class Action {
        tap,
        drag,
        key,
        text,
        wait,
        // wait, with seconds the most it waits.
        waitForTap,
        waitForLoads,
        focusIn,
        focusOut,
        background,
        foreground,
        rotate,
        screenshot,
    };

    struct Command {
        Action action;
        int line;
        // tap: one point; drag: from, to.
        std::vector<Point> points;
        // drag, wait, waitForTap, waitForLoads.
        double seconds = 0;
        Key key = Key::enter;
        // text: what is typed; screenshot: the file.
        std::string text;
        DeviceOrientation orientation = DeviceOrientation::unknown;
    };

    // Errors read "line N: ...".
    static Outcome<InputScript> parse(std::string_view text);
    // Errors read "FILE: line N: ..." or say why the file cannot be read ("cannot read FILE:
    // ..."); anything but a regular file (a FIFO, a device, a folder) is refused at once.
    static Outcome<InputScript> load(const std::string &path);

    const std::vector<Command> &commands() const { return _commands; }

private:
    std::vector<Command> _commands;
};

} // namespace platform::ui
