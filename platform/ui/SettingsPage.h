// One page of a settings bundle ("Root.plist" or a child pane's file): its entries in order,
// as the in-app settings screen shows them. The format is the settings bundle's: a dictionary
// whose "PreferenceSpecifiers" array holds one dictionary per entry, with its "Type" and the
// keys that type uses:
//
//   PSGroupSpecifier          Title, FooterText: starts a section
//   PSToggleSwitchSpecifier   Title, Key, DefaultValue (boolean)
//   PSMultiValueSpecifier     Title, Key, DefaultValue, Titles, Values
//   PSTitleValueSpecifier     Title, Key, DefaultValue, Titles and Values (optional)
//   PSTextFieldSpecifier      Title, Key, DefaultValue (text)
//   PSChildPaneSpecifier      Title, File: another page; or, instead of File, ScreenClass (the
//                             name the screen registry knows a screen by) and optionally
//                             ScreenInitializer (else "init")
//
// Entries of other types, and entries without the keys their type needs, are left out (one
// log line each); a page that cannot be read has no entries (logged).
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace platform::ui {

using SettingValue = std::variant<bool, std::int64_t, double, std::string>;

struct SettingsEntry {
    enum class Type { group, toggle, multiValue, titleValue, textField, childPane, screen };

    Type type = Type::group;
    std::string title;
    std::string key;
    std::optional<SettingValue> defaultValue;
    std::string footer;               // groups
    std::vector<std::string> titles;  // multi-value and title-value entries
    std::vector<SettingValue> values; // the same
    std::string file;                 // child panes
    std::string screen;               // screens
    std::string initializer;          // screens
};

// The entries of the page file (a property list) in their order.
std::vector<SettingsEntry> readSettingsPage(const std::filesystem::path &file);

// The text a value shows as: the title of the same value where titles are given.
std::string settingTitle(const SettingsEntry &entry, const SettingValue &value);

} // namespace platform::ui
