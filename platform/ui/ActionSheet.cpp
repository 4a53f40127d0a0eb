/*
 * Collects buttons in the order they are added and turns them into a sheet-layout ChoicePanel when
 * shown. The panel reports a tap to chosen, which takes the sheet away before it runs the button's
 * block. While the sheet is shown, it holds a shared pointer to itself, and dismiss releases it.
 */
#include "platform/ui/ActionSheet.h"

#include "platform/ui/Window.h"

namespace platform::ui {

int ActionSheet::add(Entry entry) {
    _buttons.push_back(std::move(entry));
    // Indexes follow the order of the calls whatever the role, so calling setCancelButton twice
    // adds a second cancel button.
    return static_cast<int>(_buttons.size()) - 1;
}

int ActionSheet::addButton(std::string title, Block block) {
    return add({std::move(title), ChoicePanel::Role::normal, std::move(block)});
}

int ActionSheet::setDestructiveButton(std::string title, Block block) {
    return add({std::move(title), ChoicePanel::Role::destructive, std::move(block)});
}

int ActionSheet::setCancelButton(std::string title, Block block) {
    return add({std::move(title), ChoicePanel::Role::cancel, std::move(block)});
}

void ActionSheet::showInWindow(Window &window) {
    if (_panel) {
        return;
    }
    std::vector<ChoicePanel::Choice> choices;
    for (const Entry &entry : _buttons) {
        choices.push_back({entry.title, entry.role});
    }
    // The panel's callback captures a raw this, which is kept valid only because _keepAlive holds
    // the sheet while the panel exists.
    _panel =
        std::make_shared<ChoicePanel>(ChoicePanel::Layout::sheet, _title, std::string(),
                                      std::move(choices), [this](int index) { chosen(index); });
    _panel->showIn(*window.rootView());
    // shared_from_this requires the sheet to be owned by a std::shared_ptr already.
    _keepAlive = shared_from_this();
}

void ActionSheet::chosen(int index) {
    // dismiss drops _keepAlive, which may be the last owner, so keep holds the sheet until the
    // block has run.
    const std::shared_ptr<ActionSheet> keep = shared_from_this();
    // The block is copied before dismiss, and an index out of range throws from at.
    const Block block = _buttons.at(static_cast<std::size_t>(index)).block;
    dismiss();
    if (block) {
        block();
    }
}

void ActionSheet::dismiss() {
    if (!_panel) {
        return;
    }
    const std::shared_ptr<ActionSheet> keep = std::move(_keepAlive);
    _panel->removeFromSuperview();
    _panel = nullptr;
}

} // namespace platform::ui
