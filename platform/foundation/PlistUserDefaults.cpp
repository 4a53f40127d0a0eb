// The user-defaults store over libplist: a dictionary in memory, saved as XML with an atomic
// file replacement whenever it changed since the last save.
#include "platform/foundation/PlistUserDefaults.h"

#include "platform/bundle/Bundle.h"
#include "platform/foundation/AtomicFile.h"
#include "platform/foundation/PropertyListFile.h"
#include "platform/foundation/XdgDirectories.h"
#include "platform/log/SystemLog.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace platform {

struct PlistUserDefaults::Values {
    PropertyList root{plist_new_dict()};
    // Counts changes; the file holds the values as of savedGeneration.
    uint64_t generation = 0;
    uint64_t savedGeneration = 0;
    // Set when an existing file could neither be read nor moved aside: saving would replace it.
    bool savingRefused = false;
};

namespace {

constexpr const char *defaultApplicationName = "instrument";

std::string keyText(std::string_view key) {
    return std::string(key);
}

std::string shortestText(double value) {
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    return std::string(text, result.ptr);
}

std::string_view skipBlanks(std::string_view text) {
    while (!text.empty() &&
           (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
            text.front() == '\r' || text.front() == '\f' || text.front() == '\v')) {
        text.remove_prefix(1);
    }
    return text;
}

// The leading decimal number of a text (blanks and a "+" allowed before it), or 0.
double leadingNumber(std::string_view text) {
    text = skipBlanks(text);
    if (text.starts_with('+')) {
        text.remove_prefix(1);
    }
    double value = 0;
    if (std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc()) {
        return 0;
    }
    return value;
}

bool textMeansTrue(std::string_view text) {
    text = skipBlanks(text);
    if (text.empty()) {
        return false;
    }
    if (text.front() == 'Y' || text.front() == 'y' || text.front() == 'T' || text.front() == 't') {
        return true;
    }
    if (text.front() == '+' || text.front() == '-') {
        text.remove_prefix(1);
    }
    while (text.starts_with('0')) {
        text.remove_prefix(1);
    }
    return !text.empty() && text.front() >= '1' && text.front() <= '9';
}

plist_t findNode(plist_t root, std::string_view key) {
    return plist_dict_get_item(root, keyText(key).c_str());
}

plist_type kindOf(plist_t node) {
    return node ? plist_get_node_type(node) : PLIST_NONE;
}

int64_t integerOf(plist_t node) {
    uint64_t value = 0;
    plist_get_uint_val(node, &value);
    return static_cast<int64_t>(value);
}

double realOf(plist_t node) {
    double value = 0;
    plist_get_real_val(node, &value);
    return value;
}

bool booleanOf(plist_t node) {
    uint8_t value = 0;
    plist_get_bool_val(node, &value);
    return value != 0;
}

std::string stringOf(plist_t node) {
    char *text = nullptr;
    plist_get_string_val(node, &text);
    std::string result = text ? text : "";
    std::free(text);
    return result;
}

int64_t clampToInteger(double value) {
    if (std::isnan(value)) {
        return 0;
    }
    if (value >= 9223372036854775807.0) {
        return std::numeric_limits<int64_t>::max();
    }
    if (value <= -9223372036854775808.0) {
        return std::numeric_limits<int64_t>::min();
    }
    return static_cast<int64_t>(value);
}

} // namespace

PlistUserDefaults::PlistUserDefaults(std::filesystem::path file)
    : _file(std::move(file)), _values(std::make_unique<Values>()) {
    load();
}

PlistUserDefaults::~PlistUserDefaults() {
    synchronize();
}

std::filesystem::path PlistUserDefaults::fileForApplication(std::string_view applicationName) {
    return configHome() / std::string(applicationName) / "UserDefaults.plist";
}

PlistUserDefaults &PlistUserDefaults::standard() {
    // Never destroyed: devices that outlive static destruction may still use it.
    static PlistUserDefaults *const standard = [] {
        const Bundle *bundle = Bundle::main();
        const std::string name = bundle ? bundle->identifier() : defaultApplicationName;
        return new PlistUserDefaults(fileForApplication(name));
    }();
    return *standard;
}

void PlistUserDefaults::load() {
    removeAbandonedTemporaryFiles(_file);
    PropertyListReading reading = readPropertyListDictionary(_file);
    using Outcome = PropertyListReading::Outcome;
    switch (reading.outcome) {
    case Outcome::read:
        _values->root = std::move(reading.root);
        return;
    case Outcome::missing:
        return;
    case Outcome::unreadable:
    case Outcome::damaged:
        break;
    }
    // Whatever the file holds stays on disk for the user to recover; the program goes on with
    // its defaults.
    std::string error;
    if (const auto keptAs = moveAside(_file, error)) {
        systemLog(LogLevel::error,
                  "user defaults %s cannot be used (%s); kept as %s, starting "
                  "with defaults",
                  _file.c_str(), reading.problem.c_str(), keptAs->c_str());
    } else {
        _values->savingRefused = true;
        systemLog(LogLevel::error,
                  "user defaults %s cannot be used (%s) nor kept aside (%s); "
                  "starting with defaults and leaving the file as it is",
                  _file.c_str(), reading.problem.c_str(), error.c_str());
    }
}

bool PlistUserDefaults::hasObject(std::string_view key) const {
    std::lock_guard lock(_mutex);
    return findNode(_values->root.get(), key) != nullptr;
}

std::optional<std::string> PlistUserDefaults::stringForKey(std::string_view key) const {
    std::lock_guard lock(_mutex);
    plist_t node = findNode(_values->root.get(), key);
    switch (kindOf(node)) {
    case PLIST_STRING:
        return stringOf(node);
    case PLIST_UINT:
        return std::to_string(integerOf(node));
    case PLIST_REAL:
        return shortestText(realOf(node));
    case PLIST_BOOLEAN:
        return booleanOf(node) ? "1" : "0";
    default:
        return std::nullopt;
    }
}

bool PlistUserDefaults::boolForKey(std::string_view key) const {
    std::lock_guard lock(_mutex);
    plist_t node = findNode(_values->root.get(), key);
    switch (kindOf(node)) {
    case PLIST_BOOLEAN:
        return booleanOf(node);
    case PLIST_UINT:
        return integerOf(node) != 0;
    case PLIST_REAL:
        return realOf(node) != 0;
    case PLIST_STRING:
        return textMeansTrue(stringOf(node));
    default:
        return false;
    }
}

int64_t PlistUserDefaults::integerForKey(std::string_view key) const {
    std::lock_guard lock(_mutex);
    plist_t node = findNode(_values->root.get(), key);
    switch (kindOf(node)) {
    case PLIST_UINT:
        return integerOf(node);
    case PLIST_REAL:
        return clampToInteger(realOf(node));
    case PLIST_BOOLEAN:
        return booleanOf(node) ? 1 : 0;
    case PLIST_STRING:
        return clampToInteger(leadingNumber(stringOf(node)));
    default:
        return 0;
    }
}

double PlistUserDefaults::doubleForKey(std::string_view key) const {
    std::lock_guard lock(_mutex);
    plist_t node = findNode(_values->root.get(), key);
    switch (kindOf(node)) {
    case PLIST_REAL:
        return realOf(node);
    case PLIST_UINT:
        return static_cast<double>(integerOf(node));
    case PLIST_BOOLEAN:
        return booleanOf(node) ? 1 : 0;
    case PLIST_STRING:
        return leadingNumber(stringOf(node));
    default:
        return 0;
    }
}

template <class Change> void PlistUserDefaults::change(Change &&change) {
    std::lock_guard lock(_mutex);
    change(_values->root.get());
    ++_values->generation;
}

void PlistUserDefaults::setBool(std::string_view key, bool value) {
    change([&](plist_t root) {
        plist_dict_set_item(root, keyText(key).c_str(), plist_new_bool(value));
    });
}

void PlistUserDefaults::setInteger(std::string_view key, int64_t value) {
    change([&](plist_t root) {
        plist_dict_set_item(root, keyText(key).c_str(),
                            plist_new_uint(static_cast<uint64_t>(value)));
    });
}

void PlistUserDefaults::setFloat(std::string_view key, float value) {
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, value);
    double widened = value;
    std::from_chars(text, result.ptr, widened);
    setDouble(key, widened);
}

void PlistUserDefaults::setDouble(std::string_view key, double value) {
    change([&](plist_t root) {
        plist_dict_set_item(root, keyText(key).c_str(), plist_new_real(value));
    });
}

void PlistUserDefaults::setString(std::string_view key, std::string_view value) {
    change([&](plist_t root) {
        plist_dict_set_item(root, keyText(key).c_str(),
                            plist_new_string(std::string(value).c_str()));
    });
}

void PlistUserDefaults::removeObject(std::string_view key) {
    change([&](plist_t root) { plist_dict_remove_item(root, keyText(key).c_str()); });
}

bool PlistUserDefaults::synchronize() {
    std::lock_guard saving(_saveMutex);
    std::string xml;
    uint64_t generation = 0;
    {
        std::lock_guard lock(_mutex);
        if (_values->generation == _values->savedGeneration) {
            return true;
        }
        if (_values->savingRefused) {
            systemLog(LogLevel::error,
                      "user defaults %s not saved: the unusable file is still "
                      "in the way",
                      _file.c_str());
            return false;
        }
        xml = propertyListXml(_values->root.get());
        generation = _values->generation;
    }
    std::string error;
    if (!replaceFileAtomically(_file, xml, error)) {
        systemLog(LogLevel::error, "user defaults not saved: %s", error.c_str());
        return false;
    }
    std::lock_guard lock(_mutex);
    _values->savedGeneration = generation;
    return true;
}

} // namespace platform
