#include "platform/ui/TextField.h"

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

} // namespace
