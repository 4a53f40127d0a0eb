// A one-line field of editable text: its text and colour, a placeholder shown while it is
// empty, a tag, the kind of return key, and a delegate told when editing begins and ends and
// asked what the return key does. A tap makes it the first responder, which begins editing;
// resigning ends it.
//
// Editing happens in the field: typed (composed) text goes in at the cursor, the keys move the
// cursor, delete, select the whole text, and copy, cut or paste the whole text through the
// clipboard; with the whole text selected, typing, pasting or deleting replaces it. Every edit
// that changes the text posts the text-did-change notification once, with the field as its
// sender; setting the text from code posts nothing. Main thread only.
//
// A text longer than the field shows from its start while the field is not being edited;
// while it is, the text scrolls so that the cursor stays in view.
#pragma once

#include "platform/ui/View.h"

#include <cstdint>
#include <functional>
#include <string>

namespace platform::ui {

class TextField;

class TextFieldDelegate {
public:
    virtual ~TextFieldDelegate() = default;
    virtual void textFieldDidBeginEditing(TextField &) {}
    virtual void textFieldDidEndEditing(TextField &) {}
    // What the return key does is the delegate's; the answer says whether the field should do
    // what it would by itself (nothing, for a one-line field).
    virtual bool textFieldShouldReturn(TextField &) { return true; }
};

class TextField : public View {
public:
    // Numbered as the calling code stores them.
    enum class ReturnKeyType { standard = 0, next = 4, done = 9 };
    static constexpr const char *textDidChangeNotification = "UITextFieldTextDidChangeNotification";
    static constexpr double inset = 6;
    static constexpr double cursorWidth = 2;

    using TextDidChangeObserver = std::function<void(TextField &)>;
    // Observers of every field's text changes (any sender), in the order they were added.
    static std::uint64_t addTextDidChangeObserver(TextDidChangeObserver observer);
    static void removeTextDidChangeObserver(std::uint64_t token);

    explicit TextField(const Rect &frame = {});

    const std::string &text() const { return _text; }
    // Puts the cursor at the end; no notification.
    void setText(std::string text);
    const std::string &placeholder() const { return _placeholder; }
    void setPlaceholder(std::string placeholder) { setDrawn(_placeholder, std::move(placeholder)); }
    const Colour &textColour() const { return _textColour; }
    void setTextColour(const Colour &colour) { setDrawn(_textColour, colour); }
    float fontSize() const { return _fontSize; }
    void setFontSize(float size) { setDrawn(_fontSize, size); }
    int tag() const { return _tag; }
    void setTag(int tag) { _tag = tag; }
    ReturnKeyType returnKeyType() const { return _returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { _returnKeyType = type; }
    // Not kept alive by the field.
    void setDelegate(TextFieldDelegate *delegate) { _delegate = delegate; }
    TextFieldDelegate *delegate() const { return _delegate; }
    bool isEditing() const { return isFirstResponder(); }
    // The cursor, as a byte offset into the text at a character's start.
    std::size_t cursor() const { return _cursor; }
    bool isWholeTextSelected() const { return _wholeTextSelected; }

    // How far the text is shifted left, given how far it was (previous), the cursor's distance
    // from the text's start, the text's width and the room the field has for it: no further
    // than needed to show the cursor (the previous shift where the cursor is in view), and
    // never so far that room is left empty after the text's end while its start is hidden.
    static double scrollOffset(double previous, double cursorX, double textWidth, double room);

    bool canBecomeFirstResponder() const override { return isUserInteractionEnabled(); }
    void keyDown(Key key) override;
    void insertText(std::string_view text) override;
    void touchesEnded(const TouchList &touches) override;
    void touchesBegan(const TouchList &) override {}
    void draw(Canvas &canvas, const Rect &frameInWindow, float alpha) override;

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    void changed();
    // Takes the text out when the whole of it is selected, and ends the selection; says
    // whether the text changed.
    bool removeSelectedText();
    std::size_t previousCharacter(std::size_t offset) const;
    std::size_t nextCharacter(std::size_t offset) const;

    std::string _text;
    std::string _placeholder;
    Colour _textColour{0, 0, 0, 1};
    float _fontSize = 17;
    int _tag = 0;
    ReturnKeyType _returnKeyType = ReturnKeyType::standard;
    TextFieldDelegate *_delegate = nullptr;
    std::size_t _cursor = 0;
    bool _wholeTextSelected = false;
    double _scrollOffset = 0; // kept between frames while editing
};

} // namespace platform::ui
