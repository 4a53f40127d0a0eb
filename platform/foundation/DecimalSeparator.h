// The decimal separator of a language's locale, as the locales installed on this machine give
// it: "de-DE" is looked up as de_DE.UTF-8, a bare "de" as de_DE.UTF-8 too. A language whose
// locale is not installed (or no language at all) gives ".".
#pragma once

#include <string>
#include <string_view>

namespace platform {

std::string decimalSeparatorOfLanguage(std::string_view languageTag);

} // namespace platform
