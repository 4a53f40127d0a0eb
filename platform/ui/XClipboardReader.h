// Reads the X display's clipboard (the CLIPBOARD selection, as UTF-8 text) over a connection of
// its own, as the selection protocol asks: the owner is asked to convert the selection into a
// property of a window of ours, and a text larger than the owner sends at once comes in pieces
// (the INCR protocol: each piece is taken, and its property deleted to ask for the next). SDL's
// own reading knows no pieces, so a text of more than about a megabyte (what a clipboard
// program sends at once) came back empty, and the paste did nothing.
//
// The owner must answer within the patience given, between each piece and the next; the main
// thread waits for it meanwhile, as a paste does on a desktop.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>

namespace platform::ui {

struct XClipboardReading {
    // The text; none when there was nothing to read (no owner, no text) or the reading failed.
    std::optional<std::string> text;
    // Why the reading failed ("the clipboard's owner did not answer within 5 s"); empty when it
    // did not.
    std::string failure;
};

// The clipboard of the display DISPLAY names. A text of more than limit bytes is refused.
XClipboardReading readXClipboard(std::chrono::milliseconds patience, std::size_t limit);

} // namespace platform::ui
