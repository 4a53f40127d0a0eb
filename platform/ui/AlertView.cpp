/*
 * Puts the cancel title first, then the others, and builds an alert-layout ChoicePanel from them
 * when shown. Only index 0 is marked as cancel, and only when there is a cancel button. A tap goes
 * to clicked, which tells the delegate and then dismisses. Dismissal takes the panel away, drops
 * the self-reference taken in show and tells the delegate the index.
 */
#include "platform/ui/AlertView.h"

#include "platform/ui/Window.h"

namespace platform::ui {

AlertView::AlertView(std::string title, std::string message, AlertViewDelegate *delegate,
                     std::optional<std::string> cancelButtonTitle,
                     std::vector<std::string> otherButtonTitles)
    : _title(std::move(title)), _message(std::move(message)), _delegate(delegate),
      _hasCancel(cancelButtonTitle.has_value()) {
    if (cancelButtonTitle) {
        _buttonTitles.push_back(std::move(*cancelButtonTitle));
    }
    for (std::string &other : otherButtonTitles) {
        _buttonTitles.push_back(std::move(other));
    }
}

void AlertView::show(Window &window) {
    if (_panel) {
        return;
    }
    std::vector<ChoicePanel::Choice> choices;
    for (std::size_t i = 0; i < _buttonTitles.size(); ++i) {
        // For example, cancel "No" with others "Yes" and "Later" gives index 0 cancel and indexes
        // 1 and 2 normal; without a cancel button, all titles are normal from index 0.
        choices.push_back({_buttonTitles[i], _hasCancel && i == 0 ? ChoicePanel::Role::cancel
                                                                  : ChoicePanel::Role::normal});
    }
    _panel =
        std::make_shared<ChoicePanel>(ChoicePanel::Layout::alert, _title, _message,
                                      std::move(choices), [this](int index) { clicked(index); });
    _panel->showIn(*window.rootView());
    _keepAlive = shared_from_this();
}

void AlertView::clicked(int index) {
    // keep holds the alert through both delegate calls, because dismissal releases _keepAlive,
    // which may be the last owner.
    const std::shared_ptr<AlertView> keep = shared_from_this();
    if (_delegate != nullptr) {
        _delegate->alertViewClickedButtonAtIndex(*this, index);
    }
    dismissWithClickedButtonIndex(index);
}

void AlertView::dismissWithClickedButtonIndex(int index) {
    // A second dismissal, or one before show, tells the delegate nothing.
    if (!_panel) {
        return;
    }
    const std::shared_ptr<AlertView> keep = std::move(_keepAlive);
    _panel->removeFromSuperview();
    _panel = nullptr;
    if (_delegate != nullptr) {
        _delegate->alertViewDidDismissWithButtonIndex(*this, index);
    }
}

} // namespace platform::ui
