// The in-app settings screen: a grouped table of one page of the settings bundle (see
// SettingsPage for the entries). Texts come through the string lookup from the bundle's
// "<lang>.lproj/<page>.strings". A value not yet set shows its default without writing it; a
// change writes the user defaults and then posts "kAppSettingChanged" with the key as the
// notification's object, also when the file cannot be saved (the store says why; the change
// holds for the session). Child panes and the screens that entries name (made by the screen
// registry) are pushed onto the screen's navigation stack; a name the registry does not know
// does nothing but log a line.
#pragma once

#include "platform/bundle/Bundle.h"
#include "platform/ui/SettingsPage.h"
#include "platform/ui/TableViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class NotificationCenter;
class UserDefaults;
} // namespace platform

namespace platform::ui {

class ScreenRegistry;

class SettingsViewController : public TableViewController {
public:
    static constexpr const char *settingChangedNotification = "kAppSettingChanged";

    struct Services {
        std::shared_ptr<const Bundle> settingsBundle;
        UserDefaults *defaults;
        NotificationCenter *notifications;
        const ScreenRegistry *screens;
    };

    // Shows the page file (without ".plist") of the settings bundle.
    explicit SettingsViewController(Services services, std::string page = "Root");

    bool showsCreditsFooter() const { return _showCredits; }
    void setShowCreditsFooter(bool shows) { _showCredits = shows; }
    // A "Done" button of the screen's own, on the right of its bar, that dismisses it.
    bool showsDoneButton() const { return _showDone; }
    void setShowDoneButton(bool shows);
    // Who decides the orientations the screen allows (the shell does); none: the default.
    void setSupportedOrientations(std::function<unsigned()> answer) {
        _orientations = std::move(answer);
    }
    unsigned supportedInterfaceOrientations() const override;

    // The value the entry shows: the user defaults' when set, else its default.
    std::optional<SettingValue> currentValue(const SettingsEntry &entry) const;
    // Writes the value and announces the change.
    void write(const SettingsEntry &entry, const SettingValue &value);
    // The sections of the page: each group with the entries up to the next.
    struct Section {
        const SettingsEntry *group = nullptr;
        std::vector<const SettingsEntry *> entries;
    };
    const std::vector<Section> &sections() const { return _sections; }

    int numberOfSectionsInTableView(TableView &) override;
    int numberOfRowsInSection(TableView &, int section) override;
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView &, IndexPath indexPath) override;
    std::optional<std::string> titleForHeaderInSection(TableView &, int section) override;
    std::optional<std::string> titleForFooterInSection(TableView &, int section) override;
    void didSelectRowAtIndexPath(TableView &, IndexPath indexPath) override;

protected:
    // Shows the values anew: a child pane or a choice list opened from here may have changed
    // them while this page was covered.
    void viewWillAppear(bool animated) override;

private:
    std::string localized(const std::string &text) const;
    void open(const SettingsEntry &entry);

    Services _services;
    std::string _page;
    std::vector<SettingsEntry> _entries;
    std::vector<Section> _sections;
    bool _showCredits = true;
    bool _showDone = true;
    std::function<unsigned()> _orientations;
};

} // namespace platform::ui
