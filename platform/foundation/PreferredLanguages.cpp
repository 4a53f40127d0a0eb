// The order follows gettext's: LANGUAGE lists the wishes, the locale variables name the one
// language the locale is in.
#include "platform/foundation/PreferredLanguages.h"

#include <algorithm>
#include <cstdlib>

namespace platform {
namespace {

// Adds the tag of one locale unless it is empty or already listed, so each language keeps the
// earliest, most wanted place: "de_DE:de_DE.UTF-8" gives "de-DE" once.
void addLanguage(std::vector<std::string> &languages, std::string_view locale) {
    std::string tag = languageTagOfLocale(locale);
    if (!tag.empty() && std::find(languages.begin(), languages.end(), tag) == languages.end()) {
        languages.push_back(std::move(tag));
    }
}

} // namespace

std::string languageTagOfLocale(std::string_view locale) {
    // Cuts the codeset and modifier: "de_DE.UTF-8@euro" becomes "de_DE". With neither sign,
    // find_first_of gives npos and the whole name stays.
    locale = locale.substr(0, locale.find_first_of(".@"));
    if (locale == "C" || locale == "POSIX") {
        return {};
    }
    std::string tag(locale);
    std::replace(tag.begin(), tag.end(), '_', '-');
    // A tag starts with letters; a stray path or number is no language.
    if (tag.empty() ||
        !std::all_of(tag.begin(), tag.end(),
                     [](char c) {
                         return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '-';
                     }) ||
        tag.front() == '-') {
        return {};
    }
    return tag;
}

std::string_view languageCodeOfTag(std::string_view tag) {
    // Without a hyphen, find gives npos and the whole tag is kept: "fr" gives "fr".
    return tag.substr(0, tag.find('-'));
}

std::vector<std::string> preferredLanguages() {
    std::vector<std::string> languages;
    if (const char *list = std::getenv("LANGUAGE")) {
        std::string_view rest = list;
        // An empty entry, as in "de::fr", gives an empty tag that addLanguage drops. After the
        // last entry, rest becomes empty and the loop ends.
        while (!rest.empty()) {
            const auto colon = rest.find(':');
            addLanguage(languages, rest.substr(0, colon));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    // Only the first of these that is set and non-empty counts. LC_ALL="C" still stops the search
    // and adds nothing, so LANG is then not read.
    for (const char *variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const char *locale = std::getenv(variable); locale && *locale) {
            addLanguage(languages, locale);
            break;
        }
    }
    return languages;
}

} // namespace platform
