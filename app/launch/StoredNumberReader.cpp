// The stored text is looked at before the preferences device reads it, because the device
// reads the leading number of any text ("abc" as 0) and would hide the damage.
#include "app/launch/StoredNumberReader.h"

#include "platform/foundation/UserDefaults.h"
#include "platform/log/SystemLog.h"
#include "vorlund/MUniqueIdText.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/framework/PreferencesDevice.h"

#include <algorithm>
#include <cctype>

// A single leading sign is dropped before the digit test, so "-12" and "+7" pass while "", "-",
// "1.5" and "12 " fail; each byte goes to isdigit as unsigned char, since a negative char is
// outside its domain.
bool isWholeNumber(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        text.remove_prefix(1);
    }
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char character) {
        return std::isdigit(static_cast<unsigned char>(character)) != 0;
    });
}

vorlund::MValue StoredNumberReader::read(vorlund::preferences::PreferencesDevice &preferences,
                                         vorlund::MUniqueId id,
                                         const vorlund::MValue &defaultValue) {
    // The id is turned into the same text key the preferences device stores it under, so the
    // defaults lookup sees the raw stored value before the device interprets it.
    const std::string key = vorlund::MUniqueIdText::write(id);
    // Only a value that is present is checked; an absent key goes straight to the device, which
    // answers with the default.
    if (_defaults.hasObject(key)) {
        const std::optional<std::string> text = _defaults.stringForKey(key);
        // A present value that gives no text is reported as of another kind, and text such as
        // "abc" as no whole number; either way the default is returned without asking the device.
        if (!text || !isWholeNumber(*text)) {
            reportOnce(id, text ? "is no whole number" : "is of another kind");
            return defaultValue;
        }
    }
    // Text that passed the check can still be refused by the device; its exception is logged and
    // turned into the default as well.
    try {
        return preferences.getPreference(id, defaultValue);
    } catch (const vorlund::MetaStoreException &error) {
        reportOnce(id, error.describe().c_str());
        return defaultValue;
    }
}

// The set's insert reports a new element only the first time an id is seen, so each id is logged
// at most once; the mutex guards the set when reads run on several threads.
void StoredNumberReader::reportOnce(vorlund::MUniqueId id, const char *why) {
    std::lock_guard lock(_mutex);
    if (_reported.insert(id).second) {
        platform::systemLog(platform::LogLevel::warning,
                            "stored preference %s %s; using its default until it is written again",
                            vorlund::MUniqueIdText::write(id).c_str(), why);
    }
}
