// Input scripts replayed as SDL events through the run loop.
#include "platform/ui/InputScriptPlayer.h"

#include "platform/foundation/EndingSignals.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/image/PngFile.h"
#include "platform/ui/SdlWindowEvents.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Window.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace platform::ui {
namespace {

// The moves of a drag come at the pace of a display's frames.
constexpr double movesPerSecond = 60;
// An event is handed over within a few turns; more would wait on a busy queue for ever.
constexpr int maximumTurnsToDeliver = 8;

} // namespace

InputScriptPlayer::InputScriptPlayer(RunLoop &loop, Window &window) : _loop(loop), _window(window) {
    SDL_AddEventWatch(&InputScriptPlayer::watch, this);
}

InputScriptPlayer::~InputScriptPlayer() {
    SDL_DelEventWatch(&InputScriptPlayer::watch, this);
}

int InputScriptPlayer::watch(void *player, SDL_Event *event) {
    auto &self = *static_cast<InputScriptPlayer *>(player);
    // A finger's made-up mouse is not a tap of its own.
    if (event->type == SDL_MOUSEBUTTONUP && event->button.which != SDL_TOUCH_MOUSEID &&
        !self._queueing) {
        ++self._outsideTaps;
    }
    return 0;
}

Outcome<void> InputScriptPlayer::play(const InputScript &script) {
    for (const InputScript::Command &command : script.commands()) {
        // The program was told to end (a signal, its display lost): the rest of the script is
        // left, and a wait it cut short is no failure.
        if (EndingSignals::told()) {
            return {};
        }
        Outcome<void> done = perform(command);
        if (!done && !EndingSignals::told()) {
            return Failure{"line " + std::to_string(command.line) + ": " + done.error()};
        }
    }
    return {};
}

Outcome<void> InputScriptPlayer::deliver(const SDL_Event &event) {
    SDL_Event queued = event;
    _queueing = true;
    const int pushed = SDL_PushEvent(&queued);
    _queueing = false;
    if (pushed != 1) {
        return Failure{std::string("SDL did not queue the event: ") + SDL_GetError()};
    }
    // SDL hands out a turn's events up to a mark it queues when it looks for new ones; an
    // event queued behind a mark that a turn left waits for the next turn.
    _loop.runOnce();
    for (int turn = 0; turn < maximumTurnsToDeliver &&
                       SDL_PeepEvents(nullptr, 0, SDL_PEEKEVENT, queued.type, queued.type) > 0;
         ++turn) {
        _loop.runOnce();
    }
    return {};
}

Outcome<void> InputScriptPlayer::mouse(unsigned type, Point point) {
    // SDL counts window pixels.
    const int x = static_cast<int>(std::lround(point.x * _window.scale()));
    const int y = static_cast<int>(std::lround(point.y * _window.scale()));
    const std::uint32_t id = _window.surface() != nullptr ? _window.surface()->sdlWindowId() : 0;
    SDL_Event event{};
    event.type = type;
    if (type == SDL_MOUSEMOTION) {
        event.motion.windowID = id;
        event.motion.state = SDL_BUTTON_LMASK;
        event.motion.x = x;
        event.motion.y = y;
    } else {
        event.button.windowID = id;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
    }
    return deliver(event);
}

Outcome<void> InputScriptPlayer::perform(const InputScript::Command &command) {
    const std::uint32_t id = _window.surface() != nullptr ? _window.surface()->sdlWindowId() : 0;
    SDL_Event event{};
    Outcome<void> done;
    // Each step only while the ones before it were delivered.
    auto then = [&done](auto step) {
        if (done) {
            done = step();
        }
    };
    switch (command.action) {
    case InputScript::Action::tap:
        then([&] { return mouse(SDL_MOUSEBUTTONDOWN, command.points[0]); });
        then([&] { return mouse(SDL_MOUSEBUTTONUP, command.points[0]); });
        break;
    case InputScript::Action::drag: {
        const Point from = command.points[0];
        const Point to = command.points[1];
        const int moves =
            std::max(1, static_cast<int>(std::lround(command.seconds * movesPerSecond)));
        then([&] { return mouse(SDL_MOUSEBUTTONDOWN, from); });
        for (int move = 1; move <= moves; ++move) {
            _loop.runFor(command.seconds / moves);
            const double along = double(move) / moves;
            then([&] {
                return mouse(SDL_MOUSEMOTION,
                             {from.x + (to.x - from.x) * along, from.y + (to.y - from.y) * along});
            });
        }
        then([&] { return mouse(SDL_MOUSEBUTTONUP, to); });
        break;
    }
    case InputScript::Action::key:
        done = deliver(SdlWindowEvents::keyDown(command.key, id));
        break;
    case InputScript::Action::text: {
        // SDL's text events hold a few bytes each; the text goes in pieces that end on whole
        // characters, as an input method hands over what it composed.
        event.type = SDL_TEXTINPUT;
        event.text.windowID = id;
        constexpr std::size_t room = sizeof(event.text.text) - 1;
        std::string_view rest = command.text;
        while (!rest.empty()) {
            std::size_t length = std::min(rest.size(), room);
            while (length < rest.size() &&
                   (static_cast<unsigned char>(rest[length]) & 0xC0) == 0x80) {
                --length; // not inside a character's continuation bytes
            }
            std::memset(event.text.text, 0, sizeof(event.text.text));
            std::memcpy(event.text.text, rest.data(), length);
            then([&] { return deliver(event); });
            rest.remove_prefix(length);
        }
        break;
    }
    case InputScript::Action::wait:
        _loop.runFor(command.seconds);
        break;
    case InputScript::Action::waitForTap:
        done = waitForTap(command.seconds);
        break;
    case InputScript::Action::waitForLoads:
        done = waitForLoads(command.seconds);
        break;
    case InputScript::Action::focusIn:
    case InputScript::Action::focusOut:
        event.type = SDL_WINDOWEVENT;
        event.window.windowID = id;
        event.window.event = command.action == InputScript::Action::focusIn
                                 ? SDL_WINDOWEVENT_FOCUS_GAINED
                                 : SDL_WINDOWEVENT_FOCUS_LOST;
        done = deliver(event);
        break;
    case InputScript::Action::background:
        event.type = SDL_APP_DIDENTERBACKGROUND;
        done = deliver(event);
        break;
    case InputScript::Action::foreground:
        event.type = SDL_APP_WILLENTERFOREGROUND;
        done = deliver(event);
        break;
    case InputScript::Action::rotate:
        if (_screen == nullptr) {
            return Failure{"rotate: the window has no screen to turn"};
        }
        _screen->setDeviceOrientation(command.orientation);
        if (_center != nullptr) {
            _center->post(Notification{Screen::deviceOrientationDidChangeNotification, {}, {}});
        }
        _window.attemptRotationToDeviceOrientation();
        _loop.runOnce();
        break;
    case InputScript::Action::screenshot:
        done = screenshot(command.text);
        break;
    }
    return done;
}

Outcome<void> InputScriptPlayer::waitForTap(double seconds) {
    if (!_loop.runUntil([this] { return _outsideTaps > 0; }, seconds)) {
        std::ostringstream text;
        text << "no tap on the window within " << seconds << " s";
        return Failure{text.str()};
    }
    --_outsideTaps;
    // A tap is counted as it is queued; one more turn hands it to the window.
    _loop.runOnce();
    return {};
}

Outcome<void> InputScriptPlayer::waitForLoads(double seconds) {
    if (_statusBar == nullptr) {
        return Failure{"wait until loaded: the window has no status bar"};
    }
    if (!_loop.runUntil([this] { return !_statusBar->isNetworkActivityIndicatorVisible(); },
                        seconds)) {
        std::ostringstream text;
        text << "the loads did not end within " << seconds << " s";
        return Failure{text.str()};
    }
    return {};
}

Outcome<void> InputScriptPlayer::screenshot(const std::string &file) {
    const std::string path = _screenshotFolder.empty() || std::filesystem::path(file).is_absolute()
                                 ? file
                                 : (std::filesystem::path(_screenshotFolder) / file).string();
    if (_window.surface() == nullptr) {
        return Failure{"screenshot: the window draws nowhere"};
    }
    _window.renderFrame(_loop.now());
    Outcome<RgbaImage> pixels = _window.surface()->readPixels();
    if (!pixels) {
        return Failure{"screenshot: " + pixels.error()};
    }
    Outcome<void> written = PngFile::write(path, pixels.value());
    if (!written) {
        return Failure{"screenshot " + path + ": " + written.error()};
    }
    return {};
}

} // namespace platform::ui
