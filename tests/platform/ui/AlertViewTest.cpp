/*
 * Tests that alerts and action sheets, shown in an offscreen 320 x 480 window, report taps and
 * dialog keys to their delegate or blocks, and remove themselves once answered. They also check
 * that both draw as their stored reference pictures. ChoiceTest opens the white window before each
 * test. Its tapButton lays the window out and sends a touch that begins and ends at a button's
 * centre. Its expectPicture keeps the captured frame in _picture, so pixels can be probed after
 * the reference comparison. RecordingAlertDelegate turns the two delegate calls into log lines, so
 * their order can be compared.
 */
#include "platform/ui/AlertView.h"

#include "platform/ui/ActionSheet.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/ReferenceImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using namespace platform::ui;
using platform::RgbaImage;

namespace {

class RecordingAlertDelegate : public AlertViewDelegate {
public:
    void alertViewClickedButtonAtIndex(AlertView &, int index) override {
        log.push_back("clicked " + std::to_string(index));
    }
    void alertViewDidDismissWithButtonIndex(AlertView &, int index) override {
        log.push_back("dismissed " + std::to_string(index));
    }
    std::vector<std::string> log;
};

// A 320 x 480 window drawn offscreen, so that the pictures can be compared too.
class ChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        _window = testsupport::openOffscreenWindow({320, 480});
        ASSERT_TRUE(_window);
        _window->rootView()->setBackgroundColour(Colour{1, 1, 1, 1});
    }

    // Layout comes first so that the button frames are current. The touch, with id 1, ends 0.1
    // later at the point where it began, making a tap without movement. at() throws if the index
    // has no button.
    void tapButton(ChoicePanel &panel, int index) {
        _window->rootView()->layoutIfNeeded();
        const Point centre =
            panel.buttons().at(static_cast<std::size_t>(index))->frameInWindow().centre();
        _window->handleTouches(Touch::Phase::began, {{1, centre}}, 0);
        _window->handleTouches(Touch::Phase::ended, {{1, centre}}, 0.1);
    }

    void expectPicture(const char *name) {
        _picture = testsupport::drawnFrame(*_window);
        EXPECT_TRUE(testsupport::matchesReference(_picture,
                                                  TESTS_PLATFORM_UI_DIRECTORY "/reference", name));
    }

    std::unique_ptr<Window> _window;
    RgbaImage _picture;
};

// Taps reach the delegate with the button's index (cancel first), then the alert goes.
TEST_F(ChoiceTest, AnAlertTellsItsDelegateTheTappedButtonsIndex) {
    // The only outside reference to each alert is the weak one. It still lives after the inner
    // block ends only because show() keeps it, and after the tap it must be gone, with nothing
    // left in the root view. Index 0 is Cancel and 2 is "Two", the second of the others.
    RecordingAlertDelegate delegate;
    for (int tapped : {0, 2}) {
        SCOPED_TRACE(tapped);
        delegate.log.clear();
        std::weak_ptr<AlertView> alive;
        {
            auto alert = std::make_shared<AlertView>("Title", "Message", &delegate, "Cancel",
                                                     std::vector<std::string>{"One", "Two"});
            alert->show(*_window);
            alive = alert;
        }
        ASSERT_FALSE(alive.expired()) << "a shown alert keeps itself";
        tapButton(*alive.lock()->panel(), tapped);
        EXPECT_EQ(delegate.log, (std::vector<std::string>{"clicked " + std::to_string(tapped),
                                                          "dismissed " + std::to_string(tapped)}));
        EXPECT_TRUE(alive.expired());
        EXPECT_EQ(_window->rootView()->subviews().size(), 0u);
    }
}

// A desktop's dialog keys answer an alert before the field being edited behind it hears them:
// Return with its default button (the first other than cancel, else cancel), Escape with its
// cancel button (or its only one). A key an alert has no answer for goes on to the field.
TEST_F(ChoiceTest, ReturnAndEscapeAnswerAnAlertBeforeTheFieldBehindIt) {
    class Field : public TextField {
    public:
        void keyDown(Key key) override { keys.push_back(key); }
        std::vector<Key> keys;
    };
    const struct {
        const char *alert;
        std::optional<std::string> cancel;
        std::vector<std::string> others;
        Key key;
        int answer; // the button's index; -1: the alert stays, the field hears the key
    } cases[] = {
        {"cancel and one other", "Cancel", {"OK"}, Key::enter, 1},
        {"cancel and one other", "Cancel", {"OK"}, Key::escape, 0},
        {"cancel and two others", "Cancel", {"One", "Two"}, Key::enter, 1},
        {"cancel alone", "OK", {}, Key::enter, 0},
        {"cancel alone", "OK", {}, Key::escape, 0},
        {"one button, not cancel", std::nullopt, {"OK"}, Key::escape, 0},
        {"two buttons, neither cancel", std::nullopt, {"One", "Two"}, Key::enter, 0},
        {"two buttons, neither cancel", std::nullopt, {"One", "Two"}, Key::escape, -1},
        {"cancel and one other", "Cancel", {"OK"}, Key::left, -1},
    };
    // The field stays first responder throughout, so any key an alert does not answer reaches it.
    // Tracing "two buttons, neither cancel": Return answers 0, the first other button, since there
    // is no cancel. Escape has no cancel button and more than one button to choose from, so it
    // passes to the field.
    auto field = std::make_shared<Field>();
    field->setFrame({{10, 10}, {200, 30}});
    _window->rootView()->addSubview(field);
    ASSERT_TRUE(field->becomeFirstResponder());
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.alert) + ", key " + std::to_string(static_cast<int>(c.key)));
        RecordingAlertDelegate delegate;
        field->keys.clear();
        auto alert = std::make_shared<AlertView>("Title", "Message", &delegate, c.cancel, c.others);
        alert->show(*_window);
        _window->handleKey(c.key);
        if (c.answer < 0) {
            EXPECT_TRUE(alert->isVisible());
            EXPECT_EQ(field->keys, std::vector<Key>{c.key});
            // An unanswered alert is dismissed here, so it does not take the next case's key.
            alert->dismissWithClickedButtonIndex(0);
            continue;
        }
        EXPECT_EQ(delegate.log,
                  (std::vector<std::string>{"clicked " + std::to_string(c.answer),
                                            "dismissed " + std::to_string(c.answer)}));
        EXPECT_FALSE(alert->isVisible());
        EXPECT_TRUE(field->keys.empty()) << "the field behind the alert heard the key";
        EXPECT_TRUE(field->isFirstResponder()) << "and is still edited";
    }
}

// Pixel (5, 5) lies outside the panel. 153 is 60 percent of the white background's 255. Cancel, at
// index 0, must end no more than a point past OK's left edge and share its top, which puts them on
// one row. The pixel three points inside Cancel must be the light 247.
TEST_F(ChoiceTest, DrawsAnAlertOverTheDimmedWindow) {
    RecordingAlertDelegate delegate;
    auto alert = std::make_shared<AlertView>("Send failed",
                                             "The message could not be sent. Try again later?",
                                             &delegate, "Cancel", std::vector<std::string>{"OK"});
    alert->show(*_window);
    _window->rootView()->layoutIfNeeded();
    expectPicture("alert.png");
    // The window dimmed outside the panel, which is light; two buttons side by side.
    EXPECT_TRUE(testsupport::closeTo(_picture.pixel(5, 5), RgbaImage::Pixel{153, 153, 153, 255}));
    const Rect cancel = alert->panel()->buttons()[0]->frameInWindow();
    const Rect ok = alert->panel()->buttons()[1]->frameInWindow();
    EXPECT_LT(cancel.right(), ok.left() + 1);
    EXPECT_EQ(cancel.top(), ok.top());
    EXPECT_TRUE(testsupport::closeTo(_picture.pixel(int(cancel.left()) + 3, int(cancel.top()) + 3),
                                     RgbaImage::Pixel{247, 247, 247, 255}));
    // The shown alert keeps itself alive, so it is dismissed before the window goes.
    alert->dismissWithClickedButtonIndex(0);
}

// Each button runs its own block once the sheet has gone; the destructive one stands first and
// cancel last, apart from the others.
TEST_F(ChoiceTest, AnActionSheetRunsTheTappedButtonsBlock) {
    std::vector<std::string> log;
    auto makeSheet = [&] {
        auto sheet = std::make_shared<ActionSheet>();
        sheet->setCancelButton("Cancel", [&] { log.push_back("cancel"); });
        sheet->setDestructiveButton("Delete User Localization", [&] { log.push_back("delete"); });
        sheet->addButton("Keep", nullptr);
        return sheet;
    };
    // In the panel's index order Cancel is 0, the destructive button 1 and Keep 2. Tapping 0, 1
    // and 2 therefore logs "cancel", then "delete", then nothing, since Keep has no block.
    for (int tapped : {0, 1, 2}) {
        auto sheet = makeSheet();
        sheet->showInWindow(*_window);
        tapButton(*sheet->panel(), tapped);
        EXPECT_FALSE(sheet->isVisible());
    }
    EXPECT_EQ(log, (std::vector<std::string>{"cancel", "delete"}));

    auto sheet = makeSheet();
    sheet->showInWindow(*_window);
    _window->rootView()->layoutIfNeeded();
    expectPicture("action-sheet.png");
    const auto &buttons = sheet->panel()->buttons();
    // On screen the order differs from the indices. Delete (1) stands above Keep (2), and Cancel
    // (0) sits at least a margin below Keep, near the bottom, past y 400 of the 480.
    EXPECT_LT(buttons[1]->frameInWindow().top(), buttons[2]->frameInWindow().top());
    EXPECT_GE(buttons[0]->frameInWindow().top() - buttons[2]->frameInWindow().bottom(),
              ChoicePanel::margin);
    EXPECT_GT(buttons[0]->frameInWindow().bottom(), 400);
    sheet->dismiss();
}

} // namespace
