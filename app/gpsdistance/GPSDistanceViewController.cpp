// The GPS distance screen: its view, the counting of distance, the display and the stopwatch.
#include "app/gpsdistance/GPSDistanceViewController.h"

#include "platform/foundation/RunLoop.h"
#include "platform/location/GeodesicDistance.h"
#include "platform/location/LocationFailureRelay.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Window.h"
#include "vorlund/framework/sensor/iphone/BroadcastGPSLocation.h"

#include <atomic>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string_view>
#include <utility>

using platform::ui::Button;
using platform::ui::Colour;
using platform::ui::Rect;
using platform::ui::TextField;

namespace {

// Fixes worse than this (metres) are shown but never counted.
constexpr double worstCountedAccuracy = 10;
// A move counts only beyond this many times the summed accuracies of its two ends.
constexpr double accuracyMultiple = 3;
constexpr double stopwatchTick = 0.04;
constexpr double metresPerSecondToKilometresPerHour = 3600.0 / 1000.0;

// The screen's layout in points: seven rows of a caption and a field, the three buttons below
// them, and under the buttons the lines that say why no readings come.
constexpr double screenWidth = 320;
constexpr double firstRowTop = 20;
constexpr double rowPitch = 40;
constexpr int rowCount = 7;
constexpr double buttonsTop = firstRowTop + rowCount * rowPitch + 10;
constexpr double buttonHeight = 44;
constexpr double problemTop = buttonsTop + buttonHeight + 10;
constexpr double problemHeight = 54;

template <class... Arguments> std::string formatted(const char *format, Arguments... arguments) {
    char text[128];
    std::snprintf(text, sizeof text, format, arguments...);
    return text;
}

// The number under the key, or 0 when it is missing or not a number's text.
double numberFor(const std::map<std::string, std::string> &userInfo, const std::string &key) {
    const auto found = userInfo.find(key);
    if (found == userInfo.end()) {
        return 0;
    }
    const std::string_view text = found->second;
    double value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    return result.ec == std::errc() && result.ptr == text.data() + text.size() ? value : 0;
}

// A fresh reading with its accuracy marked invalid (no reference point yet), and no altitude:
// until a reading says otherwise there is none to show.
vorlund::sensor::Location withoutAccuracy() {
    vorlund::sensor::Location location;
    location.accuracy = -1.0;
    location.altitude = std::numeric_limits<double>::quiet_NaN();
    location.altitudeAccuracy = -1.0;
    return location;
}

// What the fields show of a value the reading does not have.
constexpr const char *notKnown = "n/a";

// "410 ±9"; without a vertical accuracy the altitude alone, and without an altitude (not a
// number in the reading) nothing but notKnown.
std::string altitudeText(double altitude, double altitudeAccuracy) {
    if (std::isnan(altitude)) {
        return notKnown;
    }
    // Written so that an accuracy that is not a number counts as not known too.
    if (!(altitudeAccuracy >= 0)) {
        return formatted("%.0f", altitude);
    }
    return formatted("%.0f ±%.0f", altitude, altitudeAccuracy);
}

// The built-in test readings, one per press, the same for every screen of the process.
struct TestReading {
    double longitude, latitude, accuracy;
    std::optional<double> altitude, altitudeAccuracy;
};
constexpr TestReading testReadings[] = {
    {0, 0, 10, std::nullopt, std::nullopt},
    {0.001, 0.001, 10, 100, 20},
    {0.002, 0.002, 10, std::nullopt, std::nullopt},
};
std::atomic<unsigned> testPresses{0};

} // namespace

GPSDistanceViewController::GPSDistanceViewController(platform::NotificationCenter &center,
                                                     platform::RunLoop &runLoop,
                                                     platform::ui::Application &application)
    : _center(center), _runLoop(runLoop), _application(application),
      _currentLocation(withoutAccuracy()), _distanceLocation(withoutAccuracy()) {}

GPSDistanceViewController::~GPSDistanceViewController() {
    stopObserving();
    cancelTimer();
}

platform::ui::Size GPSDistanceViewController::smallestSize() {
    return {screenWidth, problemTop + problemHeight};
}

// --- view

void GPSDistanceViewController::loadView() {
    // Captions on the left, each over the unit its field's numbers are in (or, for the position,
    // what its two numbers are, in their order), the read-only fields on the right, the buttons
    // below.
    auto root = std::make_shared<platform::ui::View>(Rect{{0, 0}, {screenWidth, 480}});
    root->setBackgroundColour(Colour{0.93f, 0.93f, 0.95f, 1});
    const struct {
        const char *caption;
        const char *unit;
        std::shared_ptr<TextField> *field;
    } rows[] = {
        {"Position", "longitude, latitude", &_positionTextfield},
        {"Accuracy", "± m", &_accuracyTextfield},
        {"Altitude", "m ± m", &_altitudeTextfield},
        {"Distance", "m", &_distanceTextfield},
        {"Time", "mm:ss.t", &_timeTextfield},
        {"Avg. speed", "km/h", &_avgSpeedTextfield},
        {"Speed", "km/h", &_speedTextfield},
    };
    constexpr double captionWidth = 110;
    static_assert(std::size(rows) == rowCount);
    double top = firstRowTop;
    for (const auto &[caption, unit, field] : rows) {
        auto label = std::make_shared<platform::ui::Label>(Rect{{10, top}, {captionWidth, 18}});
        label->setText(caption);
        label->setFontSize(15);
        root->addSubview(label);
        auto unitLabel =
            std::make_shared<platform::ui::Label>(Rect{{10, top + 18}, {captionWidth, 13}});
        unitLabel->setText(unit);
        unitLabel->setFontSize(11);
        unitLabel->setTextColour(Colour{0.43f, 0.43f, 0.45f, 1});
        root->addSubview(unitLabel);
        *field = std::make_shared<TextField>(Rect{{10 + captionWidth, top}, {190, 31}});
        (*field)->setBackgroundColour(Colour{1, 1, 1, 1});
        (*field)->setUserInteractionEnabled(false);
        root->addSubview(*field);
        top += rowPitch;
    }
    const std::pair<const char *, std::shared_ptr<Button> *> buttons[] = {
        {"Start", &_startButton}, {"Stop", &_stopButton}, {"Test", &_testButton}};
    double left = 10;
    for (const auto &[title, button] : buttons) {
        *button = std::make_shared<Button>(Rect{{left, buttonsTop}, {93, buttonHeight}});
        (*button)->setTitle(title);
        (*button)->setBackgroundColour(Colour{0.2f, 0.45f, 0.8f, 1});
        root->addSubview(*button);
        left += 103;
    }
    _problemLabel =
        std::make_shared<platform::ui::Label>(Rect{{10, problemTop}, {300, problemHeight}});
    _problemLabel->setFontSize(15);
    _problemLabel->setNumberOfLines(0);
    _problemLabel->setTextColour(Colour{0.75f, 0.1f, 0.1f, 1});
    root->addSubview(_problemLabel);
    // The buttons go with their view, so a weak link keeps the screen from keeping itself.
    const std::weak_ptr<ViewController> screen = weak_from_this();
    const auto action = [screen](void (GPSDistanceViewController::*pressed)()) {
        return [screen, pressed](Button &) {
            if (const auto alive = screen.lock()) {
                (static_cast<GPSDistanceViewController &>(*alive).*pressed)();
            }
        };
    };
    _startButton->addTarget(action(&GPSDistanceViewController::startButtonPressed),
                            Button::touchUpInside);
    _stopButton->addTarget(action(&GPSDistanceViewController::stopButtonPressed),
                           Button::touchUpInside);
    _testButton->addTarget(action(&GPSDistanceViewController::testButtonPressed),
                           Button::touchUpInside);
    setView(std::move(root));
}

void GPSDistanceViewController::showLocationProblem(const std::string &problem) {
    showProblemText("No position: " + problem + ".");
}

void GPSDistanceViewController::clearLocationProblem() {
    showProblemText({});
}

void GPSDistanceViewController::showProblemText(const std::string &text) {
    assert(platform::RunLoop::isMainThread());
    view(); // loads the label
    _problemLabel->setText(text);
    if (platform::ui::Window *window = view()->window()) {
        window->setNeedsDisplay();
    }
}

std::shared_ptr<platform::location::LocationSource> GPSDistanceViewController::withProblemsShownOn(
    std::shared_ptr<platform::location::LocationSource> source,
    std::shared_ptr<const std::weak_ptr<GPSDistanceViewController>> screen) {
    // On the source's thread: each block goes to the main thread, behind those before it.
    const auto onScreen = [screen](auto show) {
        platform::RunLoop::postToMain([screen, show = std::move(show)] {
            if (const auto shown = screen->lock()) {
                show(*shown);
            }
        });
    };
    return std::make_shared<platform::location::LocationFailureRelay>(
        std::move(source),
        [onScreen](const std::string &failure) {
            onScreen([failure](GPSDistanceViewController &shown) {
                shown.showLocationProblem(failure);
            });
        },
        [onScreen] {
            onScreen([](GPSDistanceViewController &shown) { shown.clearLocationProblem(); });
        });
}

void GPSDistanceViewController::viewDidLoad() {
    updateTimerDisplay();
    _stopButton->setEnabled(false);
}

// --- readings

void GPSDistanceViewController::viewWillAppear(bool animated) {
    ViewController::viewWillAppear(animated);
    stopObserving();
    // The observer runs on the posting thread: it only hands the numbers to the main thread,
    // where the block keeps the screen alive until it has run.
    const std::weak_ptr<ViewController> screen = weak_from_this();
    _observer = _center.addObserver(
        BroadcastGPSLocation::updateNotification, [screen](const platform::Notification &update) {
            std::shared_ptr<ViewController> alive = screen.lock();
            if (!alive) {
                return;
            }
            platform::RunLoop::postToMain([alive, userInfo = update.userInfo] {
                static_cast<GPSDistanceViewController &>(*alive).acceptReading(userInfo);
            });
        });
}

void GPSDistanceViewController::viewDidDisappear(bool animated) {
    ViewController::viewDidDisappear(animated);
    stopObserving();
}

void GPSDistanceViewController::stopObserving() {
    if (_observer) {
        _center.removeObserver(*_observer);
        _observer.reset();
    }
}

void GPSDistanceViewController::acceptReading(const std::map<std::string, std::string> &userInfo) {
    assert(platform::RunLoop::isMainThread());
    _currentLocation.longitude = numberFor(userInfo, "longitude");
    _currentLocation.latitude = numberFor(userInfo, "latitude");
    _currentLocation.accuracy = numberFor(userInfo, "accuracy");
    _currentLocation.speed = numberFor(userInfo, "speed");
    _currentLocation.altitude = numberFor(userInfo, "altitude");
    _currentLocation.altitudeAccuracy = numberFor(userInfo, "altitudeAccuracy");
    _currentLocation.course = numberFor(userInfo, "course");
    updateDistance();
    updateDisplay();
}

void GPSDistanceViewController::updateDistance() {
    const double accuracy = _currentLocation.accuracy;
    // Written so that an accuracy that is not a number fails the gate too.
    if (!(accuracy >= 0 && accuracy <= worstCountedAccuracy)) {
        return;
    }
    if (_distanceLocation.accuracy < 0) {
        _distanceLocation.assign(_currentLocation);
        _distance = 0;
        return;
    }
    const double step = platform::location::geodesicDistance(
        _distanceLocation.latitude, _distanceLocation.longitude, _currentLocation.latitude,
        _currentLocation.longitude);
    if (step > accuracyMultiple * (_distanceLocation.accuracy + accuracy)) {
        _distance += step;
        _distanceLocation.assign(_currentLocation);
    }
}

// --- display

void GPSDistanceViewController::updateDisplay() {
    const vorlund::sensor::Location &here = _currentLocation;
    // A negative accuracy says the source does not know it.
    _accuracyTextfield->setText(here.accuracy >= 0 ? formatted("%.0f", here.accuracy) : notKnown);
    _positionTextfield->setText(formatted("%.3f    %.3f", here.longitude, here.latitude));
    _altitudeTextfield->setText(altitudeText(here.altitude, here.altitudeAccuracy));
    _distanceTextfield->setText(formatted("%.0f", _distance));
    const double interval = currentTimeInterval();
    _avgSpeedTextfield->setText(
        interval == 0
            ? notKnown
            : formatted("%.1f", _distance / interval * metresPerSecondToKilometresPerHour));
    _speedTextfield->setText(
        here.speed < 0 ? notKnown
                       : formatted("%.1f", here.speed * metresPerSecondToKilometresPerHour));
}

// --- stopwatch

double GPSDistanceViewController::currentTimeInterval() const {
    if (!_startTime) {
        return 0;
    }
    return _stopTime.value_or(_runLoop.now()) - *_startTime;
}

void GPSDistanceViewController::updateTimerDisplay() {
    const double interval = currentTimeInterval();
    const long seconds = static_cast<long>(interval);
    const long tenths = static_cast<long>(interval * 10) % 10;
    _timeTextfield->setText(formatted("%02ld:%02d.%01d", seconds / 60,
                                      static_cast<int>(seconds % 60), static_cast<int>(tenths)));
}

void GPSDistanceViewController::cancelTimer() {
    if (_timer) {
        _runLoop.cancel(*_timer);
        _timer.reset();
    }
}

void GPSDistanceViewController::startButtonPressed() {
    _currentLocation.assign(withoutAccuracy());
    _distanceLocation.accuracy = -1.0;
    _distance = 0;
    // A second start without a stop between would otherwise leave the first timer ticking.
    cancelTimer();
    const std::weak_ptr<ViewController> screen = weak_from_this();
    _timer = _runLoop.callEvery(stopwatchTick, [screen] {
        if (const auto alive = screen.lock()) {
            static_cast<GPSDistanceViewController &>(*alive).updateTimerDisplay();
        }
    });
    _startTime = _runLoop.now();
    _stopTime.reset();
    _stopButton->setEnabled(true);
    _startButton->setEnabled(false);
}

void GPSDistanceViewController::stopButtonPressed() {
    platform::ui::Window *window = _application.keyWindow();
    if (window == nullptr) {
        return;
    }
    auto sheet = std::make_shared<platform::ui::ActionSheet>();
    const std::weak_ptr<ViewController> screen = weak_from_this();
    sheet->addButton("Stop Timer?", [screen] {
        if (const auto alive = screen.lock()) {
            static_cast<GPSDistanceViewController &>(*alive).confirmStop();
        }
    });
    sheet->setCancelButton("Cancel", {});
    sheet->showInWindow(*window);
    _currentActionSheet = std::move(sheet);
}

void GPSDistanceViewController::confirmStop() {
    cancelTimer();
    _stopTime = _runLoop.now();
    updateTimerDisplay();
    _stopButton->setEnabled(false);
    _startButton->setEnabled(true);
}

void GPSDistanceViewController::testButtonPressed() {
    const unsigned press = testPresses.fetch_add(1);
    if (press < std::size(testReadings)) {
        const TestReading &reading = testReadings[press];
        _currentLocation.longitude = reading.longitude;
        _currentLocation.latitude = reading.latitude;
        _currentLocation.accuracy = reading.accuracy;
        _currentLocation.altitude = reading.altitude.value_or(_currentLocation.altitude);
        _currentLocation.altitudeAccuracy =
            reading.altitudeAccuracy.value_or(_currentLocation.altitudeAccuracy);
    }
    updateDistance();
    updateDisplay();
}
