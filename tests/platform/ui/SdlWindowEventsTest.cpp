/*
 * Tests the SdlWindowEvents object, which turns queued SDL events into touches on a window's
 * views, size changes in points, keys and text for the first responder, and moves of the
 * application to and from the background. The fixture opens an offscreen window, registers it in
 * SetUp and removes it in TearDown. Each test pushes events onto SDL's queue and runs one turn of
 * the loop. The views write their touches, and the application's notifications are written too,
 * into one shared log, so the order between a cancelled touch and a notification can be checked
 * step by step.
 */
#include "platform/ui/SdlWindowEvents.h"

#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/gl/OffscreenGLSurface.h"
#include "tests/support/RecordingApplicationDelegate.h"
#include "tests/support/TouchRecordingView.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace platform::ui;
using platform::ApplicationState;
using platform::Notification;
using platform::NotificationCenterImpl;
using platform::OffscreenGLSurface;
using platform::Outcome;
using platform::RunLoop;
using testsupport::TouchRecordingView;

namespace {

// An offscreen window of 100 x 50 points at two pixels a point (SDL reports 200 x 100), with
// two 50 x 50 views side by side: "left" takes one touch at a time, "right" several.
class SdlWindowEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a GL context the surface cannot open, and the failed assertion ends the test
        // here before any window exists.
        Outcome<std::unique_ptr<OffscreenGLSurface>> surface = OffscreenGLSurface::open(200, 100);
        ASSERT_TRUE(surface) << surface.error();
        // 100 x 50 points at scale 2 matches the 200 x 100 pixel surface, so each SDL pixel
        // coordinate is halved to give a point.
        _window = std::make_unique<Window>(Size{100, 50}, 2, std::move(surface).value());
        // Every event built below carries this ID, so that SdlWindowEvents routes it to this
        // window.
        _windowId = _window->surface()->sdlWindowId();
        _right->setMultipleTouchEnabled(true);
        _window->rootView()->addSubview(_left);
        _window->rootView()->addSubview(_right);
        // Paired with removeWindow in TearDown.
        _events.addWindow(*_window);
        for (const char *name : {ApplicationState::didEnterBackgroundNotification,
                                 ApplicationState::willEnterForegroundNotification}) {
            // These notifications go into the same log as the touches, so a test can see that a
            // touch is cancelled before the move to the background is posted.
            _center.addObserver(name,
                                [this](const Notification &note) { _log.push_back(note.name); });
        }
    }

    void TearDown() override {
        // SetUp may have stopped before the window was made, so there may be nothing to remove.
        if (_window) {
            _events.removeWindow(*_window);
        }
    }

    // Queues the events as the system would and lets the loop deliver them.
    void deliver(const std::vector<SDL_Event> &events) {
        for (SDL_Event event : events) {
            // Each event is copied out of the const vector because SDL_PushEvent takes a non-const
            // pointer; it returns 1 once the event is queued.
            ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
        }
        // The steps with two events expect both handled, so this one turn has to deliver
        // everything queued before it.
        _loop.runOnce();
    }

    // x and y are in the window's pixels. A which of SDL_TOUCH_MOUSEID marks a mouse event that
    // SDL made up from a finger.
    SDL_Event mouseButton(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT,
                          Uint32 which = 0) const {
        SDL_Event event{};
        event.type = type;
        event.button.windowID = _windowId;
        event.button.which = which;
        event.button.button = button;
        event.button.x = x;
        event.button.y = y;
        return event;
    }

    SDL_Event mouseMotion(int x, int y) const {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = _windowId;
        event.motion.x = x;
        event.motion.y = y;
        return event;
    }

    // x and y are fractions of the window: 0.75, 0.5 is 75, 25 points in the 100 x 50 window,
    // which is 25, 25 inside the right view. The default device only has to differ from the 8 used
    // below.
    SDL_Event finger(Uint32 type, SDL_FingerID id, float x, float y, SDL_TouchID device = 7) const {
        SDL_Event event{};
        event.type = type;
        event.tfinger.windowID = _windowId;
        event.tfinger.touchId = device;
        event.tfinger.fingerId = id;
        event.tfinger.x = x;
        event.tfinger.y = y;
        return event;
    }

    // data1 and data2 carry the new size in pixels for a size change.
    SDL_Event windowEvent(Uint8 what, int data1 = 0, int data2 = 0) const {
        SDL_Event event{};
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = _windowId;
        event.window.event = what;
        event.window.data1 = data1;
        event.window.data2 = data2;
        return event;
    }

    double _time = 0;
    // The loop's clock reads _time, which no test here moves from 0.
    RunLoop _loop{[this] { return _time; }};
    NotificationCenterImpl _center;
    ApplicationState _application{_center};
    // Built from _loop and _application, so it has to be declared after both of them.
    SdlWindowEvents _events{_loop, _application};
    std::vector<std::string> _log;
    std::unique_ptr<Window> _window;
    std::uint32_t _windowId = 0;
    // The views keep a reference to _log, which is declared above them and so exists by the time
    // they are built.
    std::shared_ptr<TouchRecordingView> _left =
        std::make_shared<TouchRecordingView>(Rect{{0, 0}, {50, 50}}, _log, "left");
    std::shared_ptr<TouchRecordingView> _right =
        std::make_shared<TouchRecordingView>(Rect{{50, 0}, {50, 50}}, _log, "right");
};

TEST_F(SdlWindowEventsTest, TheLeftMouseButtonIsOneTouch) {
    const struct {
        std::vector<SDL_Event> events;
        std::vector<std::string> expected;
    } steps[] = {
        {{mouseMotion(4, 4)}, {}}, // no button down: hovering is no touch
        {{mouseButton(SDL_MOUSEBUTTONDOWN, 20, 20, SDL_BUTTON_RIGHT)}, {}},
        {{mouseButton(SDL_MOUSEBUTTONDOWN, 20, 20)}, {"left began (10,10 was 10,10)"}},
        {{mouseMotion(30, 40), mouseMotion(31, 41)},
         {"left moved (15,20 was 10,10)", "left moved (15.5,20.5 was 15,20)"}},
        {{mouseMotion(0, 0)}, {"left moved (0,0 was 15.5,20.5)"}},
        {{mouseButton(SDL_MOUSEBUTTONUP, 2, 2)}, {"left ended (1,1 was 0,0)"}},
        {{mouseMotion(60, 60), mouseButton(SDL_MOUSEBUTTONUP, 2, 2)}, {}},
        // SDL's mouse made up from a finger is left to the finger's own events.
        {{mouseButton(SDL_MOUSEBUTTONDOWN, 20, 20, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)}, {}},
    };
    // The log is cleared before each step, so each expected list holds only that step's output.
    // Pixel 20, 20 is point 10, 10 in the left view. The moves keep going to the view that the
    // touch began in, even at 0, 0. After the button is up, further moves and ups give nothing.
    for (const auto &step : steps) {
        _log.clear();
        deliver(step.events);
        EXPECT_EQ(_log, step.expected);
    }
}

TEST_F(SdlWindowEventsTest, FingersAreSeparateTouchesAcrossTheWindow) {
    const struct {
        std::vector<SDL_Event> events;
        std::vector<std::string> expected;
    } steps[] = {
        {{finger(SDL_FINGERDOWN, 1, 0.75f, 0.5f)}, {"right began (25,25 was 25,25)"}},
        {{finger(SDL_FINGERDOWN, 2, 0.6f, 0.2f)}, {"right began (10,10 was 10,10)"}},
        {{finger(SDL_FINGERDOWN, 3, 0.1f, 0.2f)}, {"left began (10,10 was 10,10)"}},
        {{finger(SDL_FINGERMOTION, 1, 0.8f, 0.5f)}, {"right moved (30,25 was 25,25)"}},
        // The same finger number on another device is another finger, never down here.
        {{finger(SDL_FINGERMOTION, 1, 0.1f, 0.1f, 8)}, {}},
        // SDL's fingers made up from the mouse are left to the mouse's own events.
        {{finger(SDL_FINGERDOWN, 4, 0.5f, 0.5f, SDL_MOUSE_TOUCHID)}, {}},
        {{finger(SDL_FINGERUP, 2, 0.6f, 0.3f)}, {"right ended (10,15 was 10,10)"}},
        {{finger(SDL_FINGERMOTION, 2, 0.6f, 0.3f)}, {}},
        // Losing the focus cancels what is still down.
        {{windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)},
         {"right cancelled (30,25 was 30,25)", "left cancelled (10,10 was 10,10)"}},
        {{finger(SDL_FINGERUP, 1, 0.8f, 0.5f)}, {}},
    };
    // Finger 2 lands in the right view while finger 1 is still down there, which only a view with
    // multiple touch enabled takes. Finger 3 goes to the left view at 0.1, 0.2, which is 10, 10.
    for (const auto &step : steps) {
        _log.clear();
        deliver(step.events);
        EXPECT_EQ(_log, step.expected);
    }
    // The focus loss cancelled every touch, so the window holds none afterwards.
    EXPECT_EQ(_window->touchCount(), 0u);
}

TEST_F(SdlWindowEventsTest, ASizeChangeResizesTheWindowInPoints) {
    // With a flexible left margin, the view keeps its right edge to the window's right edge: when
    // the window grows from 100 to 150 points, x goes from 50 to 100.
    _right->setAutoresizingMask(flexibleLeftMargin);
    // 300 x 200 pixels at scale 2 is 150 x 100 points; the surface takes the pixel size.
    deliver({windowEvent(SDL_WINDOWEVENT_SIZE_CHANGED, 300, 200)});
    EXPECT_EQ(_window->size(), (Size{150, 100}));
    EXPECT_EQ(_window->surface()->pixelWidth(), 300);
    EXPECT_EQ(_window->surface()->pixelHeight(), 200);
    EXPECT_EQ(_right->frame().origin.x, 100);
}

TEST_F(SdlWindowEventsTest, MinimisingEveryWindowIsTheMoveToTheBackground) {
    deliver({finger(SDL_FINGERDOWN, 1, 0.75f, 0.5f)});
    _log.clear();
    // Two minimise events give only one background notification, and the finger that was down is
    // cancelled before it.
    deliver({windowEvent(SDL_WINDOWEVENT_MINIMIZED), windowEvent(SDL_WINDOWEVENT_MINIMIZED)});
    EXPECT_EQ(_log, (std::vector<std::string>{"right cancelled (25,25 was 25,25)",
                                              ApplicationState::didEnterBackgroundNotification}));
    EXPECT_TRUE(_application.isInBackground());
    _log.clear();
    deliver({windowEvent(SDL_WINDOWEVENT_RESTORED)});
    EXPECT_EQ(_log, std::vector<std::string>{ApplicationState::willEnterForegroundNotification});

    // SDL's own application events post notifications too.
    SDL_Event system{};
    system.type = SDL_APP_DIDENTERBACKGROUND;
    deliver({system});
    system.type = SDL_APP_WILLENTERFOREGROUND;
    deliver({system});
    // One from the restore plus one for each of the two system events.
    EXPECT_EQ(_log.size(), 3u);
    EXPECT_FALSE(_application.isInBackground());
}

// A view that takes the keys and the text, and logs them.
class KeyRecordingView : public View {
public:
    // Logs each key as its enum's number, which is the form the expected list uses as well.
    explicit KeyRecordingView(std::vector<std::string> &log) : _log(log) {}
    // Without this, becomeFirstResponder below would fail, and no keys would reach the view.
    bool canBecomeFirstResponder() const override { return true; }
    void keyDown(Key key) override { _log.push_back("key " + std::to_string(int(key))); }
    void insertText(std::string_view text) override { _log.push_back("text " + std::string(text)); }

private:
    std::vector<std::string> &_log;
};

// Editing keys and composed text reach the first responder; the clipboard's letters and
// select-all only with the control key, the insert key's paste only with the shift key; other
// keys nothing.
TEST_F(SdlWindowEventsTest, KeysAndTextReachTheFirstResponder) {
    auto editor = std::make_shared<KeyRecordingView>(_log);
    _window->rootView()->addSubview(editor);
    ASSERT_TRUE(editor->becomeFirstResponder());
    // Builds a key-down event for this window from a keycode and its modifiers.
    auto key = [this](SDL_Keycode sym, Uint16 modifiers = KMOD_NONE) {
        SDL_Event event{};
        event.type = SDL_KEYDOWN;
        event.key.windowID = _windowId;
        event.key.keysym.sym = sym;
        event.key.keysym.mod = modifiers;
        return event;
    };
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = _windowId;
    // Copies the composed text's bytes into SDL's fixed-size text buffer. The same bytes are
    // expected back unchanged.
    std::strcpy(text.text.text, "\xC3\xA4");
    // Return and backspace map straight through. Plain v, plain a and plain insert give nothing.
    // Left control with v and right control with a give paste and select-all, shift with insert
    // gives paste, and F1 gives nothing. That leaves five keys and the text.
    deliver({key(SDLK_RETURN), key(SDLK_BACKSPACE), key(SDLK_v), key(SDLK_v, KMOD_LCTRL),
             key(SDLK_a), key(SDLK_a, KMOD_RCTRL), key(SDLK_INSERT), key(SDLK_INSERT, KMOD_LSHIFT),
             key(SDLK_F1), text});
    auto named = [](Key meaning) { return "key " + std::to_string(int(meaning)); };
    EXPECT_EQ(_log, (std::vector<std::string>{named(Key::enter), named(Key::backspace),
                                              named(Key::paste), named(Key::selectAll),
                                              named(Key::paste), "text \xC3\xA4"}));
}

// With the application given, the native focus, minimising, restoring and the end of the
// session reach its delegate; touches down are still cancelled when the focus goes.
TEST_F(SdlWindowEventsTest, TheApplicationHearsFocusMinimisingAndTheEnd) {
    // The fixture's own events object lets go of the window, so only the one built below handles
    // its events.
    _events.removeWindow(*_window);
    std::vector<std::string> lifeCycle;
    testsupport::RecordingApplicationDelegate delegate{lifeCycle};
    Application application{_center, nullptr, _application};
    application.setDelegate(&delegate);
    SdlWindowEvents events{_loop, application};
    events.addWindow(*_window);
    // Launching calls the delegate, and those calls are cleared so that the steps see only their
    // own.
    application.launch();
    lifeCycle.clear();
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    const struct {
        std::vector<SDL_Event> events;
        std::vector<std::string> expected;
    } steps[] = {
        {{windowEvent(SDL_WINDOWEVENT_FOCUS_LOST)}, {"resign"}},
        {{windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)}, {"active"}},
        {{windowEvent(SDL_WINDOWEVENT_MINIMIZED)}, {"resign", "background"}},
        {{windowEvent(SDL_WINDOWEVENT_RESTORED)}, {"foreground", "active"}},
        {{quit}, {"resign", "terminate"}},
    };
    // Minimising first resigns active and then goes to the background. Restoring comes back to the
    // foreground and then becomes active. Quitting resigns before it terminates.
    for (const auto &step : steps) {
        lifeCycle.clear();
        deliver(step.events);
        EXPECT_EQ(lifeCycle, step.expected);
    }
    // Removed before this events object goes out of scope.
    events.removeWindow(*_window);
}

} // namespace
