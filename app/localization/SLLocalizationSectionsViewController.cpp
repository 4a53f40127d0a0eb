// The sections screen over SLLocalization and LocalizationMail.
#include "app/localization/SLLocalizationSectionsViewController.h"

#include "app/localization/SLLocalizationViewController.h"
#include "app/resources/BundleNames.h"
#include "platform/bundle/Bundle.h"
#include "platform/desktop/DesktopHandOff.h"
#include "platform/desktop/MailComposer.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/AutoresizingMask.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <utility>

using namespace platform::ui;

namespace {

// Every button cell shares this reuse identifier, apart from the section rows' "Cell", so a
// dequeued button cell already has the styling of styledButtonCell and only its colour and text
// are set per row.
constexpr const char *buttonReuseIdentifier = "Button";
// The send and delete rows' backgrounds, as red, green, blue and alpha fractions of one; 140 / 255
// is about 0.55.
constexpr Colour sendColour{0, 140 / 255.0f, 0, 1};
constexpr Colour deleteColour{200 / 255.0f, 0, 0, 1};

// Builds a button cell with white centred text over a background colour set per row; a plain View
// takes the place of the selected background.
std::shared_ptr<TableViewCell> styledButtonCell() {
    auto cell = std::make_shared<TableViewCell>(buttonReuseIdentifier);
    cell->contentView()->setAutoresizingMask(flexibleWidth | flexibleHeight);
    cell->textLabel().setAlignment(Label::Alignment::centre);
    cell->textLabel().setTextColour(Colour{1, 1, 1, 1});
    cell->setSelectedBackgroundView(std::make_shared<View>());
    return cell;
}

} // namespace

// The default services: a mail hand-off is given only when MailComposer can send mail, and an
// empty MailHandOff makes send() return at once; the clock is std::time.
SLLocalizationSectionsViewController::SLLocalizationSectionsViewController()
    : SLLocalizationSectionsViewController(
          Services{SLLocalization::shared(), platform::Bundle::main(),
                   platform::NotificationCenterImpl::defaultCenter(),
                   platform::MailComposer::attachmentFolderForApplication(
                       platform::Bundle::mainIdentifier()),
                   platform::MailComposer::canSendMail() ? MailHandOff(platform::mailOnDesktop)
                                                         : MailHandOff(),
                   [] { return std::time(nullptr); }}) {}

// _mail is built from _services' members, so _services must be declared before _mail in the class,
// because members are initialised in declaration order.
SLLocalizationSectionsViewController::SLLocalizationSectionsViewController(Services services)
    : TableViewController(TableViewStyle::grouped), _services(std::move(services)),
      _mail(_services.localization, _services.mainBundle, _services.center,
            _services.archiveFolder) {}

SLLocalizationSectionsViewController::~SLLocalizationSectionsViewController() {
    // A sheet still shown must not run blocks of a screen that is gone.
    if (_currentActionSheet) {
        _currentActionSheet->dismiss();
    }
}

// Looks the key up in the main bundle with an empty value and table; without a main bundle the key
// itself is the text.
std::string SLLocalizationSectionsViewController::text(const char *key) const {
    return _services.mainBundle ? _services.mainBundle->localizedString(key, "", "") : key;
}

void SLLocalizationSectionsViewController::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    if (!_services.mainBundle) {
        setTitle(BundleNames::SettingsText::localizationTitle);
        return;
    }
    // The title comes from the settings bundle inside the main bundle's folder, from its settings
    // table; without a main bundle the untranslated key is the title.
    const platform::Bundle settings(_services.mainBundle->directory() /
                                    BundleNames::settingsBundle);
    setTitle(settings.localizedString(BundleNames::SettingsText::localizationTitle, "",
                                      BundleNames::settingsTable));
}

int SLLocalizationSectionsViewController::numberOfRowsInSection(TableView &, int section) {
    // Only the list has one row per localization section, a repeated section included; every other
    // table section holds a single row, so each button is its own table section.
    if (section == sectionsList) {
        return static_cast<int>(_services.localization.localizationSections().size());
    }
    return 1;
}

std::shared_ptr<TableViewCell>
SLLocalizationSectionsViewController::cellForRowAtIndexPath(TableView &table, IndexPath path) {
    if (path.section == sectionsList) {
        std::shared_ptr<TableViewCell> cell = table.dequeueReusableCellWithIdentifier("Cell");
        if (!cell) {
            cell = std::make_shared<TableViewCell>("Cell");
        }
        // The row indexes the same vector that gave the row count; a section without a title shows
        // an empty text.
        const std::string &section =
            _services.localization.localizationSections().at(static_cast<std::size_t>(path.row));
        cell->textLabel().setText(
            _services.localization.localizationSectionTitleForSection(section).value_or(""));
        cell->setAccessoryType(TableViewCell::Accessory::disclosureIndicator);
        return cell;
    }
    std::shared_ptr<TableViewCell> cell =
        table.dequeueReusableCellWithIdentifier(buttonReuseIdentifier);
    if (!cell) {
        cell = styledButtonCell();
    }
    // Any table section other than the list and sendRow gets the delete colour and text.
    const bool sending = path.section == sendRow;
    cell->setBackgroundColour(sending ? sendColour : deleteColour);
    // Clearing the label's own background lets the row colour show behind the text.
    cell->textLabel().setBackgroundColour(std::nullopt);
    cell->textLabel().setText(text(sending ? BundleNames::Text::sendLocalization
                                           : BundleNames::Text::deleteLocalization));
    return cell;
}

std::optional<std::string>
SLLocalizationSectionsViewController::titleForHeaderInSection(TableView &, int section) {
    if (section == sectionsList) {
        return text(BundleNames::Text::sectionsHeader);
    }
    return std::nullopt;
}

std::optional<std::string>
SLLocalizationSectionsViewController::titleForFooterInSection(TableView &, int section) {
    // The list's footer carries the introduction and the send row's footer its explanation; the
    // delete row has none.
    if (section == sectionsList) {
        return text(BundleNames::Text::sectionsIntroduction);
    }
    if (section == sendRow) {
        return text(BundleNames::Text::sectionsFooter);
    }
    return std::nullopt;
}

void SLLocalizationSectionsViewController::didSelectRowAtIndexPath(TableView &table,
                                                                   IndexPath path) {
    switch (path.section) {
    case sectionsList: {
        auto editor = std::make_shared<SLLocalizationViewController>(_services.localization,
                                                                     _services.center);
        editor->setSection(
            _services.localization.localizationSections().at(static_cast<std::size_t>(path.row)));
        // The editor is shown only when this screen sits in a navigation controller; otherwise the
        // tap does nothing.
        if (NavigationController *navigation = navigationController()) {
            navigation->pushViewController(editor, true);
        }
        break;
    }
    case sendRow:
        send();
        break;
    case deleteRow:
        confirmDelete();
        // Only the delete row is deselected here, since its answer comes from the sheet rather
        // than a new screen.
        table.deselectRowAtIndexPath(path, true);
        break;
    default:
        break;
    }
}

void SLLocalizationSectionsViewController::send() {
    if (!_services.handOff) {
        return;
    }
    // prepare is given the current time and may give no message, in which case nothing is handed
    // off; the callback holds only a weak pointer, so a screen already gone is never touched.
    if (std::optional<platform::MailMessage> message = _mail.prepare(_services.now())) {
        // xdg-email was found but no mail program took the mail: the user hears why.
        _services.handOff(*message, [screen = weak_from_this()](bool sent) {
            const std::shared_ptr<platform::ui::ViewController> alive = screen.lock();
            if (sent || !alive) {
                return;
            }
            auto &self = static_cast<SLLocalizationSectionsViewController &>(*alive);
            self._alert = std::make_shared<AlertView>(
                self.text(BundleNames::Text::mailNotConfigured),
                self.text(BundleNames::Text::mailNotConfiguredMessage), nullptr,
                self.text(BundleNames::Text::ok), std::vector<std::string>{});
            self._alertDue = true;
            // The answer may come while the user decides on the delete confirmation, opened
            // meanwhile: it waits for that decision rather than covering it.
            if (!self._currentActionSheet || !self._currentActionSheet->isVisible()) {
                self.showAlert();
            }
        });
    }
}

void SLLocalizationSectionsViewController::showAlert() {
    // std::exchange clears the due flag before showing, so each alert is shown at most once;
    // without a window, because the view is not loaded or not in one, the due alert is dropped,
    // not kept for later.
    if (!std::exchange(_alertDue, false) || !_alert) {
        return;
    }
    if (Window *window = isViewLoaded() ? view()->window() : nullptr) {
        _alert->show(*window);
    }
}

// Gives the alert only while it is on screen, else null.
AlertView *SLLocalizationSectionsViewController::currentAlert() const {
    return _alert && _alert->isVisible() ? _alert.get() : nullptr;
}

void SLLocalizationSectionsViewController::confirmDelete() {
    // The buttons capture this as a raw pointer, which is why the destructor dismisses a sheet
    // still shown; both buttons end in sheetClosed.
    auto sheet = std::make_shared<ActionSheet>();
    sheet->setDestructiveButton(text(BundleNames::Text::confirmDeleteLocalization), [this] {
        _mail.deleteAll();
        sheetClosed();
    });
    sheet->setCancelButton(text(BundleNames::Text::cancel), [this] { sheetClosed(); });
    if (Window *window = view()->window()) {
        sheet->showInWindow(*window);
    }
    // The sheet is kept even when no window could show it; it is then not visible, so it does not
    // hold back a mail alert.
    _currentActionSheet = std::move(sheet);
}

void SLLocalizationSectionsViewController::sheetClosed() {
    // Releasing the sheet first lets a mail alert that came while it was open show now.
    _currentActionSheet.reset();
    showAlert();
}
