// The product bundles the build made offer their main table and the settings' table for
// translation, and hold the texts of the translation screens in English and German.
#include "app/localization/LocalizationMail.h"
#include "app/localization/SLLocalization.h"

#include "platform/bundle/Bundle.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::ElementsAre;

namespace {

// Runs over the real product bundles in VORLUND_BUNDLES_DIR, once per product and per language.
TEST(ProductLocalizationTest, ProductsOfferTheirTablesWithTheScreensTexts) {
    const char *sendFooter = "If you send us your localization we can incorporate the change with "
                             "a next update to all users. ";
    // These keys must exist in each product's Localizable table. The footer ends with a space, and
    // the key must match it exactly.
    const char *screenTexts[] = {
        "Localization Sections",
        "You can define your own app localization and labels inside this app!",
        sendFooter,
        "Send Your Localization",
        "Delete Your Localization",
        "Delete User Localization",
        "Cancel",
    };
    // One documents folder and one centre serve every run. The folder stays empty, so only the
    // default tables are seen.
    testsupport::TemporaryFolder documents;
    platform::NotificationCenterImpl center;
    for (const char *product : {"magnetometer", "acceleration"}) {
        for (const char *language : {"en", "de"}) {
            SCOPED_TRACE(std::string(product) + " " + language);
            // Scoped to one iteration, so each SLLocalization is built while that iteration's
            // language is set. The other locale variables are cleared, so LANGUAGE alone decides.
            testsupport::ScopedEnvironment environment{{"LANGUAGE", language},
                                                       {"LC_ALL", nullptr},
                                                       {"LC_MESSAGES", nullptr},
                                                       {"LANG", nullptr}};
            const platform::Bundle bundle(std::filesystem::path(VORLUND_BUNDLES_DIR) / product);
            const SLLocalization localization(&bundle, documents.path(), center);
            EXPECT_THAT(localization.localizationSections(),
                        ElementsAre("./Localizable", "Settings.bundle/Root"));
            // Every product must name a mail recipient in its Info.plist.
            EXPECT_TRUE(bundle.infoString(LocalizationMail::recipientSetting));
            const LocalizationTable *texts =
                localization.localizationDefaultForSection("./Localizable");
            ASSERT_NE(texts, nullptr);
            for (const char *key : screenTexts) {
                const auto found = texts->find(key);
                ASSERT_NE(found, texts->end()) << key;
                // English texts are their keys; German ones are translations.
                EXPECT_EQ(found->second == key, std::string(language) == "en") << key;
            }
        }
    }
}

} // namespace
