// Reading settings pages with libplist.
#include "platform/ui/SettingsPage.h"

#include "platform/foundation/PropertyListFile.h"
#include "platform/log/SystemLog.h"

#include <algorithm>
#include <map>

namespace platform::ui {

namespace {

// Turns one property-list node into a setting value; a missing node, or a node of any other kind
// (an array, a dictionary, a date, data), gives no value, so the caller drops it or leaves the
// default unset.
std::optional<SettingValue> valueOf(plist_t node) {
    if (node == nullptr) {
        return std::nullopt;
    }
    switch (plist_get_node_type(node)) {
    case PLIST_BOOLEAN: {
        std::uint8_t value = 0;
        plist_get_bool_val(node, &value);
        return SettingValue(value != 0);
    }
    case PLIST_UINT: {
        // libplist keeps integers in 64 bits and hands them out unsigned; negative ones come
        // back by the same bits.
        std::uint64_t value = 0;
        plist_get_uint_val(node, &value);
        // For example, a stored -1 comes back as all 64 bits set, and this cast turns it back into
        // -1.
        return SettingValue(static_cast<std::int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node, &value);
        return SettingValue(value);
    }
    case PLIST_STRING:
        return SettingValue(*propertyListString(node));
    default:
        return std::nullopt;
    }
}

// A missing key, or any node that propertyListString gives nothing for, reads as the empty text,
// which later checks treat as "not given".
std::string text(plist_t dictionary, const char *key) {
    return propertyListString(plist_dict_get_item(dictionary, key)).value_or("");
}

// Collects an array under the key through the reader; a missing key or a non-array gives no items,
// and any element the reader gives nothing for is skipped, so later elements move up one index.
template <class Item> std::vector<Item> arrayOf(plist_t dictionary, const char *key, auto read) {
    std::vector<Item> items;
    plist_t array = plist_dict_get_item(dictionary, key);
    if (array == nullptr || plist_get_node_type(array) != PLIST_ARRAY) {
        return items;
    }
    for (std::uint32_t i = 0; i < plist_array_get_size(array); ++i) {
        if (std::optional<Item> item = read(plist_array_get_item(array, i))) {
            items.push_back(std::move(*item));
        }
    }
    return items;
}

std::optional<SettingsEntry> entryOf(plist_t dictionary) {
    static const std::map<std::string, SettingsEntry::Type> types = {
        {"PSGroupSpecifier", SettingsEntry::Type::group},
        {"PSToggleSwitchSpecifier", SettingsEntry::Type::toggle},
        {"PSMultiValueSpecifier", SettingsEntry::Type::multiValue},
        {"PSTitleValueSpecifier", SettingsEntry::Type::titleValue},
        {"PSTextFieldSpecifier", SettingsEntry::Type::textField},
        {"PSChildPaneSpecifier", SettingsEntry::Type::childPane},
    };
    const std::string type = text(dictionary, "Type");
    const auto found = types.find(type);
    if (found == types.end()) {
        systemLog(LogLevel::warning, "settings entry of unknown type \"%s\" left out",
                  type.c_str());
        return std::nullopt;
    }
    SettingsEntry entry;
    entry.type = found->second;
    entry.title = text(dictionary, "Title");
    entry.key = text(dictionary, "Key");
    entry.defaultValue = valueOf(plist_dict_get_item(dictionary, "DefaultValue"));
    entry.footer = text(dictionary, "FooterText");
    entry.titles = arrayOf<std::string>(dictionary, "Titles", propertyListString);
    // A skipped element shortens Values, so a multi-value entry with one unreadable value no
    // longer matches its Titles and is left out below.
    entry.values = arrayOf<SettingValue>(dictionary, "Values", valueOf);
    entry.file = text(dictionary, "File");
    entry.screen = text(dictionary, "ScreenClass");
    entry.initializer = text(dictionary, "ScreenInitializer");
    // A child pane without a File but with a ScreenClass becomes a screen entry, which the checks
    // below never ask for a File.
    if (entry.type == SettingsEntry::Type::childPane && entry.file.empty() &&
        !entry.screen.empty()) {
        entry.type = SettingsEntry::Type::screen;
        if (entry.initializer.empty()) {
            entry.initializer = "init";
        }
    }
    const bool needsKey = entry.type == SettingsEntry::Type::toggle ||
                          entry.type == SettingsEntry::Type::multiValue ||
                          entry.type == SettingsEntry::Type::titleValue ||
                          entry.type == SettingsEntry::Type::textField;
    // Groups and screens need nothing; a title-value entry needs only its key. A multi-value entry
    // needs at least one title and one value per title: for example 3 Titles and 2 Values leave it
    // out.
    const bool incomplete = (needsKey && entry.key.empty()) ||
                            (entry.type == SettingsEntry::Type::childPane && entry.file.empty()) ||
                            (entry.type == SettingsEntry::Type::multiValue &&
                             (entry.titles.empty() || entry.titles.size() != entry.values.size()));
    if (incomplete) {
        systemLog(LogLevel::warning, "settings entry \"%s\" of type %s is incomplete; left out",
                  entry.title.c_str(), type.c_str());
        return std::nullopt;
    }
    return entry;
}

} // namespace

std::vector<SettingsEntry> readSettingsPage(const std::filesystem::path &file) {
    const PropertyListReading reading = readPropertyListDictionary(file);
    // The problem text follows ": " only when the reading gave one.
    if (reading.outcome != PropertyListReading::Outcome::read) {
        systemLog(LogLevel::error, "settings page %s cannot be read%s%s", file.c_str(),
                  reading.problem.empty() ? "" : ": ", reading.problem.c_str());
        return {};
    }
    // A page without a "PreferenceSpecifiers" array reads as no entries, without a log line.
    return arrayOf<SettingsEntry>(reading.root.get(), "PreferenceSpecifiers", entryOf);
}

std::string settingTitle(const SettingsEntry &entry, const SettingValue &value) {
    // Values match only in the same kind: an integer 1 does not find a value of 1.0.
    const auto found = std::find(entry.values.begin(), entry.values.end(), value);
    if (found != entry.values.end()) {
        const auto index = static_cast<std::size_t>(found - entry.values.begin());
        // A found value past the end of the titles falls through to the plain text.
        if (index < entry.titles.size()) {
            return entry.titles[index];
        }
    }
    // With no title, strings show as they are, booleans as YES or NO, numbers in decimal: for
    // example values {0, 1} with titles {"Off", "On"} show 1 as "On", and 5 as "5".
    return std::visit(
        [](const auto &shown) -> std::string {
            using Shown = std::decay_t<decltype(shown)>;
            if constexpr (std::is_same_v<Shown, std::string>) {
                return shown;
            } else if constexpr (std::is_same_v<Shown, bool>) {
                return shown ? "YES" : "NO";
            } else {
                return std::to_string(shown);
            }
        },
        value);
}

} // namespace platform::ui
