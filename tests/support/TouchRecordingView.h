// A view that writes every touch callback it gets as one line of a log: its name, the phase,
// then per touch the location and the previous location in the view's own coordinates, as in
// "right moved (20,15 was 10,10)".
#pragma once

#include "platform/ui/View.h"

#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

class TouchRecordingView : public platform::ui::View {
public:
    TouchRecordingView(platform::ui::Rect frame, std::vector<std::string> &log, std::string name)
        : View(frame), _log(log), _name(std::move(name)) {}

    void touchesBegan(const platform::ui::TouchList &touches) override { record("began", touches); }
    void touchesMoved(const platform::ui::TouchList &touches) override { record("moved", touches); }
    void touchesEnded(const platform::ui::TouchList &touches) override { record("ended", touches); }
    void touchesCancelled(const platform::ui::TouchList &touches) override {
        record("cancelled", touches);
    }

private:
    void record(const char *phase, const platform::ui::TouchList &touches) {
        std::ostringstream line;
        line << _name << ' ' << phase;
        for (const platform::ui::Touch *touch : touches) {
            const platform::ui::Point now = touch->locationInView(this);
            const platform::ui::Point before = touch->previousLocationInView(this);
            line << " (" << now.x << ',' << now.y << " was " << before.x << ',' << before.y << ')';
        }
        _log.push_back(line.str());
    }

    std::vector<std::string> &_log;
    std::string _name;
};

} // namespace testsupport
