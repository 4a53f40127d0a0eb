// The GPS distance screen: the distance travelled since the last start, counted from the
// location readings that the location broadcast republishes as "MGPSNotificationUpdate", with
// a stopwatch and the current and average speed in seven read-only fields.
//
// A reading counts only when its horizontal accuracy is known and at most 10 metres, and only a
// move of more than three times the summed accuracies of the reference point and the reading:
// smaller moves are noise and leave the reference where it was. The stopwatch (idle, running,
// stopped) does not gate the counting: every reading while the screen is visible counts.
//
// A value the reading does not have shows "n/a", never a number: a negative accuracy or speed,
// an altitude that is not a number; a negative vertical accuracy leaves the altitude alone.
//
// Readings may be posted on any thread; the screen touches its state only on the main thread
// (the main run loop), where buttons, the stopwatch timer and the display run too. Times come
// from the run loop's time source, the monotonic clock in the program.
#pragma once

#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/Size.h"
#include "platform/ui/ViewController.h"
#include "vorlund/framework/sensor/Location.h"

#include <map>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class RunLoop;
}
namespace platform::location {
class LocationSource;
}
namespace platform::ui {
class ActionSheet;
class Application;
class Button;
class Label;
class TextField;
} // namespace platform::ui

class GPSDistanceViewController : public platform::ui::ViewController {
public:
    // The centre the broadcast posts on, the main run loop (timer and time) and the application
    // whose key window shows the stop confirmation; all three outlive the screen.
    GPSDistanceViewController(platform::NotificationCenter &center, platform::RunLoop &runLoop,
                              platform::ui::Application &application);
    ~GPSDistanceViewController() override;

    // The smallest window that shows the whole screen: every field, the buttons and the lines
    // under them. The views keep their places in a larger one.
    static platform::ui::Size smallestSize();

    // Seconds from the start to the stop, or to now while running; 0 before the first start.
    double currentTimeInterval() const;

    // The button actions.
    void startButtonPressed();
    // Asks "Stop Timer?" in the key window; the stopwatch stops when it is confirmed.
    void stopButtonPressed();
    // Puts the next of the built-in test readings into the current location and counts it.
    void testButtonPressed();

    // Counts the current reading against the reference point.
    void updateDistance();
    void updateDisplay();
    void updateTimerDisplay();

    double distance() const { return _distance; }
    const vorlund::sensor::Location &currentLocation() const { return _currentLocation; }
    const vorlund::sensor::Location &distanceLocation() const { return _distanceLocation; }

    // The fields and buttons, valid once the view is loaded.
    platform::ui::TextField &positionTextfield() const { return *_positionTextfield; }
    platform::ui::TextField &accuracyTextfield() const { return *_accuracyTextfield; }
    platform::ui::TextField &altitudeTextfield() const { return *_altitudeTextfield; }
    platform::ui::TextField &distanceTextfield() const { return *_distanceTextfield; }
    platform::ui::TextField &timeTextfield() const { return *_timeTextfield; }
    platform::ui::TextField &avgSpeedTextfield() const { return *_avgSpeedTextfield; }
    platform::ui::TextField &speedTextfield() const { return *_speedTextfield; }
    platform::ui::Button &startButton() const { return *_startButton; }
    platform::ui::Button &stopButton() const { return *_stopButton; }
    platform::ui::Button &testButton() const { return *_testButton; }
    // Under the buttons: why no readings come, once the location source has said so, until
    // readings come again.
    platform::ui::Label &problemLabel() const { return *_problemLabel; }

    // Shows why the location source gives no readings. Main thread.
    void showLocationProblem(const std::string &problem);
    // Takes the problem away: readings come again. Main thread.
    void clearLocationProblem();
    // The location source whose failures the screen that `screen` names shows, and whose
    // readings after a failure take it away again, each on the main thread and in the order the
    // source met them. The screen is named once it is made, after the source was chosen.
    static std::shared_ptr<platform::location::LocationSource>
    withProblemsShownOn(std::shared_ptr<platform::location::LocationSource> source,
                        std::shared_ptr<const std::weak_ptr<GPSDistanceViewController>> screen);
    // The stop confirmation while it is shown (or was last shown).
    platform::ui::ActionSheet *currentActionSheet() const { return _currentActionSheet.get(); }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    // On the main thread: the reading's numbers (a missing or unreadable one reads 0) into the
    // current location, then counting and display.
    void acceptReading(const std::map<std::string, std::string> &userInfo);
    void showProblemText(const std::string &text);
    void stopObserving();
    void cancelTimer();
    void confirmStop();

    platform::NotificationCenter &_center;
    platform::RunLoop &_runLoop;
    platform::ui::Application &_application;

    vorlund::sensor::Location _currentLocation;
    vorlund::sensor::Location _distanceLocation;
    double _distance = 0;

    std::shared_ptr<platform::ui::TextField> _positionTextfield, _accuracyTextfield,
        _altitudeTextfield, _distanceTextfield, _timeTextfield, _avgSpeedTextfield, _speedTextfield;
    std::shared_ptr<platform::ui::Button> _startButton, _stopButton, _testButton;
    std::shared_ptr<platform::ui::Label> _problemLabel;

    std::optional<std::uint64_t> _timer;
    std::optional<double> _startTime;
    std::optional<double> _stopTime;
    std::shared_ptr<platform::ui::ActionSheet> _currentActionSheet;
    std::optional<platform::NotificationCenter::ObserverToken> _observer;
};
