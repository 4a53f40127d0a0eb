/*
 * Checks that preferredLanguages turns the locale environment into an ordered list of hyphenated
 * language tags, and that languageCodeOfTag keeps a tag's first part. Each case builds its own
 * ScopedEnvironment inside the loop body, one per case, before asking for the list.
 */
#include "platform/foundation/PreferredLanguages.h"

#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

using platform::preferredLanguages;
using testsupport::ScopedEnvironment;

namespace {

TEST(PreferredLanguagesTest, TheLocaleEnvironmentGivesTheLanguagesInOrder) {
    struct Case {
        // Each field is paired, in this order, with LANGUAGE, LC_ALL, LC_MESSAGES and LANG when
        // the environment is built.
        const char *language, *all, *messages, *lang;
        std::vector<std::string> expected;
    };
    // LANGUAGE's colon-separated entries come first, then the one tag from the locale variables.
    // The codeset and @modifier are dropped and the underscore becomes a hyphen
    // ("sr_RS.UTF-8@latin" gives "sr-RS"). Empty and repeated entries collapse ("::pt_BR::" with
    // LANG pt_BR gives one "pt-BR"). An empty LC_ALL is passed over, and C, C.UTF-8, POSIX and a
    // path give no tag.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "de_DE.UTF-8", {"de-DE"}},
        {nullptr, nullptr, nullptr, "sr_RS.UTF-8@latin", {"sr-RS"}},
        {"fr:de_AT", nullptr, nullptr, "en_US.UTF-8", {"fr", "de-AT", "en-US"}},
        // LC_ALL wins over LC_MESSAGES, which wins over LANG: only the first set one counts.
        {nullptr, "it_IT", "es_ES", "en_GB", {"it-IT"}},
        {nullptr, "", "es_ES", "en_GB", {"es-ES"}},
        {"::pt_BR::", nullptr, nullptr, "pt_BR.UTF-8", {"pt-BR"}},
        {nullptr, nullptr, nullptr, "C", {}},
        {nullptr, nullptr, nullptr, "C.UTF-8", {}},
        {"", nullptr, nullptr, "POSIX", {}},
        {nullptr, nullptr, nullptr, nullptr, {}},
        {nullptr, nullptr, nullptr, "/etc/passwd", {}},
    };
    for (const Case &c : cases) {
        ScopedEnvironment environment{{"LANGUAGE", c.language},
                                      {"LC_ALL", c.all},
                                      {"LC_MESSAGES", c.messages},
                                      {"LANG", c.lang}};
        // The streamed LANGUAGE and LANG values name the failing case, with "-" for an unset one.
        EXPECT_EQ(preferredLanguages(), c.expected)
            << (c.language ? c.language : "-") << " " << (c.lang ? c.lang : "-");
    }
}

TEST(PreferredLanguagesTest, TheLanguageCodeIsTheTagsFirstPart) {
    // The part before the hyphen is kept: "de-DE" gives "de", and a tag with no hyphen is its own
    // code.
    EXPECT_EQ(platform::languageCodeOfTag("de-DE"), "de");
    EXPECT_EQ(platform::languageCodeOfTag("fr"), "fr");
}

} // namespace
