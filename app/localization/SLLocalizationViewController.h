// The table editor of one localisation section: one table section per key, headed by the key,
// with a text field showing the user's text in green or the default text in blue. Every
// keystroke in one of its own fields stores the field's text; an emptied field gives the key
// back its default when editing ends; the return key moves to the next key, and ends editing on
// the last. The working copy is stored each time the screen has disappeared, and, while it is
// shown, when the application resigns active, goes to the background or terminates with
// changes not yet stored: an edit turns the cold start on, and the process ends when the window
// is closed, after the terminate step. A store that fails is told to the user in an alert that
// names the cause (TranslationsSaveProblem.h); one that waits for another process's lock is no
// failure (SLLocalization.h).
#pragma once

#include "app/localization/LocalizationEditor.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/ui/TableViewController.h"
#include "platform/ui/TextField.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform::ui {
class AlertView;
class Window;
} // namespace platform::ui

class SLLocalizationViewController : public platform::ui::TableViewController,
                                     public platform::ui::TextFieldDelegate {
public:
    // Over the process's user translations and notification centre.
    SLLocalizationViewController();
    SLLocalizationViewController(SLLocalization &localization,
                                 platform::NotificationCenter &center);
    ~SLLocalizationViewController() override;

    // Starts the working copy of the section's user texts.
    void setSection(const std::string &section);
    const LocalizationEditor &editor() const { return *_editor; }

    // Slides the entry view for a new text in from the top and gives its field the keys.
    void addLocalization();
    platform::ui::View &enterNewLocalizationView() { return *_enterNewLocalizationView; }

    int numberOfSectionsInTableView(platform::ui::TableView &) override;
    int numberOfRowsInSection(platform::ui::TableView &, int) override { return 1; }
    std::shared_ptr<platform::ui::TableViewCell>
    cellForRowAtIndexPath(platform::ui::TableView &table, platform::ui::IndexPath path) override;
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView &,
                                                       int section) override;

    void textFieldDidBeginEditing(platform::ui::TextField &field) override;
    void textFieldDidEndEditing(platform::ui::TextField &field) override;
    bool textFieldShouldReturn(platform::ui::TextField &field) override;

protected:
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void textDidChange(platform::ui::TextField &field);
    void showKey(platform::ui::TextField &field, int index);
    void selectKeyRow(int index);
    void stopObservingTextChanges();
    void observeApplicationMoves();
    void stopObservingApplicationMoves();
    // Stores the working copy; a failure shows the alert in the window, when there is one.
    void storeWorkingCopy(platform::ui::Window *window);

    SLLocalization &_localization;
    platform::NotificationCenter &_center;
    std::optional<LocalizationEditor> _editor;
    std::shared_ptr<platform::ui::View> _enterNewLocalizationView;
    std::shared_ptr<platform::ui::TextField> _enterNewLocalizationTextField;
    // The key of the field that began editing last; its cell may have been reused since.
    std::optional<int> _lastTextFieldTag;
    std::optional<std::uint64_t> _textObserver;
    std::vector<platform::NotificationCenter::ObserverToken> _applicationObservers;
    // The window the screen left, for the alert of a store when it has disappeared.
    platform::ui::Window *_windowLeft = nullptr;
    std::shared_ptr<platform::ui::AlertView> _storeFailedAlert;
};
