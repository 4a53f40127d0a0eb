#include "platform/foundation/DecimalSeparator.h"

#include <gtest/gtest.h>

#include <langinfo.h>
#include <locale.h>

namespace {

// The separator where the language's locale is installed, else the point.
std::string installedOrPoint(const char *locale) {
    const locale_t opened = newlocale(LC_NUMERIC_MASK, locale, static_cast<locale_t>(0));
    if (opened == static_cast<locale_t>(0)) {
        return ".";
    }
    std::string separator = nl_langinfo_l(RADIXCHAR, opened);
    freelocale(opened);
    return separator;
}

TEST(DecimalSeparatorTest, ALanguageGivesItsLocalesSeparatorOrThePoint) {
    const struct {
        const char *tag;
        std::string expected;
    } cases[] = {
        {"", "."},
        {"C", "."},
        {"xx-YY", "."}, // no such locale anywhere
        {"en-US", installedOrPoint("en_US.UTF-8")},
        {"de", installedOrPoint("de_DE.UTF-8")}, // a bare language: its own country's
        {"de-AT", installedOrPoint("de_AT.UTF-8")},
    };
    for (const auto &language : cases) {
        EXPECT_EQ(platform::decimalSeparatorOfLanguage(language.tag), language.expected)
            << language.tag;
    }
}

} // namespace
