// The settings screen: the page's cells, their writes, and the screens it opens.
//
// Sections: values | table | opening entries | the choice list of a multi-value entry
#include "platform/ui/SettingsViewController.h"

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TextField.h"

namespace platform::ui {

namespace {

// The gap, in points, between the right edge of a cell's content and its switch or text field.
constexpr double cellInset = 15;

// The list of a multi-value entry's titles, the current one marked; a tap chooses and goes
// back.
class ChoiceList : public TableViewController {
public:
    // The settings screen and the entry are held by reference, so both must outlive the list; the
    // titles come already localized, one per value.
    ChoiceList(SettingsViewController &settings, const SettingsEntry &entry,
               std::vector<std::string> titles)
        : TableViewController(TableViewStyle::grouped), _settings(settings), _entry(entry),
          _titles(std::move(titles)) {}

    // entryOf lets a multi-value entry through only with as many values as titles, so each row
    // also indexes the entry's values.
    int numberOfRowsInSection(TableView &, int) override {
        return static_cast<int>(_titles.size());
    }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView &, IndexPath path) override {
        auto cell = std::make_shared<TableViewCell>("Choice");
        const auto row = static_cast<std::size_t>(path.row);
        // Compares an optional with a value: true only when a current value exists and equals this
        // one in kind and value, so an unset key without a default marks no row.
        const bool chosen = _settings.currentValue(_entry) == _entry.values[row];
        cell->textLabel().setText(_titles[row]);
        // The chosen one in the tint, bold.
        if (chosen) {
            cell->textLabel().setTextColour(Colour{0, 0.48f, 1, 1});
            cell->textLabel().setFontWeight(FontWeight::bold);
        }
        return cell;
    }
    void didSelectRowAtIndexPath(TableView &, IndexPath path) override {
        // Writes before popping; the page beneath reloads in viewWillAppear and so shows the new
        // title.
        _settings.write(_entry, _entry.values[static_cast<std::size_t>(path.row)]);
        if (NavigationController *navigation = navigationController()) {
            navigation->popViewController(true);
        }
    }

private:
    SettingsViewController &_settings;
    const SettingsEntry &_entry;
    std::vector<std::string> _titles;
};

// A text entry's field writes what was typed when editing ends.
class FieldWriter : public TextFieldDelegate {
public:
    FieldWriter(SettingsViewController &settings, const SettingsEntry &entry)
        : _settings(settings), _entry(entry) {}
    void textFieldDidEndEditing(TextField &field) override {
        // Skips the save and the notification when nothing changed; an unset key without a default
        // has no current value, so even an empty field is written then.
        if (_settings.currentValue(_entry) != SettingValue(field.text())) {
            _settings.write(_entry, field.text());
        }
    }
    bool textFieldShouldReturn(TextField &field) override {
        field.resignFirstResponder();
        return false;
    }

private:
    SettingsViewController &_settings;
    const SettingsEntry &_entry;
};

// A cell that owns what its controls need while it lives.
class SettingCell : public TableViewCell {
public:
    using TableViewCell::TableViewCell;
    // The field's delegate is only a pointer to this writer, so the cell keeps the writer alive as
    // long as the cell.
    std::shared_ptr<FieldWriter> writer;
};

} // namespace

// Builds the sections: each group starts one, and entries before the first group share a section
// without a header. For example [toggle, group A, field, group B] gives {none: toggle}, {A:
// field}, {B: nothing}.
SettingsViewController::SettingsViewController(Services services, std::string page)
    : TableViewController(TableViewStyle::grouped), _services(std::move(services)),
      _page(std::move(page)) {
    // The sections point into _entries, so _entries must not be changed after this constructor.
    _entries = readSettingsPage(_services.settingsBundle->directory() / (_page + ".plist"));
    for (const SettingsEntry &entry : _entries) {
        if (entry.type == SettingsEntry::Type::group) {
            _sections.push_back({&entry, {}});
            continue;
        }
        if (_sections.empty()) {
            _sections.push_back({});
        }
        _sections.back().entries.push_back(&entry);
    }
    // Installs the Done button, since the member's default only sets the flag.
    setShowDoneButton(true);
}

void SettingsViewController::setShowDoneButton(bool shows) {
    _showDone = shows;
    if (!shows) {
        navigationItem().rightBarButtonItem = nullptr;
        return;
    }
    auto done = std::make_shared<BarButtonItem>("Done", BarButtonItem::Style::bordered);
    done->setAction([this](BarButtonItem &) {
        // Dismisses from whatever presented the navigation controller, or this screen when it has
        // none; a screen not presented does nothing.
        ViewController *shown = navigationController() != nullptr
                                    ? static_cast<ViewController *>(navigationController())
                                    : this;
        if (ViewController *presenting = shown->presentingViewController()) {
            presenting->dismissViewController(true);
        }
    });
    navigationItem().rightBarButtonItem = std::move(done);
}

unsigned SettingsViewController::supportedInterfaceOrientations() const {
    return _orientations ? _orientations() : TableViewController::supportedInterfaceOrientations();
}

std::string SettingsViewController::localized(const std::string &text) const {
    // The empty text skips the lookup; the page's name is the strings table, so "Root" looks in
    // Root.strings.
    return text.empty() ? text : _services.settingsBundle->localizedString(text, "", _page);
}

// --- values

std::optional<SettingValue> SettingsViewController::currentValue(const SettingsEntry &entry) const {
    const UserDefaults &defaults = *_services.defaults;
    // An unset key shows the default without writing it; without a default there is no value at
    // all.
    if (!defaults.hasObject(entry.key)) {
        return entry.defaultValue;
    }
    // Read as the kind of value the entry holds.
    const SettingValue kind =
        entry.defaultValue ? *entry.defaultValue
        : !entry.values.empty()
            ? entry.values.front()
            : (entry.type == SettingsEntry::Type::toggle ? SettingValue(false) : SettingValue(""));
    return std::visit(
        [&](const auto &sample) -> SettingValue {
            using Kind = std::decay_t<decltype(sample)>;
            if constexpr (std::is_same_v<Kind, bool>) {
                return defaults.boolForKey(entry.key);
            } else if constexpr (std::is_same_v<Kind, std::int64_t>) {
                return defaults.integerForKey(entry.key);
            } else if constexpr (std::is_same_v<Kind, double>) {
                return defaults.doubleForKey(entry.key);
            } else {
                return defaults.stringForKey(entry.key).value_or("");
            }
        },
        kind);
}

// The stored kind follows the value's own alternative, not the entry's default.
void SettingsViewController::write(const SettingsEntry &entry, const SettingValue &value) {
    UserDefaults &defaults = *_services.defaults;
    const bool written = std::visit(
        [&](const auto &typed) {
            using Kind = std::decay_t<decltype(typed)>;
            if constexpr (std::is_same_v<Kind, bool>) {
                return defaults.setBool(entry.key, typed);
            } else if constexpr (std::is_same_v<Kind, std::int64_t>) {
                return defaults.setInteger(entry.key, typed);
            } else if constexpr (std::is_same_v<Kind, double>) {
                return defaults.setDouble(entry.key, typed);
            } else {
                return defaults.setString(entry.key, typed);
            }
        },
        value);
    // A value the store refused is neither saved nor announced.
    if (!written) {
        systemLog(LogLevel::error, "the setting %s was not stored", entry.key.c_str());
        return;
    }
    // Saved at once, so that a program ended right after still has it. A save that fails is
    // said by the store, with its cause, and tried again; the change holds for this session
    // all the same.
    defaults.synchronize();
    _services.notifications->post(Notification{settingChangedNotification, entry.key, {}});
}

// --- table

void SettingsViewController::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    // Reloads so that values changed by a child pane or choice list opened from here show.
    tableView().reloadData();
}

int SettingsViewController::numberOfSectionsInTableView(TableView &) {
    return static_cast<int>(_sections.size());
}

int SettingsViewController::numberOfRowsInSection(TableView &, int section) {
    return static_cast<int>(_sections[static_cast<std::size_t>(section)].entries.size());
}

std::optional<std::string> SettingsViewController::titleForHeaderInSection(TableView &,
                                                                           int section) {
    const SettingsEntry *group = _sections[static_cast<std::size_t>(section)].group;
    if (group == nullptr || group->title.empty()) {
        return std::nullopt;
    }
    return localized(group->title);
}

std::optional<std::string> SettingsViewController::titleForFooterInSection(TableView &,
                                                                           int section) {
    std::string footer;
    if (const SettingsEntry *group = _sections[static_cast<std::size_t>(section)].group) {
        footer = localized(group->footer);
    }
    // The credit line goes only under the last section, after a blank line when there is a footer:
    // "Footer" becomes "Footer\n\nIn-app settings". Child panes switch it off.
    if (_showCredits && section + 1 == static_cast<int>(_sections.size())) {
        footer += (footer.empty() ? "" : "\n\n") + std::string("In-app settings");
    }
    return footer.empty() ? std::nullopt : std::optional(footer);
}

std::shared_ptr<TableViewCell> SettingsViewController::cellForRowAtIndexPath(TableView &table,
                                                                             IndexPath path) {
    const SettingsEntry &entry = *_sections[static_cast<std::size_t>(path.section)]
                                      .entries[static_cast<std::size_t>(path.row)];
    // A new cell each time, not reused, so no control is left over from another entry.
    auto cell = std::make_shared<SettingCell>("Setting");
    cell->textLabel().setText(localized(entry.title));
    const bool opens = entry.type == SettingsEntry::Type::multiValue ||
                       entry.type == SettingsEntry::Type::childPane ||
                       entry.type == SettingsEntry::Type::screen;
    if (opens) {
        cell->setAccessoryType(TableViewCell::Accessory::disclosureIndicator);
    }
    // Sized as its row now, so that the controls find their places in the content.
    cell->setFrame({{0, 0}, {table.frame().size.width, TableView::defaultRowHeight}});
    cell->layoutIfNeeded();
    const double width = cell->contentView()->frame().size.width;
    const double height = TableView::defaultRowHeight;
    const std::optional<SettingValue> value = currentValue(entry);
    switch (entry.type) {
    case SettingsEntry::Type::toggle: {
        // Right-aligned with the inset and centred in the row's height.
        auto toggle = std::make_shared<Switch>(
            Rect{{width - cellInset - Switch::size.width, (height - Switch::size.height) / 2},
                 Switch::size});
        // A flexible left margin keeps the switch at the right when the cell widens.
        toggle->setAutoresizingMask(flexibleLeftMargin);
        // On only for a stored or default boolean true; a value of any other kind shows off.
        toggle->setOn(value && std::holds_alternative<bool>(*value) && std::get<bool>(*value));
        // Captures the entry by reference, valid while _entries stays unchanged.
        toggle->setOnChange([this, &entry](bool on) { write(entry, on); });
        cell->contentView()->addSubview(toggle);
        break;
    }
    case SettingsEntry::Type::multiValue:
    case SettingsEntry::Type::titleValue: {
        // Shows the title of the current value, localized; with no value the detail is empty.
        cell->detailTextLabel().setText(value ? localized(settingTitle(entry, *value))
                                              : std::string());
        cell->setNeedsLayout();
        break;
    }
    case SettingsEntry::Type::textField: {
        auto field =
            std::make_shared<TextField>(Rect{{width / 2, 6}, {width / 2 - cellInset, height - 12}});
        field->setAutoresizingMask(flexibleWidth);
        field->setText(value && std::holds_alternative<std::string>(*value)
                           ? std::get<std::string>(*value)
                           : std::string());
        cell->writer = std::make_shared<FieldWriter>(*this, entry);
        field->setDelegate(cell->writer.get());
        cell->contentView()->addSubview(field);
        break;
    }
    default:
        break;
    }
    return cell;
}

// --- opening entries

void SettingsViewController::didSelectRowAtIndexPath(TableView &table, IndexPath path) {
    const SettingsEntry &entry = *_sections[static_cast<std::size_t>(path.section)]
                                      .entries[static_cast<std::size_t>(path.row)];
    // Deselects first so that the row does not stay highlighted behind the pushed screen.
    table.deselectRowAtIndexPath(path, true);
    open(entry);
}

// Only multi-value entries, child panes and screens open anything; a tap on another entry does
// nothing.
void SettingsViewController::open(const SettingsEntry &entry) {
    NavigationController *navigation = navigationController();
    std::shared_ptr<ViewController> next;
    switch (entry.type) {
    case SettingsEntry::Type::multiValue: {
        std::vector<std::string> titles;
        for (const std::string &title : entry.titles) {
            titles.push_back(localized(title));
        }
        next = std::make_shared<ChoiceList>(*this, entry, std::move(titles));
        break;
    }
    case SettingsEntry::Type::childPane: {
        // The child pane uses the same services and Done setting but shows no credits.
        auto child = std::make_shared<SettingsViewController>(_services, entry.file);
        child->setShowCreditsFooter(false);
        child->setShowDoneButton(_showDone);
        next = std::move(child);
        break;
    }
    case SettingsEntry::Type::screen:
        // The registry gives nothing for a name it does not know, which is logged and leaves this
        // screen as it is.
        next = _services.screens->make(entry.screen, entry.initializer);
        if (!next) {
            systemLog(LogLevel::warning,
                      "the settings entry \"%s\" names the screen %s (%s), which is not known",
                      entry.title.c_str(), entry.screen.c_str(), entry.initializer.c_str());
            return;
        }
        break;
    default:
        return;
    }
    // The opened screen takes the entry's localized title; outside a navigation controller it is
    // made but never shown.
    next->setTitle(localized(entry.title));
    if (navigation != nullptr) {
        navigation->pushViewController(next, true);
    }
}

} // namespace platform::ui
