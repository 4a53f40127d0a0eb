// The table editor's working copy and rules.
#include "app/localization/LocalizationEditor.h"

#include "platform/foundation/NotificationCenter.h"

#include <cassert>

// The initializers read _section, which works only because _section is declared before _keys and
// _userDictionary. The user table is copied, so texts another window saves later reach this editor
// only through store().
LocalizationEditor::LocalizationEditor(SLLocalization &localization,
                                       platform::NotificationCenter &center, std::string section)
    : _localization(localization), _center(center), _section(std::move(section)),
      _keys(localization.localizationKeysForSection(_section)),
      _userDictionary(
          localization.userLocalizationForSection(_section).value_or(LocalizationTable())) {}

std::string LocalizationEditor::title() const {
    return _localization.localizationSectionTitleForSection(_section).value_or("");
}

const std::string &LocalizationEditor::key(std::size_t index) const {
    // Callers must keep index below numberOfKeys(); the assert checks this only in debug builds.
    assert(index < _keys.size());
    return _keys[index];
}

std::string LocalizationEditor::header(std::size_t index) const {
    const std::string &name = key(index);
    return name == "CFBundleDisplayName" ? "Title" : name;
}

// A key with no entry in the section's default table gets an empty default text. With three keys,
// indexes 0 and 1 get next and index 2 gets done.
LocalizationEditor::Field LocalizationEditor::field(std::size_t index) const {
    const std::string &name = key(index);
    std::string defaultText;
    if (const LocalizationTable *defaults = _localization.localizationDefaultForSection(_section)) {
        if (const auto found = defaults->find(name); found != defaults->end()) {
            defaultText = found->second;
        }
    }
    const ReturnKey returnKey = index + 1 < _keys.size() ? ReturnKey::next : ReturnKey::done;
    if (std::optional<std::string> userText = getUserLocalizationValueForKey(name)) {
        return {std::move(*userText), defaultText, userTextColour, returnKey};
    }
    return {defaultText, defaultText, defaultTextColour, returnKey};
}

// The text goes both into the working copy the fields show and into _edits, which is all that
// store() lays over the stored table; each call posts a cold-start notice, one per keystroke.
void LocalizationEditor::setUserLocalizationValue(const std::string &text, const std::string &key) {
    _userDictionary.insert_or_assign(key, text);
    _edits.insert_or_assign(key, text);
    _unstored = true;
    _center.post({SLLocalization::enableColdStartNotification, {}, {}});
}

void LocalizationEditor::removeUserLocalizationValueForKey(const std::string &key) {
    _userDictionary.erase(key);
    // Nothing in _edits marks a removal, so store() erases the key from the stored table instead
    // of leaving the earlier text there.
    _edits.insert_or_assign(key, std::nullopt);
    _unstored = true;
    _center.post({SLLocalization::enableColdStartNotification, {}, {}});
}

std::optional<std::string>
LocalizationEditor::getUserLocalizationValueForKey(const std::string &key) const {
    const auto found = _userDictionary.find(key);
    return found == _userDictionary.end() ? std::nullopt
                                          : std::optional<std::string>(found->second);
}

bool LocalizationEditor::textDidChange(std::size_t index, const std::string &text) {
    // The index comes from the views, so it is checked here rather than left to key()'s assert.
    if (index >= _keys.size()) {
        return false;
    }
    setUserLocalizationValue(text, _keys[index]);
    return true;
}

void LocalizationEditor::textDidEndEditing(std::size_t index, const std::string &text) {
    // Only an emptied field reverts to the default; a non-empty final text was already recorded by
    // textDidChange.
    if (index < _keys.size() && text.empty()) {
        removeUserLocalizationValueForKey(_keys[index]);
    }
}

std::optional<std::size_t> LocalizationEditor::fieldAfterReturn(std::size_t index) const {
    // With three keys, return in field 2 gives 3, which is out of range, so nothing.
    const std::size_t next = index + 1;
    return next < _keys.size() ? std::optional<std::size_t>(next) : std::nullopt;
}

platform::Outcome<void> LocalizationEditor::store() {
    // The base is the user table SLLocalization holds now, not the copy taken at opening. Example:
    // stored {a:"1", b:"2", c:"3"} with edits {a:"x", b:nothing} is stored as {a:"x", c:"3"}, so
    // c, edited elsewhere, survives.
    LocalizationTable table =
        _localization.userLocalizationForSection(_section).value_or(LocalizationTable());
    for (const auto &[key, text] : _edits) {
        if (text) {
            table.insert_or_assign(key, *text);
        } else {
            table.erase(key);
        }
    }
    // The outcome of setUserLocalization is returned unchanged after the local state below is
    // updated.
    platform::Outcome<void> stored = _localization.setUserLocalization(table, _section);
    // Whatever the outcome, the user table now holds the edits (a failed store keeps them for
    // the run): the next store starts from it.
    _edits.clear();
    // Reading back picks up whatever the save merged in from the file, and on a failed save the
    // table setUserLocalization left in use for the run.
    _userDictionary =
        _localization.userLocalizationForSection(_section).value_or(LocalizationTable());
    // The flag is cleared only by a successful store; after a failure it stays as it was, though
    // the edits are already folded into the table.
    _unstored = _unstored && !stored;
    return stored;
}
