/*
 * A dimming overlay that holds a panel with a title, a message and one button per choice; an alert
 * is centred and a sheet sits at the bottom. Button taps and the Enter and Escape keys both go
 * through choose, which passes the owner's callback the choice's index in the caller's list.
 * layoutSubviews lays out the visible labels, orders the buttons by role and stacks them with
 * one-point gaps. The panel's separator colour shows through those gaps as lines, and the panel's
 * height follows its content. showIn stretches the overlay over a root view and adds it there.
 */
#include "platform/ui/ChoicePanel.h"

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <algorithm>
#include <iterator>

namespace platform::ui {

namespace {

constexpr Colour tint{0, 0.48f, 1, 1};
constexpr Colour destructive{1, 0.23f, 0.19f, 1};
constexpr Colour panelColour{0.97f, 0.97f, 0.97f, 1};
constexpr Colour separator{0.8f, 0.8f, 0.82f, 1};
constexpr double textInset = 16;

} // namespace

ChoicePanel::ChoicePanel(Layout layout, std::string title, std::string message,
                         std::vector<Choice> choices, std::function<void(int)> onChoose)
    : _layout(layout), _choices(std::move(choices)), _onChoose(std::move(onChoose)),
      _panel(std::make_shared<View>()), _title(std::make_shared<Label>()),
      _message(std::make_shared<Label>()), _textBackground(std::make_shared<View>()) {
    setBackgroundColour(Colour{0, 0, 0, 0.4f});
    setAutoresizingMask(flexibleWidth | flexibleHeight);
    _panel->setBackgroundColour(separator); // shows between the buttons
    _textBackground->setBackgroundColour(panelColour);
    _panel->addSubview(_textBackground);
    addSubview(_panel);
    for (const auto &[label, text, size, weight] :
         {std::tuple{_title, std::move(title), 17.0f, FontWeight::bold},
          std::tuple{_message, std::move(message), 13.0f, FontWeight::regular}}) {
        label->setText(text);
        label->setFontSize(size);
        label->setFontWeight(weight);
        label->setNumberOfLines(0);
        label->setAlignment(Label::Alignment::centre);
        // A label with empty text stays hidden, and layoutSubviews then leaves no room for it.
        label->setHidden(text.empty());
        _panel->addSubview(label);
    }
    for (std::size_t i = 0; i < _choices.size(); ++i) {
        auto button = std::make_shared<Button>();
        button->setBackgroundColour(panelColour);
        button->setTitle(_choices[i].title);
        button->setTitleColour(_choices[i].role == Role::destructive ? destructive : tint);
        // The index captured is the choice's position in the caller's list, not where shownOrder
        // puts the button, so reordering never changes what the callback receives.
        button->addTarget([this, index = static_cast<int>(i)](Button &) { choose(index); },
                          Button::touchUpInside);
        _panel->addSubview(button);
        _buttons.push_back(std::move(button));
    }
}

void ChoicePanel::choose(int index) {
    // The owner may take the panel away while it chooses.
    const std::shared_ptr<View> keep = shared_from_this();
    // The callback is copied so that it survives if the owner replaces or clears _onChoose while
    // it runs.
    const std::function<void(int)> choose = _onChoose;
    if (choose) {
        choose(index);
    }
}

std::optional<int> ChoicePanel::choiceForKey(Key key) const {
    // Only alerts answer keys, and a sheet or an empty list answers none.
    if (_layout != Layout::alert || _choices.empty()) {
        return std::nullopt;
    }
    const auto cancel = std::find_if(_choices.begin(), _choices.end(),
                                     [](const Choice &c) { return c.role == Role::cancel; });
    const auto other = std::find_if(_choices.begin(), _choices.end(),
                                    [](const Choice &c) { return c.role != Role::cancel; });
    const auto index = [this](auto choice) {
        return static_cast<int>(std::distance(_choices.begin(), choice));
    };
    switch (key) {
    case Key::enter:
        // With [Cancel, Delete], Enter gives 1 and Escape 0. With [OK] alone both keys give 0,
        // Escape through the one-choice rule. With two normal choices [Yes, No], Enter gives 0 and
        // Escape nothing.
        return index(other != _choices.end() ? other : cancel);
    case Key::escape:
        if (cancel != _choices.end()) {
            return index(cancel);
        }
        return _choices.size() == 1 ? std::optional<int>(0) : std::nullopt;
    default:
        return std::nullopt;
    }
}

bool ChoicePanel::answerKey(Key key) {
    const std::optional<int> choice = choiceForKey(key);
    if (choice) {
        choose(*choice);
    }
    return choice.has_value();
}

void ChoicePanel::showIn(View &root) {
    // The autoresizing mask set in the constructor keeps the overlay covering the root after this.
    setFrame(root.bounds());
    root.addSubview(shared_from_this());
}

std::vector<std::size_t> ChoicePanel::shownOrder() const {
    std::vector<std::size_t> order(_choices.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    auto rank = [this](std::size_t index) {
        switch (_choices[index].role) {
        case Role::destructive:
            return 0;
        case Role::normal:
            return 1;
        case Role::cancel:
            return 2;
        }
        return 1;
    };
    // The stable sort puts destructive first, then normal, then cancel, and keeps the caller's
    // order within each role.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return rank(a) < rank(b); });
    if (_layout == Layout::alert && order.size() == 2) {
        // [OK, Cancel] sorts to [OK, Cancel] and is then shown as [Cancel, OK].
        std::reverse(order.begin(), order.end()); // cancel on the left of the other
    }
    return order;
}

void ChoicePanel::layoutSubviews() {
    const Size window = bounds().size;
    const double width =
        _layout == Layout::alert ? std::min(alertWidth, window.width) : window.width - 2 * margin;
    double y = 0;
    const bool texts = !_title->isHidden() || !_message->isHidden();
    if (texts) {
        y = textInset;
        for (const std::shared_ptr<Label> &label : {_title, _message}) {
            if (label->isHidden()) {
                continue;
            }
            const Size size = label->sizeThatFits({width - 2 * textInset, 0});
            label->setFrame({{textInset, y}, {width - 2 * textInset, size.height}});
            y += size.height + 4;
        }
        // This turns the last 4-point gap into the bottom inset. A 20-high title with no message
        // gives y = 16 + 20 + 4 = 40, then 52.
        y += textInset - 4;
    }
    // The white background covers only the texts; each button paints its own, so the gaps show the
    // separator colour.
    _textBackground->setFrame({{0, 0}, {width, y}});
    const std::vector<std::size_t> order = shownOrder();
    const bool sideBySide = _layout == Layout::alert && order.size() == 2;
    for (std::size_t place = 0; place < order.size(); ++place) {
        Button &button = *_buttons[order[place]];
        const bool cancel = _choices[order[place]].role == Role::cancel;
        if (sideBySide) {
            // Two halves with a one-point line between them: a 271-wide panel gives buttons 135
            // wide at x 0 and x 136.
            const double half = (width - 1) / 2;
            button.setFrame({{place == 0 ? 0 : half + 1, y + 1}, {half, buttonHeight}});
            continue;
        }
        // A sheet's cancel button stands apart, below the others.
        const double gap = _layout == Layout::sheet && cancel && place > 0 ? margin : 1;
        y += gap;
        button.setFrame({{0, y}, {width, buttonHeight}});
        y += buttonHeight;
    }
    if (sideBySide) {
        // Side-by-side buttons never moved y inside the loop, so the row and the line above it are
        // added here.
        y += buttonHeight + 1;
    }
    const double left = (window.width - width) / 2;
    const double top =
        _layout == Layout::alert ? (window.height - y) / 2 : window.height - y - margin;
    // The panel's height is the laid-out content y.
    _panel->setFrame({{left, top}, {width, y}});
}

} // namespace platform::ui
