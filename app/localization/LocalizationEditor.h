// What the table editor of one localisation section shows and does, apart from its views: one
// text field per key of the section's default table, the user's working copy of texts, and the
// rules for keystrokes, the end of editing, the return key and leaving the screen.
//
// The working copy is the section's user table with the edits made since the last store laid
// over it. A store puts those edits over the user table as it is then, which may hold what
// another window of the program saved since the editor opened (its user file is merged on every
// save): the editor never stores a key it did not edit, so another window's texts stay.
#pragma once

#include "app/localization/SLLocalization.h"
#include "platform/Outcome.h"
#include "platform/ui/Colour.h"

#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace platform {
class NotificationCenter;
}

class LocalizationEditor {
public:
    enum class ReturnKey { next, done };

    // A key's text field: the user's text in green, else the default text in blue.
    struct Field {
        std::string text;
        std::string placeholder; // always the default text
        platform::ui::Colour colour;
        ReturnKey returnKey; // done on the last key, next on the others
    };
    static constexpr platform::ui::Colour userTextColour{0, 0.5f, 0, 1};
    static constexpr platform::ui::Colour defaultTextColour{0, 0, 1, 1};

    // Starts a working copy of the section's user table (empty when it has none).
    LocalizationEditor(SLLocalization &localization, platform::NotificationCenter &center,
                       std::string section);

    const std::string &section() const { return _section; }
    // The section's title; empty for an unknown section.
    std::string title() const;

    // One table section per key, in the editor's key order.
    std::size_t numberOfKeys() const { return _keys.size(); }
    const std::string &key(std::size_t index) const;
    // The key, except "CFBundleDisplayName", which is headed "Title".
    std::string header(std::size_t index) const;
    Field field(std::size_t index) const;

    // Each change of the working copy asks for a cold start.
    void setUserLocalizationValue(const std::string &text, const std::string &key);
    void removeUserLocalizationValueForKey(const std::string &key);
    std::optional<std::string> getUserLocalizationValueForKey(const std::string &key) const;

    // A keystroke in the field of the key at index: its whole text becomes the user's text.
    // Only the editor's own key fields count: an index beyond the keys changes nothing (false).
    bool textDidChange(std::size_t index, const std::string &text);
    // Editing of the field at index ended: an emptied field gives the key back its default.
    void textDidEndEditing(std::size_t index, const std::string &text);
    // The field the return key moves to, or nothing when editing ends there.
    std::optional<std::size_t> fieldAfterReturn(std::size_t index) const;

    // Stores the working copy as the section's user table, changed or not: the screen does this
    // whenever it has disappeared. The working copy then takes in what the store merged in. The
    // failure of a user file that could not be written, with its errno.
    platform::Outcome<void> store();
    // Whether the working copy changed since it was last stored.
    bool hasUnstoredChanges() const { return _unstored; }

    const LocalizationTable &userDictionary() const { return _userDictionary; }

private:
    SLLocalization &_localization;
    platform::NotificationCenter &_center;
    std::string _section;
    std::vector<std::string> _keys;
    LocalizationTable _userDictionary;
    // The keys edited since the last store: the new text, or nothing for a key given back its
    // default.
    std::map<std::string, std::optional<std::string>, std::less<>> _edits;
    bool _unstored = false;
};
