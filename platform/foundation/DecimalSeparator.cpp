// Locales are opened with newlocale, so the process's own locale is never changed.
#include "platform/foundation/DecimalSeparator.h"

#include <cctype>
#include <clocale>
#include <langinfo.h>
#include <locale.h>
#include <vector>

namespace platform {
namespace {

// The locale names to try for a tag, most specific first.
std::vector<std::string> localeNames(std::string_view tag) {
    std::string language;
    std::string region;
    const std::size_t dash = tag.find_first_of("-_");
    language = std::string(tag.substr(0, dash));
    if (dash != std::string_view::npos) {
        region = std::string(tag.substr(dash + 1, 2));
    }
    if (region.empty()) {
        // A bare language names its own country's locale ("de": de_DE), the usual default.
        for (const char letter : language) {
            region.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(letter))));
        }
    }
    for (char &letter : region) {
        letter = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
    }
    const std::string name = language + "_" + region;
    return {name + ".UTF-8", name + ".utf8", name};
}

} // namespace

std::string decimalSeparatorOfLanguage(std::string_view languageTag) {
    if (languageTag.size() < 2) {
        return ".";
    }
    for (const std::string &name : localeNames(languageTag)) {
        const locale_t locale = newlocale(LC_NUMERIC_MASK, name.c_str(), static_cast<locale_t>(0));
        if (locale == static_cast<locale_t>(0)) {
            continue;
        }
        std::string separator = nl_langinfo_l(RADIXCHAR, locale);
        freelocale(locale);
        return separator.empty() ? "." : separator;
    }
    return ".";
}

} // namespace platform
