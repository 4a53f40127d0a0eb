// The table editor's screen over LocalizationEditor.
#include "app/localization/SLLocalizationViewController.h"

#include "app/localization/SLLocalizationTableViewCell.h"
#include "app/localization/TranslationsSaveProblem.h"
#include "app/resources/BundleNames.h"
#include "platform/bundle/Bundle.h"
#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Application.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/Window.h"

using namespace platform::ui;

namespace {

// The entry view's height; its text field sits 6 points below the top and is 12 points shorter (44
// - 12 = 32), so it leaves 6 points above and below.
constexpr double entryViewHeight = 44;

// Looks the key up in the main bundle's strings; when there is no main bundle, the key itself is
// shown.
std::string text(const char *key) {
    const platform::Bundle *bundle = platform::Bundle::main();
    return bundle ? bundle->localizedString(key, "", "") : key;
}

} // namespace

// Uses the shared user translations and the default notification centre.
SLLocalizationViewController::SLLocalizationViewController()
    : SLLocalizationViewController(SLLocalization::shared(),
                                   platform::NotificationCenterImpl::defaultCenter()) {}

// The entry view is 320 points wide. Its field starts 8 points in and is 304 wide, leaving 8
// points on the right as well.
SLLocalizationViewController::SLLocalizationViewController(SLLocalization &localization,
                                                           platform::NotificationCenter &center)
    : TableViewController(TableViewStyle::grouped), _localization(localization), _center(center),
      _enterNewLocalizationView(std::make_shared<View>(Rect{{0, 0}, {320, entryViewHeight}})),
      _enterNewLocalizationTextField(
          std::make_shared<TextField>(Rect{{8, 6}, {304, entryViewHeight - 12}})) {
    _enterNewLocalizationView->setBackgroundColour(Colour{0.94f, 0.94f, 0.94f, 1});
    _enterNewLocalizationView->addSubview(_enterNewLocalizationTextField);
}

SLLocalizationViewController::~SLLocalizationViewController() {
    stopObservingTextChanges();
    stopObservingApplicationMoves();
}

// Replaces any earlier working copy. Until this is called the table has no sections, and nothing
// is stored when the screen appears or disappears.
void SLLocalizationViewController::setSection(const std::string &section) {
    _editor.emplace(_localization, _center, section);
}

// Each key gets a table section of its own with a single row, so the key's index is the section
// number of an index path.
int SLLocalizationViewController::numberOfSectionsInTableView(TableView &) {
    return _editor ? static_cast<int>(_editor->numberOfKeys()) : 0;
}

std::shared_ptr<TableViewCell> SLLocalizationViewController::cellForRowAtIndexPath(TableView &table,
                                                                                   IndexPath path) {
    std::shared_ptr<TableViewCell> reused =
        table.dequeueReusableCellWithIdentifier(SLLocalizationTableViewCell::reuseIdentifier);
    // The cast gives null both when no cell could be reused and when the reused cell is of another
    // class; either way a new editor cell is made.
    auto cell = std::dynamic_pointer_cast<SLLocalizationTableViewCell>(reused);
    if (!cell) {
        cell = std::make_shared<SLLocalizationTableViewCell>();
    }
    showKey(cell->textField(), path.section);
    return cell;
}

// The tag carries the key's index, which the delegate methods read back to know which key the
// field edits. With this screen as delegate, the field's keystrokes also pass textDidChange's
// filter.
void SLLocalizationViewController::showKey(TextField &field, int index) {
    const LocalizationEditor::Field shown = _editor->field(static_cast<std::size_t>(index));
    field.setText(shown.text);
    field.setPlaceholder(shown.placeholder);
    field.setTextColour(shown.colour);
    field.setTag(index);
    field.setDelegate(this);
    field.setReturnKeyType(shown.returnKey == LocalizationEditor::ReturnKey::next
                               ? TextField::ReturnKeyType::next
                               : TextField::ReturnKeyType::done);
}

std::optional<std::string> SLLocalizationViewController::titleForHeaderInSection(TableView &,
                                                                                 int section) {
    return _editor->header(static_cast<std::size_t>(section));
}

// Any earlier text observer is removed first, so a screen that appears again does not get each
// change twice.
void SLLocalizationViewController::viewWillAppear(bool animated) {
    TableViewController::viewWillAppear(animated);
    setTitle(_editor ? _editor->title() : std::string());
    stopObservingTextChanges();
    _textObserver =
        TextField::addTextDidChangeObserver([this](TextField &field) { textDidChange(field); });
    observeApplicationMoves();
}

void SLLocalizationViewController::observeApplicationMoves() {
    stopObservingApplicationMoves();
    // Resigning comes first, before the delegate's terminate step; the other two catch moves
    // that arrive without it.
    for (const char *move : {Application::willResignActiveNotification,
                             platform::ApplicationState::didEnterBackgroundNotification,
                             Application::willTerminateNotification}) {
        // The callbacks capture this, so they must be removed before the controller is destroyed;
        // the destructor and viewDidDisappear both do that.
        _applicationObservers.push_back(
            _center.addObserver(move, [this](const platform::Notification &) {
                if (_editor && _editor->hasUnstoredChanges()) {
                    // With the view not loaded there is no window, so a failed store here shows no
                    // alert.
                    storeWorkingCopy(isViewLoaded() ? view()->window() : nullptr);
                }
            }));
    }
}

void SLLocalizationViewController::stopObservingApplicationMoves() {
    for (const platform::NotificationCenter::ObserverToken token : _applicationObservers) {
        _center.removeObserver(token);
    }
    _applicationObservers.clear();
}

void SLLocalizationViewController::storeWorkingCopy(Window *window) {
    const platform::Outcome<void> stored = _editor->store();
    // Success, or a store with no window to show an alert in, ends here quietly.
    if (stored || !window) {
        return;
    }
    if (_storeFailedAlert && _storeFailedAlert->isVisible()) {
        return; // one alert says it for every failed store until it is dismissed
    }
    // The problem's place is found from the user file of this section, as the folders stand at the
    // moment of the failure.
    const TranslationsSaveProblem problem = TranslationsSaveProblem::of(
        stored.failure(), _localization.userLocalizationPathForSection(_editor->section()));
    // By default the alert uses the failure's own message; a recognised cause replaces it with the
    // application's sentence.
    std::string cause = stored.error();
    if (problem.textKey) {
        cause = text(problem.textKey);
        // Only the first "%@" takes the place, which is a bare name such as a folder's last
        // component, not a full path.
        if (const std::size_t name = cause.find("%@"); name != std::string::npos) {
            cause.replace(name, 2, problem.place);
        }
    }
    // Title, then the cause and a fixed second sentence on their own lines, and a single OK
    // button.
    _storeFailedAlert = std::make_shared<AlertView>(
        text(BundleNames::Text::translationsNotSaved),
        cause + "\n" + text(BundleNames::Text::translationsNotSavedMessage), nullptr,
        text(BundleNames::Text::ok), std::vector<std::string>{});
    _storeFailedAlert->show(*window);
}

// The text-change observer is shared by all text fields, so every field in the process reaches
// this method.
void SLLocalizationViewController::textDidChange(TextField &field) {
    // Only the fields of this editor's own rows edit keys: the entry view's field, or any other
    // screen's, carries a tag that is no key of this section.
    if (!_editor || field.delegate() != this) {
        return;
    }
    // The field turns to the user's colour only when the editor reports that the text changed the
    // key.
    if (_editor->textDidChange(static_cast<std::size_t>(field.tag()), field.text())) {
        field.setTextColour(LocalizationEditor::userTextColour);
    }
}

void SLLocalizationViewController::selectKeyRow(int index) {
    // The key's row is row 0 of its section. Selecting it makes the cell give its field the keys,
    // which is how the return key moves on.
    tableView().selectRowAtIndexPath(IndexPath{index, 0}, true, TableViewScrollPosition::middle);
}

void SLLocalizationViewController::textFieldDidBeginEditing(TextField &field) {
    // Remembered so that viewWillDisappear can end this field's editing before the store.
    _lastTextFieldTag = field.tag();
    selectKeyRow(field.tag());
}

void SLLocalizationViewController::textFieldDidEndEditing(TextField &field) {
    if (!_editor) {
        return;
    }
    _editor->textDidEndEditing(static_cast<std::size_t>(field.tag()), field.text());
    // An emptied field shows the default text in blue again. The field is shown anew in place
    // rather than by reloading its row: editing ends here because another row's field takes
    // the keys, and a reload would replace that row's cell under it.
    if (field.tag() >= 0 && static_cast<std::size_t>(field.tag()) < _editor->numberOfKeys()) {
        showKey(field, field.tag());
    }
}

bool SLLocalizationViewController::textFieldShouldReturn(TextField &field) {
    const std::optional<std::size_t> next =
        _editor ? _editor->fieldAfterReturn(static_cast<std::size_t>(field.tag())) : std::nullopt;
    if (!next) {
        field.resignFirstResponder();
        // Returning false after giving up the keys tells the field that the return was not taken
        // as text.
        return false;
    }
    // The selected row's cell gives its field the keys.
    selectKeyRow(static_cast<int>(*next));
    return true;
}

void SLLocalizationViewController::viewWillDisappear(bool animated) {
    TableViewController::viewWillDisappear(animated);
    // The window is taken while the view still shows, for the store that viewDidDisappear makes.
    _windowLeft = view()->window();
    if (_lastTextFieldTag) {
        if (auto cell = std::dynamic_pointer_cast<SLLocalizationTableViewCell>(
                tableView().cellForRowAtIndexPath(IndexPath{*_lastTextFieldTag, 0}))) {
            cell->textField().resignFirstResponder();
        }
    }
    stopObservingTextChanges();
}

void SLLocalizationViewController::viewDidDisappear(bool animated) {
    TableViewController::viewDidDisappear(animated);
    // The working copy is stored here anyway, so the application observers must not store it too
    // after the screen has gone.
    stopObservingApplicationMoves();
    if (_editor) {
        storeWorkingCopy(_windowLeft);
    }
    _windowLeft = nullptr;
}

void SLLocalizationViewController::stopObservingTextChanges() {
    if (_textObserver) {
        TextField::removeTextDidChangeObserver(*_textObserver);
        _textObserver.reset();
    }
}

void SLLocalizationViewController::addLocalization() {
    platform::systemLog(platform::LogLevel::info, "add localization");
    const double height = _enterNewLocalizationView->frame().size.height;
    const double width = view()->frame().size.width;
    // The view starts just above the top (for a height of 44, at y = -44) at the screen's full
    // width, then moves to y = 0.
    _enterNewLocalizationView->setFrame({{0, -height}, {width, height}});
    view()->addSubview(_enterNewLocalizationView);
    _enterNewLocalizationTextField->becomeFirstResponder();
    const auto slideIn = [&] { _enterNewLocalizationView->setFrame({{0, 0}, {width, height}}); };
    Window *window = view()->window();
    if (window && window->animator()) {
        window->animator()->animate({}, slideIn);
    } else {
        // Without a window or an animator, the view is put in its final place at once.
        slideIn();
    }
}
