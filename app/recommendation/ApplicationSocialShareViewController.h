// The screen that recommends the application: its store page, a mail, and posts to the social
// services the platform offers. One section of up to four rows, by the system version and the
// services available; each sharing choice is counted as a usage event (value 0), and a share
// the user completes once more (value 1). The settings screen makes it by its class name.
//
// A row acts by its role, known from its index and the services available, never by its
// displayed text: user translations may give two rows the same text.
#pragma once

#include "app/resources/BundleNames.h"
#include "platform/desktop/MailComposer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class AnalyticsTracker;
class Bundle;
} // namespace platform

class ApplicationSocialShareViewController : public platform::ui::TableViewController,
                                             public platform::ui::AlertViewDelegate {
public:
    static constexpr const char *className = BundleNames::Screen::recommendation;
    // The store's host for application pages; the page is "http://<host>/app/id<M_APPLE_ID>".
    static constexpr const char *storeHost = "apps.store.example";
    static constexpr const char *socialServiceFacebook = "facebook";
    static constexpr const char *socialServiceTwitter = "twitter";

    enum class Role { appStore, email, twitter, facebook };

    struct Services {
        const platform::Bundle *mainBundle;
        // The system version's text ("7.1"), read as a number.
        std::function<std::string()> systemVersion;
        // Whether a social service ("facebook", "twitter") can take a post.
        std::function<bool(const std::string &service)> socialServiceAvailable;
        // Shows the service's composer with the text and the address; done tells whether the
        // user posted.
        std::function<void(const std::string &service, const std::string &text,
                           const std::string &url, std::function<void(bool done)> finished)>
            shareSocial;
        std::function<bool()> canSendMail;
        // Hands the mail over; sent tells whether the mail program took it.
        std::function<void(const platform::MailMessage &message,
                           std::function<void(bool sent)> finished)>
            sendMail;
        // Hands the address to the desktop; opened tells whether a program took it.
        std::function<void(const std::string &url, std::function<void(bool opened)> finished)>
            openUrl;
        // The usage-analytics tracker, or null when none is configured.
        std::function<platform::AnalyticsTracker *()> tracker;
    };

    // Over the main bundle, the platform's system version, no social service, xdg-email,
    // xdg-open and the analytics client's default tracker.
    ApplicationSocialShareViewController();
    explicit ApplicationSocialShareViewController(Services services);

    // The roles of the rows, in order.
    std::vector<Role> rows() const;
    // "http://<storeHost>/app/id<M_APPLE_ID>"
    std::string storePageAddress() const;
    // The alert while it is shown.
    platform::ui::AlertView *currentAlert() const { return _alert.get(); }

    int numberOfSectionsInTableView(platform::ui::TableView &) override { return 1; }
    int numberOfRowsInSection(platform::ui::TableView &, int section) override;
    std::shared_ptr<platform::ui::TableViewCell>
    cellForRowAtIndexPath(platform::ui::TableView &table, platform::ui::IndexPath path) override;
    std::optional<std::string> titleForHeaderInSection(platform::ui::TableView &, int) override {
        return std::nullopt;
    }
    std::optional<std::string> titleForFooterInSection(platform::ui::TableView &,
                                                       int section) override;
    void didSelectRowAtIndexPath(platform::ui::TableView &table,
                                 platform::ui::IndexPath path) override;
    unsigned supportedInterfaceOrientations() const override;

    void alertViewDidDismissWithButtonIndex(platform::ui::AlertView &, int) override;

protected:
    void viewWillAppear(bool animated) override;

private:
    std::string text(const std::string &key) const;
    std::string setting(const char *key) const;
    void sendEvent(const char *label, int value) const;
    void share(const char *service, const char *label);
    void mail();
    void deselectSelectedRow();
    // The alert of the keys' texts, with this screen as its delegate: the row stays selected
    // until it is dismissed.
    void showAlert(const char *titleKey, const char *messageKey);

    Services _services;
    std::shared_ptr<platform::ui::AlertView> _alert;
};
