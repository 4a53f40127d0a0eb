// Reads the shell's whole-number preferences so that a damaged stored value cannot stop the
// program from starting: a value that is no whole number (a word where a count belongs, a value
// of another kind, one the preferences device refuses to read) is read as absent, so the
// caller's default applies, and the next write of the preference replaces it. Each damaged
// preference is logged once per process.
#pragma once

#include "vorlund/MUniqueId.h"
#include "vorlund/MValue.h"

#include <mutex>
#include <set>

namespace platform {
class UserDefaults;
}
namespace vorlund::preferences {
class PreferencesDevice;
}

class StoredNumberReader {
public:
    // The user defaults are those the preferences device keeps its values in.
    explicit StoredNumberReader(const platform::UserDefaults &defaults) : _defaults(defaults) {}

    // The stored value as the default's type (Integer or Long), or the default.
    vorlund::MValue read(vorlund::preferences::PreferencesDevice &preferences,
                         vorlund::MUniqueId id, const vorlund::MValue &defaultValue);

private:
    void reportOnce(vorlund::MUniqueId id, const char *why);

    const platform::UserDefaults &_defaults;
    std::mutex _mutex;
    std::set<vorlund::MUniqueId> _reported;
};

// Whether the text is a whole decimal number: an optional sign and at least one digit, nothing
// else.
bool isWholeNumber(std::string_view text);
