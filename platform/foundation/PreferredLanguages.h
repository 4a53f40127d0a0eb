// The user's preferred languages, most wanted first, as language tags ("de-DE", "fr"), from the
// locale environment: LANGUAGE (a colon-separated list), then the first set of LC_ALL,
// LC_MESSAGES and LANG. "de_DE.UTF-8@euro" reads as "de-DE"; "C" and "POSIX" name no language.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Read from the environment on every call.
std::vector<std::string> preferredLanguages();

// One locale name as a language tag; empty for "C", "POSIX" and anything without a language.
std::string languageTagOfLocale(std::string_view locale);

// The language code of a tag: "de-DE" gives "de".
std::string_view languageCodeOfTag(std::string_view tag);

} // namespace platform
