// The screen that lists the localisation sections, opens the table editor of one, mails the
// user's translations to the maker and deletes them all. The settings screen makes it from a
// settings entry that names its class.
#pragma once

#include "app/localization/LocalizationMail.h"
#include "app/resources/BundleNames.h"
#include "platform/ui/TableViewController.h"

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>

namespace platform::ui {
class ActionSheet;
class AlertView;
} // namespace platform::ui

class SLLocalizationSectionsViewController : public platform::ui::TableViewController {
public:
    static constexpr const char *className = BundleNames::Screen::localizationSections;

    // Hands a mail to the user's mail program, which tells whether it took the mail; empty when
    // no mail can be sent.
    using MailHandOff =
        std::function<void(const platform::MailMessage &, std::function<void(bool sent)>)>;

    struct Services {
        SLLocalization &localization;
        const platform::Bundle *mainBundle;
        platform::NotificationCenter &center;
        std::filesystem::path archiveFolder;
        MailHandOff handOff;
        std::function<std::time_t()> now;
    };

    // Over the process's user translations and main bundle; mail goes through xdg-email.
    SLLocalizationSectionsViewController();
    explicit SLLocalizationSectionsViewController(Services services);
    ~SLLocalizationSectionsViewController() override;

    // The delete confirmation while it is shown.
    platform::ui::ActionSheet *currentActionSheet() const { return _currentActionSheet.get(); }
    // The alert of a mail the mail program did not take, while it is shown (once the delete
    // confirmation, if it was shown when the answer came, has gone).
    platform::ui::AlertView *currentAlert() const;

    int numberOfSectionsInTableView(platform::ui::TableView &) override { return 3; }
    int numberOfRowsInSection(platform::ui::TableView &, int section) override;
    std::shared_ptr<platform::ui::TableViewCell>
    cellForRowAtIndexPath(platform::ui::TableView &table, platform::ui::IndexPath path) override;
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView &,
                                                       int section) override;
    std::optional<std::string> titleForFooterInSection(platform::ui::TableView &,
                                                       int section) override;
    void didSelectRowAtIndexPath(platform::ui::TableView &table,
                                 platform::ui::IndexPath path) override;

protected:
    void viewWillAppear(bool animated) override;

private:
    enum TableSection { sectionsList = 0, sendRow = 1, deleteRow = 2 };

    std::string text(const char *key) const;
    void send();
    void confirmDelete();
    // Shows the mail's alert when one is due.
    void showAlert();
    // The delete confirmation has gone: an alert that waited for it comes now.
    void sheetClosed();

    Services _services;
    LocalizationMail _mail;
    std::shared_ptr<platform::ui::ActionSheet> _currentActionSheet;
    std::shared_ptr<platform::ui::AlertView> _alert;
    // A mail's answer came and its alert is not shown yet.
    bool _alertDue = false;
};
