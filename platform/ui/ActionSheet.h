// An action sheet whose buttons run blocks: an optional title, a destructive button, other
// buttons and a cancel button, shown along the bottom of the dimmed window. A tap on a button
// takes the sheet away and runs the button's block (a button may have none). A shown sheet
// keeps itself alive until then.
#pragma once

#include "platform/ui/ChoicePanel.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class Window;

class ActionSheet : public std::enable_shared_from_this<ActionSheet> {
public:
    using Block = std::function<void()>;

    explicit ActionSheet(std::string title = {}) : _title(std::move(title)) {}

    // Each returns the button's index.
    int addButton(std::string title, Block block);
    int setDestructiveButton(std::string title, Block block);
    int setCancelButton(std::string title, Block block);
    int numberOfButtons() const { return static_cast<int>(_buttons.size()); }
    bool isVisible() const { return _panel != nullptr; }
    ChoicePanel *panel() const { return _panel.get(); }

    void showInWindow(Window &window);
    // Takes the sheet away without running a block.
    void dismiss();

private:
    struct Entry {
        std::string title;
        ChoicePanel::Role role;
        Block block;
    };
    int add(Entry entry);
    void chosen(int index);

    std::string _title;
    std::vector<Entry> _buttons;
    std::shared_ptr<ChoicePanel> _panel;
    std::shared_ptr<ActionSheet> _keepAlive;
};

} // namespace platform::ui
