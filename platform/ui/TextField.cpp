// Text fields: editing by the byte, kept on UTF-8 character boundaries, and the observers of
// text changes.
#include "platform/ui/TextField.h"

#include "platform/ui/Clipboard.h"

#include <algorithm>
#include <map>

namespace platform::ui {

namespace {

// Tokens start at 1 and rise with each registration, so none is handed out twice and the map's
// order, by token, is the order of adding.
struct Observers {
    std::uint64_t next = 1;
    std::map<std::uint64_t, TextField::TextDidChangeObserver> byToken;
};

Observers &observers() {
    static Observers registered;
    return registered;
}

// A UTF-8 continuation byte has the form 10xxxxxx; lead and single bytes do not, so they mark
// where a character starts.
bool continuesCharacter(char byte) {
    return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

constexpr Colour placeholderColour{0.7f, 0.7f, 0.72f, 1};
constexpr Colour borderColour{0.75f, 0.75f, 0.78f, 1};
constexpr Colour cursorColour{0, 0.48f, 1, 1};
constexpr Colour selectionColour{0.7f, 0.84f, 1, 1};

} // namespace

// Hands out the current token, then advances it: the first observer gets 1, the next 2.
std::uint64_t TextField::addTextDidChangeObserver(TextDidChangeObserver observer) {
    Observers &all = observers();
    all.byToken.emplace(all.next, std::move(observer));
    return all.next++;
}

// An unknown or already removed token erases nothing.
void TextField::removeTextDidChangeObserver(std::uint64_t token) {
    observers().byToken.erase(token);
}

TextField::TextField(const Rect &frame) : View(frame) {
    setBackgroundColour(Colour{1, 1, 1, 1});
}

void TextField::setText(std::string text) {
    _text = std::move(text);
    _cursor = _text.size();
    setNeedsDisplay();
    _wholeTextSelected = false;
}

// For example, with cursorWidth 2, room 100, text width 200 and the cursor at 150 from an offset
// of 0, the first clamp keeps 0 and the cursor's right edge at 152 passes 100, so the offset
// becomes 52; if the text then shrinks to 120 with the cursor at its end, the clamp lowers 52 to
// 22, keeping the text's end at the field's right edge.
double TextField::scrollOffset(double previous, double cursorX, double textWidth, double room) {
    // Room left after the text's end is filled by showing more of its start.
    double offset = std::min(previous, std::max(0.0, textWidth + cursorWidth - room));
    if (cursorX + cursorWidth > offset + room) {
        offset = cursorX + cursorWidth - room;
    }
    // In a field too narrow for the cursor its start shows.
    if (cursorX < offset) {
        offset = cursorX;
    }
    return std::max(0.0, offset);
}

void TextField::changed() {
    // A copy: an observer may remove itself or others.
    const std::map<std::uint64_t, TextDidChangeObserver> current = observers().byToken;
    for (const auto &[token, observer] : current) {
        observer(*this);
    }
}

// Steps back to the lead byte of the character before offset: with a two-byte character at offsets
// 1 and 2, offset 3 steps to 2, a continuation byte, then to 1, which is returned; at 0 it stays
// 0.
std::size_t TextField::previousCharacter(std::size_t offset) const {
    while (offset > 0 && continuesCharacter(_text[--offset])) {
    }
    return offset;
}

// Skips the byte at offset and then its continuation bytes; at or past the end it returns the
// text's size.
std::size_t TextField::nextCharacter(std::size_t offset) const {
    if (offset >= _text.size()) {
        return _text.size();
    }
    ++offset;
    while (offset < _text.size() && continuesCharacter(_text[offset])) {
        ++offset;
    }
    return offset;
}

bool TextField::removeSelectedText() {
    // Empty text counts as nothing removed, though the selection still ends.
    const bool removing = _wholeTextSelected && !_text.empty();
    _wholeTextSelected = false;
    if (removing) {
        _text.clear();
        _cursor = 0;
    }
    return removing;
}

void TextField::insertText(std::string_view text) {
    setNeedsDisplay();
    // One line: line breaks typed or pasted are left out.
    std::string line(text);
    std::erase_if(line, [](char c) { return c == '\n' || c == '\r'; });
    // Input that held only line breaks leaves the text, and any whole-text selection, as they
    // were.
    if (line.empty()) {
        return;
    }
    removeSelectedText();
    _text.insert(_cursor, line);
    _cursor += line.size();
    // One notification covers both the replaced selection and the insertion.
    changed();
}

void TextField::keyDown(Key key) {
    setNeedsDisplay(); // the text or the cursor moves
    switch (key) {
    case Key::enter:
        if (_delegate != nullptr) {
            _delegate->textFieldShouldReturn(*this);
        }
        break;
    case Key::backspace:
        if (removeSelectedText()) {
            changed();
        } else if (_cursor > 0) {
            // Removes the whole character before the cursor, however many bytes it has.
            const std::size_t start = previousCharacter(_cursor);
            _text.erase(start, _cursor - start);
            _cursor = start;
            changed();
        }
        break;
    case Key::deleteForward:
        if (removeSelectedText()) {
            changed();
        } else if (_cursor < _text.size()) {
            // The character after the cursor goes; the cursor stays put.
            _text.erase(_cursor, nextCharacter(_cursor) - _cursor);
            changed();
        }
        break;
    // An arrow ends a selection at its own side, as desktop fields do.
    case Key::left:
        _cursor = _wholeTextSelected ? 0 : previousCharacter(_cursor);
        _wholeTextSelected = false;
        break;
    case Key::right:
        _cursor = _wholeTextSelected ? _text.size() : nextCharacter(_cursor);
        _wholeTextSelected = false;
        break;
    case Key::home:
        _cursor = 0;
        _wholeTextSelected = false;
        break;
    case Key::end:
        _cursor = _text.size();
        _wholeTextSelected = false;
        break;
    case Key::selectAll:
        // On empty text nothing is selected and the cursor sits at 0.
        _cursor = _text.size();
        _wholeTextSelected = !_text.empty();
        break;
    case Key::copy:
        // Copy and cut take the whole text whether or not it is selected.
        setClipboardText(_text);
        break;
    case Key::cut:
        setClipboardText(_text);
        _wholeTextSelected = false;
        // The clipboard is set even for empty text, but only a non-empty text posts a change.
        if (!_text.empty()) {
            _text.clear();
            _cursor = 0;
            changed();
        }
        break;
    case Key::paste:
        // Goes through insertText, so pasted line breaks are dropped and a whole-text selection is
        // replaced.
        insertText(clipboardText());
        break;
    case Key::escape:
        break; // a field has nothing to cancel
    }
}

void TextField::touchesEnded(const TouchList &touches) {
    // Only the first touch counts, and only if it is released inside the field.
    if (bounds().contains(touches.front()->locationInView(this))) {
        becomeFirstResponder();
    }
}

void TextField::didBecomeFirstResponder() {
    // Editing always begins with the cursor at the end and nothing selected.
    _cursor = _text.size();
    setNeedsDisplay(); // the cursor shows
    _wholeTextSelected = false;
    if (_delegate != nullptr) {
        _delegate->textFieldDidBeginEditing(*this);
    }
}

void TextField::didResignFirstResponder() {
    setNeedsDisplay();
    _wholeTextSelected = false;
    if (_delegate != nullptr) {
        _delegate->textFieldDidEndEditing(*this);
    }
}

void TextField::draw(Canvas &canvas, const Rect &frameInWindow, float alpha) {
    View::draw(canvas, frameInWindow, alpha);
    const Rect &f = frameInWindow;
    for (const Rect &edge :
         {Rect{f.origin, {f.size.width, 1}}, Rect{{f.left(), f.bottom() - 1}, {f.size.width, 1}},
          Rect{f.origin, {1, f.size.height}}, Rect{{f.right() - 1, f.top()}, {1, f.size.height}}}) {
        canvas.fillRect(edge, borderColour, alpha);
    }
    const bool empty = _text.empty();
    const std::string_view shown = empty ? std::string_view(_placeholder) : _text;
    const double room = f.size.width - 2 * inset;
    // An empty string's height gives the line height of the font at this size.
    const double lineHeight = canvas.measureText("", _fontSize, FontWeight::regular).height;
    const double y = f.centre().y - lineHeight / 2;
    const bool editing = isFirstResponder();
    const double width = canvas.measureText(shown, _fontSize, FontWeight::regular).width;
    // While the placeholder shows, the cursor sits at the text's start and the placeholder's width
    // does not drive scrolling.
    const double beforeCursor = empty ? 0
                                      : canvas
                                            .measureText(std::string_view(_text).substr(0, _cursor),
                                                         _fontSize, FontWeight::regular)
                                            .width;
    // A text longer than the field shows from its start, and scrolls while it is edited.
    _scrollOffset =
        editing ? scrollOffset(_scrollOffset, beforeCursor, empty ? 0 : width, room) : 0;
    const double x = f.left() + inset - _scrollOffset;
    // The clip leaves out the left and right border lines so scrolled text does not cover them.
    canvas.pushClip({{f.left() + 1, f.top()}, {f.size.width - 2, f.size.height}});
    // The selection highlight and the cursor are never drawn together.
    if (editing && _wholeTextSelected) {
        canvas.fillRect({{x, y}, {width, lineHeight}}, selectionColour, alpha);
    }
    canvas.drawText({x, y}, shown, _fontSize, FontWeight::regular,
                    empty ? placeholderColour : _textColour, alpha);
    if (editing && !_wholeTextSelected) {
        canvas.fillRect({{x + beforeCursor, y}, {cursorWidth, lineHeight}}, cursorColour, alpha);
    }
    canvas.popClip();
}

} // namespace platform::ui
