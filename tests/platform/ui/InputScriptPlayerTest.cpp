// Scripts replayed headless, through SDL's queue and the window events as the desktop's input
// comes; the same script runs in a real window in RealWindowTest.
#include "platform/ui/InputScriptPlayer.h"

#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/foundation/PlistUserDefaults.h"
#include "platform/gl/OffscreenGLSurface.h"
#include "platform/image/PngFile.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/SdlWindowEvents.h"
#include "platform/ui/SettingsViewController.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Switch.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/Window.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/RecordingApplicationDelegate.h"
#include "tests/support/TabsWithDoneButton.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/TouchRecordingView.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform::ui;
using platform::ApplicationState;
using platform::Notification;
using platform::NotificationCenterImpl;
using platform::OffscreenGLSurface;
using platform::RunLoop;

namespace {

// An offscreen window of 320 x 240 points at one pixel a point, its events and the
// application, launched, whose delegate logs what it hears.
class InputScriptPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto surface = OffscreenGLSurface::open(320, 240);
        ASSERT_TRUE(surface) << surface.error();
        _window = std::make_unique<Window>(Size{320, 240}, 1, std::move(surface).value());
        _events.addWindow(*_window);
        _application.setDelegate(&_delegate);
        _application.launch();
        _player = std::make_unique<InputScriptPlayer>(_loop, *_window);
    }
    void TearDown() override {
        if (_window) {
            _window->setRootViewController(nullptr);
            _events.removeWindow(*_window);
        }
    }

    platform::Outcome<void> play(const std::string &text) {
        const auto script = InputScript::parse(text);
        EXPECT_TRUE(script) << script.error();
        return script ? _player->play(script.value()) : platform::Outcome<void>{};
    }

    RunLoop _loop;
    NotificationCenterImpl _center;
    ApplicationState _state{_center};
    Application _application{_center, nullptr, _state};
    std::vector<std::string> _lifeCycle;
    testsupport::RecordingApplicationDelegate _delegate{_lifeCycle};
    SdlWindowEvents _events{_loop, _application};
    std::unique_ptr<Window> _window;
    std::unique_ptr<InputScriptPlayer> _player;
};

TEST_F(InputScriptPlayerTest, TapsSelectATabAndSendTheBarButtonAndTextReachesTheField) {
    testsupport::TabsWithDoneButton screen;
    _window->setRootViewController(screen.tabs);
    _window->renderFrame(0); // laid out
    ASSERT_TRUE(play(screen.script(_window->size())));
    EXPECT_EQ(screen.log, (std::vector<std::string>{"tab 1", "tab 0", "Done"}));
    EXPECT_EQ(screen.field->text(), "a\xC3\xA4 ");
}

// A drag is one touch that moves at the display's pace from the first point to the second.
TEST_F(InputScriptPlayerTest, ADragMovesOneTouchAcross) {
    std::vector<std::string> touches;
    _window->rootView()->addSubview(std::make_shared<testsupport::TouchRecordingView>(
        Rect{{0, 0}, {100, 100}}, touches, "view"));
    ASSERT_TRUE(play("drag 10 10 40 16 0.05"));
    EXPECT_EQ(touches, (std::vector<std::string>{
                           "view began (10,10 was 10,10)", "view moved (20,12 was 10,10)",
                           "view moved (30,14 was 20,12)", "view moved (40,16 was 30,14)",
                           "view ended (40,16 was 40,16)"}));
}

TEST_F(InputScriptPlayerTest, FocusAndTheMovesToTheBackgroundReachTheApplication) {
    _lifeCycle.clear();
    ASSERT_TRUE(play("focus out\nfocus in\nbackground\nforeground\n"));
    EXPECT_EQ(_lifeCycle, (std::vector<std::string>{"resign", "active", "resign", "background",
                                                    "foreground", "active"}));
}

// While the loop waits for events SDL may leave a mark in its queue up to which a turn takes
// events; the move to the background queued behind it still reaches the application before
// the script ends.
TEST_F(InputScriptPlayerTest, AnEventAfterAnIdleWaitIsHandedOverAtOnce) {
    _lifeCycle.clear();
    ASSERT_TRUE(play("wait 0.2\nbackground"));
    EXPECT_EQ(_lifeCycle, (std::vector<std::string>{"resign", "background"}));
}

TEST_F(InputScriptPlayerTest, ATurnOfTheDeviceIsAnnouncedAndTurnsTheInterface) {
    auto controller = std::make_shared<ViewController>();
    _window->setRootViewController(controller);
    EXPECT_EQ(play("rotate upside-down").error(),
              "line 1: rotate: the window has no screen to turn");

    Screen screen({240, 320}, 1);
    _window->setScreen(&screen);
    _player->setScreen(&screen, &_center);
    int announced = 0;
    const auto token = _center.addObserver(Screen::deviceOrientationDidChangeNotification,
                                           [&announced](const Notification &) { ++announced; });
    // The wide window alone shows landscape right; the device held the other way round shows
    // the other landscape.
    ASSERT_TRUE(play("rotate landscape-right"));
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(_window->interfaceOrientation(), InterfaceOrientation::landscapeLeft);
    _center.removeObserver(token);
    _window->setScreen(nullptr);
}

// A wait for a tap goes on once a click that the script did not make (as the desktop queues
// one) has reached the window, also one queued before the wait; each wait takes one click, and
// the script's own taps are none.
TEST_F(InputScriptPlayerTest, AWaitUntilTapTakesOneClickFromElsewhere) {
    std::vector<std::string> touches;
    _window->rootView()->addSubview(std::make_shared<testsupport::TouchRecordingView>(
        Rect{{0, 0}, {100, 100}}, touches, "view"));
    for (const Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event click{};
        click.button.type = type;
        click.button.windowID = _window->surface()->sdlWindowId();
        click.button.button = SDL_BUTTON_LEFT;
        click.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        click.button.clicks = 1;
        click.button.x = 20;
        click.button.y = 30;
        ASSERT_EQ(SDL_PushEvent(&click), 1) << SDL_GetError();
    }
    ASSERT_TRUE(play("wait 10 until tap"));
    EXPECT_EQ(touches, (std::vector<std::string>{"view began (20,30 was 20,30)",
                                                 "view ended (20,30 was 20,30)"}));

    const auto failed = play("tap 5 5\nwait 0.2 until tap");
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), "line 2: no tap on the window within 0.2 s");
    EXPECT_EQ(touches.size(), 4u) << "the script's own tap arrived";
}

// The wait ends when the status bar's network activity indicator goes off (here by a timer, as a
// load's end would), and fails when it stays on, or when there is no status bar to look at.
TEST_F(InputScriptPlayerTest, AWaitUntilLoadedEndsWhenTheActivityIndicatorGoesOff) {
    EXPECT_EQ(play("wait 1 until loaded").error(),
              "line 1: wait until loaded: the window has no status bar");
    StatusBar bar([] { return std::string("12:00"); });
    _player->setStatusBar(&bar);
    bar.setNetworkActivityIndicatorVisible(true);
    _loop.callAfter(0.2, [&bar] { bar.setNetworkActivityIndicatorVisible(false); });
    ASSERT_TRUE(play("wait 30 until loaded"));
    EXPECT_FALSE(bar.isNetworkActivityIndicatorVisible());

    bar.setNetworkActivityIndicatorVisible(true);
    EXPECT_EQ(play("tap 5 5\nwait 0.2 until loaded").error(),
              "line 2: the loads did not end within 0.2 s");
}

// The screenshot is the compositor's frame as it stands after the lines before it: here the
// root view turned red by the tap.
TEST_F(InputScriptPlayerTest, AScreenshotIsTheNextFrame) {
    class TurnsRedWhenTapped : public View {
    public:
        using View::View;
        void touchesEnded(const TouchList &) override { setBackgroundColour(Colour{1, 0, 0, 1}); }
    };
    _window->rootView()->setBackgroundColour(Colour{0, 0, 1, 1});
    _window->rootView()->addSubview(std::make_shared<TurnsRedWhenTapped>(Rect{{0, 0}, {160, 240}}));
    testsupport::TemporaryFolder folder;
    const std::string shot = (folder.path() / "shot.png").string();
    ASSERT_TRUE(play("tap 5 5\nscreenshot " + shot));
    const auto image = platform::PngFile::read(shot);
    ASSERT_TRUE(image) << image.error();
    ASSERT_EQ(image.value().width(), 320);
    ASSERT_EQ(image.value().height(), 240);
    using Pixel = platform::RgbaImage::Pixel;
    EXPECT_EQ(image.value().pixel(80, 120), (Pixel{255, 0, 0, 255}));
    EXPECT_EQ(image.value().pixel(240, 120), (Pixel{0, 0, 255, 255}));

    const std::string nowhere = (folder.path() / "missing" / "shot.png").string();
    const auto failed = play("wait 0\nscreenshot " + nowhere);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error().rfind("line 2: screenshot " + nowhere + ": ", 0), 0u)
        << failed.error();
}

// A screen whose taps show something new: two tabs, the first a navigation controller around a
// screen of buttons that show an alert, show an action sheet and push a settings screen, the
// second a settings screen of its own. The settings' one page has a group with a footer and a
// switch; what answers goes into the log ("alert OK", "sheet Keep", "changed screenOn").
class ShowingScreen : public AlertViewDelegate {
public:
    explicit ShowingScreen(const std::filesystem::path &folder) {
        std::ofstream(folder / "Root.plist")
            << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
               "<key>PreferenceSpecifiers</key><array>"
               "<dict><key>Type</key><string>PSGroupSpecifier</string>"
               "<key>Title</key><string>General</string>"
               "<key>FooterText</key><string>Keeps the display lit.</string></dict>"
               "<dict><key>Type</key><string>PSToggleSwitchSpecifier</string>"
               "<key>Title</key><string>Keep screen on</string>"
               "<key>Key</key><string>screenOn</string>"
               "<key>DefaultValue</key><false/></dict>"
               "</array></dict></plist>\n";
        _bundle = std::make_shared<platform::Bundle>(folder);
        _defaults = std::make_unique<platform::PlistUserDefaults>(folder / "defaults.plist");
        _observer = _center.addObserver(
            SettingsViewController::settingChangedNotification,
            [this](const Notification &changed) { log.push_back("changed " + changed.object); });
        auto menu = std::make_shared<ViewController>();
        int place = 0;
        for (const auto &entry : std::vector<std::pair<std::string, std::function<void()>>>{
                 {"Alert", [this] { showAlert(); }},
                 {"Sheet", [this] { showSheet(); }},
                 {"Settings", [this] { _navigation->pushViewController(makeSettings(), true); }}}) {
            auto button = std::make_shared<Button>(Rect{{20, 10 + 50.0 * place++}, {200, 40}});
            button->setTitle(entry.first);
            button->addTarget([action = entry.second](Button &) { action(); },
                              Button::touchUpInside);
            menu->view()->addSubview(button);
            buttons.push_back(button);
        }
        _navigation = std::make_shared<NavigationController>(menu);
        tabs->setViewControllers({_navigation, makeSettings()});
    }
    ~ShowingScreen() override {
        if (alert) {
            alert->dismissWithClickedButtonIndex(0);
        }
        if (sheet) {
            sheet->dismiss();
        }
        _center.removeObserver(_observer);
    }
    void alertViewDidDismissWithButtonIndex(AlertView &alert, int index) override {
        log.push_back("alert " + alert.buttonTitleAtIndex(index));
    }
    // The settings screen shown: the top of the navigation's stack or the second tab.
    SettingsViewController &shownSettings() {
        ViewController *shown = tabs->selectedIndex() == 0 ? _navigation->topViewController()
                                                           : tabs->selectedViewController();
        return dynamic_cast<SettingsViewController &>(*shown);
    }

    std::shared_ptr<TabBarController> tabs = std::make_shared<TabBarController>();
    std::vector<std::shared_ptr<Button>> buttons;
    std::shared_ptr<AlertView> alert;
    std::shared_ptr<ActionSheet> sheet;
    std::vector<std::string> log;

private:
    void showAlert() {
        alert = std::make_shared<AlertView>("Cannot Open Page", "The page could not be read.", this,
                                            "OK", std::vector<std::string>{});
        alert->show(*tabs->view()->window());
    }
    void showSheet() {
        sheet = std::make_shared<ActionSheet>("Really?");
        sheet->addButton("Keep", [this] { log.push_back("sheet Keep"); });
        sheet->setCancelButton("Cancel", [this] { log.push_back("sheet Cancel"); });
        sheet->showInWindow(*tabs->view()->window());
    }
    std::shared_ptr<SettingsViewController> makeSettings() {
        return std::make_shared<SettingsViewController>(
            SettingsViewController::Services{_bundle, _defaults.get(), &_center, &_screens});
    }

    std::shared_ptr<const platform::Bundle> _bundle;
    std::unique_ptr<platform::PlistUserDefaults> _defaults;
    NotificationCenterImpl _center;
    std::uint64_t _observer = 0;
    ScreenRegistry _screens;
    std::shared_ptr<NavigationController> _navigation;
};

// The first switch in the tree, depth first.
Switch *firstSwitch(View &view) {
    if (auto *found = dynamic_cast<Switch *>(&view)) {
        return found;
    }
    for (const std::shared_ptr<View> &subview : view.subviews()) {
        if (Switch *found = firstSwitch(*subview)) {
            return found;
        }
    }
    return nullptr;
}

// A script taps what a tap before it showed at once, with no frame drawn in between, and while
// the push's slide has not moved yet: the tap finds it laid out where the user would see it.
TEST_F(InputScriptPlayerTest, ATapRightAfterSomethingShowsReachesIt) {
    using Locate = std::function<Point(ShowingScreen &)>;
    const auto centreOf = [](const View &view) { return view.frameInWindow().centre(); };
    const auto button = [centreOf](std::size_t index) {
        return [centreOf, index](ShowingScreen &screen) {
            return centreOf(*screen.buttons.at(index));
        };
    };
    const Locate settingsSwitch = [centreOf](ShowingScreen &screen) {
        Switch *toggle = firstSwitch(*screen.shownSettings().view());
        return toggle != nullptr ? centreOf(*toggle) : Point{-1, -1};
    };
    const struct {
        const char *what;
        Locate trigger;
        Locate target;
        std::vector<std::string> answer;
    } cases[] = {
        {"an alert's button",
         button(0),
         [centreOf](ShowingScreen &screen) {
             return centreOf(*screen.alert->panel()->buttons()[0]);
         },
         {"alert OK"}},
        {"an action sheet's button",
         button(1),
         [centreOf](ShowingScreen &screen) {
             return centreOf(*screen.sheet->panel()->buttons()[0]);
         },
         {"sheet Keep"}},
        {"a pushed settings screen's switch", button(2), settingsSwitch, {"changed screenOn"}},
        {"a switch of the tab chosen",
         [this](ShowingScreen &) {
             return Point{_window->size().width * 3 / 4,
                          _window->size().height - TabBarController::barHeight / 2};
         },
         settingsSwitch,
         {"changed screenOn"}},
    };
    const auto at = [](Point point) {
        return std::to_string(static_cast<int>(point.x)) + " " +
               std::to_string(static_cast<int>(point.y));
    };
    ViewAnimator animator([this] { return _loop.now(); });
    _window->setAnimator(&animator);
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.what);
        testsupport::TemporaryFolder folder;
        // Where the user finds the trigger, and then the target: in a window of the same size
        // laid out after each step.
        std::string script;
        {
            Window twin(_window->size(), 1, nullptr);
            ShowingScreen screen(folder.path());
            twin.setRootViewController(screen.tabs);
            twin.rootView()->layoutIfNeeded();
            const Point trigger = testCase.trigger(screen);
            testsupport::tap(twin, trigger);
            twin.rootView()->layoutIfNeeded();
            script = "tap " + at(trigger) + "\ntap " + at(testCase.target(screen)) + "\n";
            twin.setRootViewController(nullptr);
        }
        ShowingScreen screen(folder.path());
        _window->setRootViewController(screen.tabs);
        _window->renderFrame(0);
        EXPECT_TRUE(play(script));
        EXPECT_EQ(screen.log, testCase.answer) << script;
        _window->setRootViewController(nullptr);
    }
    _window->setAnimator(nullptr);
}

} // namespace
