#include "platform/ui/TextField.h"

#include "platform/ui/Clipboard.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform::ui;
using platform::RgbaImage;

namespace {

// A delegate that logs what it hears, by the fields' tags, and does with the return key what
// an editor of several fields does: a next field moves on to the field after it, a done
// field ends editing.
class MovingDelegate : public TextFieldDelegate {
public:
    explicit MovingDelegate(std::vector<std::string> &log) : _log(log) {}

    void textFieldDidBeginEditing(TextField &field) override { record("begin", field); }
    void textFieldDidEndEditing(TextField &field) override { record("end", field); }
    bool textFieldShouldReturn(TextField &field) override {
        record("return", field);
        if (field.returnKeyType() == TextField::ReturnKeyType::next) {
            fields.at(static_cast<std::size_t>(field.tag()) + 1)->becomeFirstResponder();
            return true;
        }
        field.resignFirstResponder();
        return false;
    }

    std::vector<TextField *> fields;

private:
    void record(const char *what, TextField &field) {
        _log.push_back(std::string(what) + " " + std::to_string(field.tag()));
    }

    std::vector<std::string> &_log;
};

// Two fields, one above the other: tag 0 with a next key, tag 1 with a done key. Every text
// change notification is logged with its sender's tag.
class TextFieldTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int tag = 0; tag < 2; ++tag) {
            auto field = std::make_shared<TextField>(Rect{{10, 10 + 50.0 * tag}, {200, 40}});
            field->setTag(tag);
            field->setReturnKeyType(tag == 0 ? TextField::ReturnKeyType::next
                                             : TextField::ReturnKeyType::done);
            field->setDelegate(&_delegate);
            _delegate.fields.push_back(field.get());
            _window.rootView()->addSubview(field);
            _fields.push_back(field);
        }
        _observer = TextField::addTextDidChangeObserver([this](TextField &sender) {
            _log.push_back("changed " + std::to_string(sender.tag()) + " to " + sender.text());
        });
    }
    void TearDown() override { TextField::removeTextDidChangeObserver(_observer); }

    void tap(Point point) {
        _window.handleTouches(Touch::Phase::began, {{1, point}}, 0);
        _window.handleTouches(Touch::Phase::ended, {{1, point}}, 0.1);
    }

    std::vector<std::string> _log;
    MovingDelegate _delegate{_log};
    Window _window{{320, 200}, 1, nullptr};
    std::vector<std::shared_ptr<TextField>> _fields;
    std::uint64_t _observer = 0;
};

// Each edit that changes the text gives one notification with its field as sender; keys that
// change nothing, and text set from code, give none. A letter of two bytes goes and comes as
// one character.
TEST_F(TextFieldTest, EachEditGivesOneNotificationWithTheFieldAsSender) {
    _fields[0]->setText("x");
    tap({50, 30});
    EXPECT_TRUE(_fields[0]->isEditing());
    _window.handleText("ab");
    _window.handleText("\xC3\xA4"); // ä, as the input method composes it
    _window.handleKey(Key::left);
    _window.handleKey(Key::backspace); // the b before the cursor
    _window.handleKey(Key::end);
    _window.handleKey(Key::deleteForward); // nothing after the cursor
    _window.handleKey(Key::backspace);     // the whole ä
    _window.handleText("\n");              // a field is one line
    EXPECT_EQ(_log,
              (std::vector<std::string>{"begin 0", "changed 0 to xab", "changed 0 to xab\xC3\xA4",
                                        "changed 0 to xa\xC3\xA4", "changed 0 to xa"}));
    _log.clear();
    _window.handleKey(Key::cut);
    tap({50, 80});
    _window.handleKey(Key::paste);
    EXPECT_EQ(_fields[1]->text(), "xa");
    EXPECT_EQ(_log,
              (std::vector<std::string>{"changed 0 to ", "end 0", "begin 1", "changed 1 to xa"}));
}

TEST_F(TextFieldTest, ReturnOnANextAndOnADoneFieldReachesTheDelegate) {
    _fields[0]->becomeFirstResponder();
    _window.handleKey(Key::enter);
    EXPECT_TRUE(_fields[1]->isEditing());
    _window.handleKey(Key::enter);
    EXPECT_EQ(_window.firstResponder(), nullptr);
    EXPECT_EQ(_log, (std::vector<std::string>{"begin 0", "return 0", "end 0", "begin 1", "return 1",
                                              "end 1"}));
}

// Resigning ends editing, and so does leaving the window; keys then reach no field.
TEST_F(TextFieldTest, ResigningOrLeavingTheWindowEndsEditing) {
    std::vector<bool> textInput;
    _window.setOnTextInput([&](bool taking) { textInput.push_back(taking); });
    _fields[0]->becomeFirstResponder();
    _fields[0]->resignFirstResponder();
    _fields[1]->becomeFirstResponder();
    _fields[1]->removeFromSuperview();
    _window.handleText("lost");
    EXPECT_EQ(_log, (std::vector<std::string>{"begin 0", "end 0", "begin 1", "end 1"}));
    EXPECT_EQ(textInput, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(_fields[1]->text(), "");
    // A field in no window cannot take the keys.
    EXPECT_FALSE(_fields[1]->becomeFirstResponder());
}

// With the whole text selected (the control key's A), typing or pasting replaces it and a
// deleting key empties the field; an arrow ends the selection at its side, and selecting an
// empty field selects nothing.
TEST_F(TextFieldTest, SelectingAllMakesTheNextEditReplaceTheWholeText) {
    setClipboardText("pasted");
    const struct {
        const char *what;
        std::vector<Key> keys;
        const char *typed; // after the keys, when given
        const char *expected;
        std::size_t cursor;
    } cases[] = {
        {"typing replaces", {Key::selectAll}, "new", "new", 3},
        {"pasting replaces", {Key::selectAll, Key::paste}, nullptr, "pasted", 6},
        {"backspace empties", {Key::selectAll, Key::backspace}, nullptr, "", 0},
        {"delete empties", {Key::selectAll, Key::deleteForward}, nullptr, "", 0},
        {"left ends it at the start", {Key::selectAll, Key::left}, "<", "<old text", 1},
        {"right ends it at the end", {Key::selectAll, Key::right}, ">", "old text>", 9},
        {"home ends it", {Key::selectAll, Key::home}, "<", "<old text", 1},
        {"nothing selected: typing inserts", {Key::left}, "x", "old texxt", 8},
    };
    TextField &field = *_fields[0];
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        field.setText("old text");
        field.becomeFirstResponder();
        for (Key key : c.keys) {
            _window.handleKey(key);
        }
        if (c.typed != nullptr) {
            _window.handleText(c.typed);
        }
        EXPECT_EQ(field.text(), c.expected);
        EXPECT_EQ(field.cursor(), c.cursor);
        EXPECT_FALSE(field.isWholeTextSelected());
        field.resignFirstResponder();
    }
    field.setText("");
    field.becomeFirstResponder();
    _window.handleKey(Key::selectAll);
    EXPECT_FALSE(field.isWholeTextSelected());
    // One notification for a replacing edit, not one for the removal and one for the text.
    field.setText("old");
    _log.clear();
    _window.handleKey(Key::selectAll);
    EXPECT_TRUE(field.isWholeTextSelected());
    _window.handleText("n");
    EXPECT_EQ(_log, std::vector<std::string>{"changed 0 to n"});
}

// The shift of a long text that keeps the cursor in view, in a field with 100 points of room
// for a text 300 wide (the cursor is 2 wide).
TEST(TextFieldScrollTest, TheTextMovesOnlyAsFarAsTheCursorNeeds) {
    const struct {
        const char *what;
        double previous, cursor, textWidth, room;
        double expected;
    } cases[] = {
        {"a short text stays put", 0, 40, 40, 100, 0},
        {"a short text left shifted comes back", 30, 40, 40, 100, 0},
        {"the end when editing begins", 0, 300, 300, 100, 202},
        {"home shows the start", 202, 0, 300, 100, 0},
        {"a cursor in view moves nothing", 150, 200, 300, 100, 150},
        {"left past the view's start", 150, 140, 300, 100, 140},
        {"right past the view's end", 150, 260, 300, 100, 162},
        {"the cursor at the view's very end", 150, 248, 300, 100, 150},
        {"a shorter text leaves no room after it", 202, 150, 200, 100, 102},
        {"a field narrower than the cursor shows the cursor's start", 0, 120, 300, 1, 120},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(TextField::scrollOffset(c.previous, c.cursor, c.textWidth, c.room),
                         c.expected);
    }
}

TEST(TextViewTest, SizeThatFitsGrowsWithTheWrappedLines) {
    TextView view;
    view.setFontSize(17);
    view.setText("one");
    const Size oneLine = view.sizeThatFits({200, 0});
    view.setText("one two three four five six seven eight nine ten eleven twelve");
    const Size several = view.sizeThatFits({200, 0});
    EXPECT_EQ(several.width, 200);
    EXPECT_GE(several.height, 3 * oneLine.height);
    EXPECT_EQ(static_cast<int>(several.height / oneLine.height),
              static_cast<int>(view.lines(200).size()));
}

// Fields as the localisation editor shows them: a user text in green, a default in blue, and
// an empty field showing its placeholder in grey; the first one is being edited.
TEST(TextFieldPictureTest, DrawsTextInItsColourAndThePlaceholderWhenEmpty) {
    const std::unique_ptr<Window> opened = testsupport::openOffscreenWindow({240, 150});
    ASSERT_TRUE(opened);
    Window &window = *opened;
    window.rootView()->setBackgroundColour(Colour{0.94f, 0.94f, 0.96f, 1});
    const struct {
        const char *text;
        Colour colour;
    } fields[] = {
        {"Gr\xC3\xBCn", Colour{0, 0.5f, 0, 1}},
        {"Default", Colour{0, 0, 1, 1}},
        {"", Colour{0, 0, 1, 1}},
    };
    std::vector<std::shared_ptr<TextField>> shown;
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        auto field = std::make_shared<TextField>(Rect{{20, 10 + 45.0 * i}, {200, 36}});
        field->setText(fields[i].text);
        field->setTextColour(fields[i].colour);
        field->setPlaceholder("Placeholder");
        window.rootView()->addSubview(field);
        shown.push_back(field);
    }
    shown[0]->becomeFirstResponder();
    const RgbaImage image = testsupport::drawnFrame(window);
    EXPECT_TRUE(testsupport::matchesReference(image, TESTS_PLATFORM_UI_DIRECTORY "/reference",
                                              "text-fields.png"));
    auto count = [&](int top, auto matches) {
        int found = 0;
        for (int y = top; y < top + 36; ++y) {
            for (int x = 20; x < 220; ++x) {
                found += matches(image.pixel(x, y)) ? 1 : 0;
            }
        }
        return found;
    };
    auto green = [](RgbaImage::Pixel p) { return p.green > 90 && p.red < 60 && p.blue < 60; };
    auto blue = [](RgbaImage::Pixel p) { return p.blue > 200 && p.red < 60 && p.green < 60; };
    auto grey = [](RgbaImage::Pixel p) {
        return p.red < 215 && p.red > 120 && std::abs(p.red - p.blue) < 12;
    };
    EXPECT_GT(count(10, green), 20);
    EXPECT_EQ(count(10, blue), 0);
    EXPECT_GT(count(55, blue), 20);
    EXPECT_EQ(count(55, green), 0);
    EXPECT_GT(count(100, grey), 20);
    EXPECT_EQ(count(100, blue) + count(100, green), 0);
}

// How many pixels of the rectangle [left, right) x [top, bottom) of one frame differ from
// those of the other frame's rectangle moved down by otherDown.
int differingPixels(const RgbaImage &one, const RgbaImage &other, int left, int top, int right,
                    int bottom, int otherDown = 0) {
    int differing = 0;
    for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
            differing +=
                testsupport::closeTo(one.pixel(x, y), other.pixel(x, y + otherDown)) ? 0 : 1;
        }
    }
    return differing;
}

constexpr const char *longText =
    "You can define your own app localization and labels inside this app!";

// Long texts in 200-point fields: one not being edited, one being edited after the cursor went
// home; then a field of characters the old atlas lacked (the euro, German quotes) and one the
// face has no glyph for (a CJK ideograph).
TEST(TextFieldPictureTest, ALongTextShowsItsStartAndTheCursorStaysInView) {
    const std::unique_ptr<Window> opened = testsupport::openOffscreenWindow({240, 145});
    ASSERT_TRUE(opened);
    Window &window = *opened;
    window.rootView()->setBackgroundColour(Colour{0.94f, 0.94f, 0.96f, 1});
    constexpr double left = 20, width = 200, height = 36;
    std::vector<std::shared_ptr<TextField>> fields;
    for (const char *text : {longText, longText, "5 \u20ac \u00b7 \u201eok\u201c \u4e2d"}) {
        auto field = std::make_shared<TextField>(
            Rect{{left, 10 + 45.0 * static_cast<double>(fields.size())}, {width, height}});
        field->setText(text);
        window.rootView()->addSubview(field);
        fields.push_back(field);
    }
    fields[1]->becomeFirstResponder();
    const RgbaImage atEnd = testsupport::drawnFrame(window); // as editing begins
    window.handleKey(Key::home);
    const RgbaImage image = testsupport::drawnFrame(window);
    EXPECT_TRUE(testsupport::matchesReference(image, TESTS_PLATFORM_UI_DIRECTORY "/reference",
                                              "text-fields-long.png"));
    const RgbaImage &homed = image;

    // The field not being edited shows what a field wide enough for the whole text shows at
    // its start.
    const std::unique_ptr<Window> wide = testsupport::openOffscreenWindow({800, 56});
    ASSERT_TRUE(wide);
    wide->rootView()->setBackgroundColour(Colour{0.94f, 0.94f, 0.96f, 1});
    auto whole = std::make_shared<TextField>(Rect{{left, 10}, {760, height}});
    whole->setText(longText);
    wide->rootView()->addSubview(whole);
    const RgbaImage wholeText = testsupport::drawnFrame(*wide);
    EXPECT_EQ(differingPixels(image, wholeText, 21, 11, 219, 45), 0) << "the text's start";

    // After home the cursor stands at the text's start, which shows as in the field at rest.
    auto cursorBlue = [](RgbaImage::Pixel p) {
        return p.blue > 200 && p.red < 60 && p.green > 90 && p.green < 160;
    };
    int cursor = 0;
    for (int y = 55; y < 55 + static_cast<int>(height); ++y) {
        for (int x = 26; x < 28; ++x) {
            cursor += cursorBlue(homed.pixel(x, y)) ? 1 : 0;
        }
    }
    EXPECT_GT(cursor, 20) << "the cursor at the field's start";
    EXPECT_EQ(differingPixels(wholeText, homed, 28, 11, 219, 45, 45), 0)
        << "the text's start beside the cursor";
    EXPECT_GT(differingPixels(atEnd, homed, 28, 56, 219, 90), 500) << "not the text's end";

    // Selecting all shows the whole text's extent in the selection's colour, and no cursor.
    window.handleKey(Key::selectAll);
    const RgbaImage selected = testsupport::drawnFrame(window);
    auto selectionBlue = [](RgbaImage::Pixel p) {
        return p.red > 160 && p.red < 195 && p.green > 200 && p.green < 225 && p.blue > 245;
    };
    int selection = 0, cursorWhileSelected = 0;
    for (int y = 55; y < 55 + static_cast<int>(height); ++y) {
        for (int x = 21; x < 219; ++x) {
            selection += selectionBlue(selected.pixel(x, y)) ? 1 : 0;
            cursorWhileSelected += cursorBlue(selected.pixel(x, y)) ? 1 : 0;
        }
    }
    EXPECT_GT(selection, 198 * 10) << "the selection across the field";
    EXPECT_EQ(cursorWhileSelected, 0);
}

// Every character typed on the interface's keyboards is drawn with its own glyph: a euro sign
// is not a question mark. A character the face lacks shows the face's missing-glyph box, the
// same for every such character and not a question mark either.
TEST(TextFieldPictureTest, TypedCharactersShowTheirGlyphAndMissingOnesTheBox) {
    const std::unique_ptr<Window> opened = testsupport::openOffscreenWindow({120, 56});
    ASSERT_TRUE(opened);
    Window &window = *opened;
    auto field = std::make_shared<TextField>(Rect{{10, 10}, {100, 36}});
    window.rootView()->addSubview(field);
    auto drawn = [&](const char *text) {
        field->setText(text);
        return testsupport::drawnFrame(window);
    };
    const RgbaImage question = drawn("?");
    auto differsFromQuestion = [&](const RgbaImage &frame) {
        return differingPixels(frame, question, 11, 11, 109, 45);
    };
    for (const char *typed : {"\u20ac", "\u00e4", "\u00df", "\u201e", "\u2013", "\u0153"}) {
        EXPECT_GT(differsFromQuestion(drawn(typed)), 10) << typed;
    }
    const RgbaImage box = drawn("\u4e2d");
    EXPECT_GT(differsFromQuestion(box), 10);
    for (const char *lacking : {"\u4e8c", "\u0e01", "\xf0\x9f\x98\x80"}) {
        EXPECT_EQ(differingPixels(drawn(lacking), box, 11, 11, 109, 45), 0) << lacking;
    }
}

} // namespace
