// The recommendation screen's rows, choices and completions.
#include "app/recommendation/ApplicationSocialShareViewController.h"

#include "app/resources/BundleNames.h"
#include "platform/analytics/AnalyticsClient.h"
#include "platform/bundle/Bundle.h"
#include "platform/desktop/DesktopHandOff.h"
#include "platform/desktop/SocialComposer.h"
#include "platform/device/SystemVersion.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/Window.h"

#include <cstdlib>

using namespace platform::ui;

namespace {

// Every usage event of this screen carries this category and action. Only the label and the value
// differ: 0 for a choice, 1 for a completed share.
constexpr const char *eventCategory = "Application iOS";
constexpr const char *eventAction = "Social Share";
// The template is also looked up as a string-table key, so a translation can replace the whole
// body. Its two "%@" both take the store page address, first as the link target and then as
// visible text.
constexpr const char *mailTemplate =
    "<small>Hi<br><br>try out this app in the <a href=\"%@\">App Store</a>:<br/><br/>%@<br/><br/>"
    "Best regards<br/></small>";

// Each "%@" of the template in turn takes the next argument.
std::string format(const std::string &text, const std::vector<std::string> &arguments) {
    std::string result;
    std::size_t start = 0;
    for (const std::string &argument : arguments) {
        // Markers are searched for in the template only, never in the arguments, so an argument
        // that holds "%@" is inserted as it stands.
        const std::size_t marker = text.find("%@", start);
        // Arguments beyond the last marker are dropped. Markers beyond the last argument stay
        // literally in the text appended at the end.
        if (marker == std::string::npos) {
            break;
        }
        // For "a%@b%@c" with {"X","Y"}, the first marker at 1 gives "aX" and start 3, and the
        // second at 4 gives "aXbY" and start 6. The return then appends "c".
        result += text.substr(start, marker - start) + argument;
        start = marker + 2;
    }
    return result + text.substr(start);
}

// The empty string after the switch is reached only for a value outside the four enumerators.
const char *keyOf(ApplicationSocialShareViewController::Role role) {
    using Role = ApplicationSocialShareViewController::Role;
    switch (role) {
    case Role::appStore:
        return BundleNames::Text::shareStore;
    case Role::email:
        return BundleNames::Text::shareMail;
    case Role::twitter:
        return BundleNames::Text::shareTwitter;
    case Role::facebook:
        return BundleNames::Text::shareFacebook;
    }
    return "";
}

} // namespace

ApplicationSocialShareViewController::ApplicationSocialShareViewController()
    : ApplicationSocialShareViewController(
          Services{platform::Bundle::main(), [] { return platform::systemVersion().version; },
                   [](const std::string &service) {
                       return platform::UnavailableSocialComposer().isAvailable(service);
                   },
                   [](const std::string &service, const std::string &, const std::string &,
                      std::function<void(bool)> finished) {
                       // This default posting function only logs a warning and reports false, so a
                       // share through these services never counts as completed.
                       platform::systemLog(platform::LogLevel::warning, "no composer for %s",
                                           service.c_str());
                       finished(false);
                   },
                   platform::MailComposer::canSendMail, platform::mailOnDesktop,
                   [](const std::string &url, std::function<void(bool)> finished) {
                       platform::openOnDesktop(url, std::move(finished));
                   },
                   [] { return platform::AnalyticsClient::shared().defaultTracker(); }}) {}

ApplicationSocialShareViewController::ApplicationSocialShareViewController(Services services)
    : TableViewController(TableViewStyle::grouped), _services(std::move(services)) {}

// Without a main bundle the key itself is returned, so the keys double as fallback texts.
std::string ApplicationSocialShareViewController::text(const std::string &key) const {
    return _services.mainBundle ? _services.mainBundle->localizedString(key, "", "") : key;
}

// A missing bundle and a missing Info.plist entry both give the empty string.
std::string ApplicationSocialShareViewController::setting(const char *key) const {
    return _services.mainBundle ? _services.mainBundle->infoString(key).value_or("") : "";
}

std::vector<ApplicationSocialShareViewController::Role>
ApplicationSocialShareViewController::rows() const {
    // The store and mail rows are always present and always first, so they keep indices 0 and 1.
    std::vector<Role> roles{Role::appStore, Role::email};
    // strtod reads the leading number of the version text. "7.1" gives 7.1 and goes on to the
    // social rows, while "5.1.1" gives 5.1 and stops at two rows. Text with no leading number
    // reads as 0.
    if (std::strtod(_services.systemVersion().c_str(), nullptr) < 6) {
        return roles;
    }
    // Twitter is tested before Facebook. With both available, Twitter is row 2 and Facebook row 3;
    // with only Facebook, Facebook is row 2.
    if (_services.socialServiceAvailable(socialServiceTwitter)) {
        roles.push_back(Role::twitter);
    }
    if (_services.socialServiceAvailable(socialServiceFacebook)) {
        roles.push_back(Role::facebook);
    }
    return roles;
}

std::string ApplicationSocialShareViewController::storePageAddress() const {
    // With a store id of "123" the address ends in "/app/id123", and an empty setting leaves it
    // ending in "/app/id".
    return std::string("http://") + storeHost + "/app/id" + setting(BundleNames::Setting::storeId);
}

void ApplicationSocialShareViewController::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    // The title comes from the settings bundle inside the main bundle's directory. Without a main
    // bundle the title is left unchanged.
    if (!_services.mainBundle) {
        return;
    }
    const platform::Bundle settings(_services.mainBundle->directory() /
                                    BundleNames::settingsBundle);
    setTitle(settings.localizedString(BundleNames::SettingsText::recommendTitle, "",
                                      BundleNames::settingsTable));
}

unsigned ApplicationSocialShareViewController::supportedInterfaceOrientations() const {
    return orientationMaskPortrait;
}

int ApplicationSocialShareViewController::numberOfRowsInSection(TableView &, int) {
    // rows() is recomputed on each call, so the count follows the current availability of the
    // social services.
    return static_cast<int>(rows().size());
}

std::shared_ptr<TableViewCell>
ApplicationSocialShareViewController::cellForRowAtIndexPath(TableView &table, IndexPath path) {
    // Cells are reused under the identifier "Cell" and created only when the table has none to
    // hand out.
    std::shared_ptr<TableViewCell> cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell) {
        cell = std::make_shared<TableViewCell>("Cell");
    }
    const std::vector<Role> roles = rows();
    // An index outside the current rows leaves the cell's earlier text in place instead of reading
    // past the vector.
    if (path.row >= 0 && static_cast<std::size_t>(path.row) < roles.size()) {
        cell->textLabel().setText(text(keyOf(roles[static_cast<std::size_t>(path.row)])));
    }
    return cell;
}

std::optional<std::string>
ApplicationSocialShareViewController::titleForFooterInSection(TableView &, int) {
    return text(BundleNames::Text::shareHeader);
}

void ApplicationSocialShareViewController::didSelectRowAtIndexPath(TableView &table,
                                                                   IndexPath path) {
    const std::vector<Role> roles = rows();
    // The action follows the row's role, recomputed from the same rows() the cells used, not the
    // row's label text.
    if (path.row < 0 || static_cast<std::size_t>(path.row) >= roles.size()) {
        return;
    }
    switch (roles[static_cast<std::size_t>(path.row)]) {
    case Role::appStore:
        // Only the store row is deselected at once. The other choices keep their row selected
        // until their completion or alert deselects it.
        table.deselectRowAtIndexPath(path, true);
        // The completion holds a shared pointer to this screen, keeping it alive until the desktop
        // answers; a refusal shows the browser alert.
        _services.openUrl(storePageAddress(),
                          [self = std::static_pointer_cast<ApplicationSocialShareViewController>(
                               shared_from_this())](bool opened) {
                              if (!opened) {
                                  self->showAlert(BundleNames::Text::browserNotConfigured,
                                                  BundleNames::Text::browserNotConfiguredMessage);
                              }
                          });
        break;
    case Role::facebook:
        share(socialServiceFacebook, "Share Facebook");
        break;
    case Role::twitter:
        share(socialServiceTwitter, "Share Twitter");
        break;
    case Role::email:
        mail();
        break;
    }
}

void ApplicationSocialShareViewController::share(const char *service, const char *label) {
    // The post's text is a heart sign and a space before the share-title setting. The store
    // address is passed separately as the post's link.
    const std::string text = "\u2665 " + setting(BundleNames::Setting::shareTitle);
    // The choice is counted with value 0 before the composer opens. The completion adds value 1
    // only when the user posted, and deselects the row either way.
    sendEvent(label, 0);
    _services.shareSocial(
        service, text, storePageAddress(),
        [self = std::static_pointer_cast<ApplicationSocialShareViewController>(shared_from_this()),
         label](bool done) {
            if (done) {
                self->sendEvent(label, 1);
            }
            self->deselectSelectedRow();
        });
}

void ApplicationSocialShareViewController::mail() {
    // The message stays empty when mail cannot be sent, so the alert is shown and nothing is
    // handed over.
    std::optional<platform::MailMessage> message;
    if (_services.canSendMail()) {
        const std::string address = storePageAddress();
        // The subject is the share-title setting passed through the string table. The body is the
        // translated template with the store address in both markers.
        message = platform::MailMessage{{},
                                        text(setting(BundleNames::Setting::shareTitle)),
                                        format(text(mailTemplate), {address, address}),
                                        true,
                                        std::nullopt};
    } else {
        showAlert(BundleNames::Text::mailNotConfigured,
                  BundleNames::Text::mailNotConfiguredMessage);
    }
    // The mail choice is counted with value 0 whether or not a message was built.
    sendEvent("Share Email", 0);
    if (message) {
        _services.sendMail(*message,
                           [self = std::static_pointer_cast<ApplicationSocialShareViewController>(
                                shared_from_this())](bool sent) {
                               if (sent) {
                                   self->sendEvent("Share Email", 1);
                                   // Only a sent mail deselects here. On failure, the alert's
                                   // dismissal deselects the row through
                                   // alertViewDidDismissWithButtonIndex.
                                   self->deselectSelectedRow();
                               } else {
                                   // Found but failed: no mail program is set up.
                                   self->showAlert(BundleNames::Text::mailNotConfigured,
                                                   BundleNames::Text::mailNotConfiguredMessage);
                               }
                           });
    }
}

void ApplicationSocialShareViewController::showAlert(const char *titleKey, const char *messageKey) {
    // The new alert replaces any earlier one held in _alert. Its delegate is this screen, so
    // dismissal reaches alertViewDidDismissWithButtonIndex.
    _alert = std::make_shared<AlertView>(text(titleKey), text(messageKey), this,
                                         text(BundleNames::Text::ok), std::vector<std::string>{});
    // When the view is not loaded or has no window, the alert is kept but not shown.
    if (Window *window = isViewLoaded() ? view()->window() : nullptr) {
        _alert->show(*window);
    }
}

void ApplicationSocialShareViewController::alertViewDidDismissWithButtonIndex(AlertView &, int) {
    // Releasing the alert makes currentAlert() return null again, and the row that led to it is
    // then deselected.
    _alert.reset();
    deselectSelectedRow();
}

void ApplicationSocialShareViewController::deselectSelectedRow() {
    // Before the view is loaded there is no table to deselect in.
    if (!isViewLoaded()) {
        return;
    }
    if (const std::optional<IndexPath> selected = tableView().indexPathForSelectedRow()) {
        tableView().deselectRowAtIndexPath(*selected, true);
    }
}

void ApplicationSocialShareViewController::sendEvent(const char *label, int value) const {
    // The tracker is asked for on each event, and with none configured the event is dropped.
    if (platform::AnalyticsTracker *tracker = _services.tracker()) {
        tracker->sendEvent(eventCategory, eventAction, label, value);
    }
}
