// An alert: a title, a message and buttons (a cancel button, index 0 when there is one, then
// the others in order) over the dimmed window. A tap on a button tells the delegate its index,
// then the alert goes and the delegate hears that it was dismissed with that index. A shown
// alert keeps itself alive until then.
#pragma once

#include "platform/ui/ChoicePanel.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

class AlertView;
class Window;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(AlertView &, int) {}
    virtual void alertViewDidDismissWithButtonIndex(AlertView &, int) {}
};

class AlertView : public std::enable_shared_from_this<AlertView> {
public:
    AlertView(std::string title, std::string message, AlertViewDelegate *delegate,
              std::optional<std::string> cancelButtonTitle,
              std::vector<std::string> otherButtonTitles);

    const std::string &title() const { return _title; }
    const std::string &message() const { return _message; }
    int cancelButtonIndex() const { return _hasCancel ? 0 : -1; }
    int numberOfButtons() const { return static_cast<int>(_buttonTitles.size()); }
    const std::string &buttonTitleAtIndex(int index) const {
        return _buttonTitles.at(static_cast<std::size_t>(index));
    }
    bool isVisible() const { return _panel != nullptr; }
    // The panel while shown, else null.
    ChoicePanel *panel() const { return _panel.get(); }

    void show(Window &window);
    // As a tap on the button would, without telling the delegate of the tap.
    void dismissWithClickedButtonIndex(int index);

private:
    void clicked(int index);

    std::string _title;
    std::string _message;
    AlertViewDelegate *_delegate;
    bool _hasCancel;
    std::vector<std::string> _buttonTitles;
    std::shared_ptr<ChoicePanel> _panel;
    std::shared_ptr<AlertView> _keepAlive;
};

} // namespace platform::ui
