// What alerts and action sheets show: the window dimmed, and over it a panel of a title, a
// message and buttons, centred (an alert) or along the bottom (a sheet). A tap on a button
// chooses it by its index; the owner takes the panel away. An alert also takes a desktop
// dialog's keys: Return chooses its default button (the first that is not the cancel button,
// else the cancel button), Escape its cancel button (or its only button).
#pragma once

#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {

class Button;
class Label;

class ChoicePanel : public View {
public:
    enum class Layout { alert, sheet };
    enum class Role { normal, cancel, destructive };
    struct Choice {
        std::string title;
        Role role = Role::normal;
    };
    static constexpr double buttonHeight = 44;
    static constexpr double alertWidth = 270;
    static constexpr double margin = 8;

    // Choices keep their indexes whatever order they are shown in.
    ChoicePanel(Layout layout, std::string title, std::string message, std::vector<Choice> choices,
                std::function<void(int index)> onChoose);

    // Fills the window and shows the panel above everything in it.
    void showIn(View &root);
    // The panel's buttons by choice index (to find where they are).
    const std::vector<std::shared_ptr<Button>> &buttons() const { return _buttons; }
    bool answerKey(Key key) override;

protected:
    void layoutSubviews() override;

private:
    void choose(int index);
    // The choice a key answers the alert with; none for a key it does not take, or an alert
    // without such a button.
    std::optional<int> choiceForKey(Key key) const;
    // The order the buttons stand in: for an alert of two, cancel on the left; else the
    // destructive ones first and cancel last.
    std::vector<std::size_t> shownOrder() const;

    Layout _layout;
    std::vector<Choice> _choices;
    std::function<void(int)> _onChoose;
    std::shared_ptr<View> _panel;
    std::shared_ptr<Label> _title;
    std::shared_ptr<Label> _message;
    std::shared_ptr<View> _textBackground;
    std::vector<std::shared_ptr<Button>> _buttons;
};

} // namespace platform::ui
