/*
 * Checks how ApplicationWebViewController turns its text into a url. Text with a scheme is kept as
 * given; other text names a file of the bundle and yields that file's address only if it is found.
 * A controller built with no arguments has no url and supports only portrait.
 */
#include "app/documentation/ApplicationWebViewController.h"

#include "platform/bundle/Bundle.h"
#include "platform/ui/InterfaceOrientation.h"
#include "platform/web/FileAddress.h"
#include "tests/support/ProductBundles.h"

#include <gtest/gtest.h>

namespace {

using testsupport::magnetometerBundle;

// A path through "..", such as "manual/../Info.plist", gives no url, even though it leads to the
// same Info.plist that the plain name finds.
TEST(ApplicationWebViewControllerTest, TheAddressIsAnAddressWithASchemeElseABundleFile) {
    const platform::Bundle bundle(magnetometerBundle);
    struct Case {
        const char *text;
        std::optional<std::string> url;
    } cases[] = {
        {"http://127.0.0.1:8000/manual/index.html", "http://127.0.0.1:8000/manual/index.html"},
        {"file:///tmp/page.html", "file:///tmp/page.html"},
        {"Info.plist", platform::web::fileAddress(magnetometerBundle / "Info.plist")},
        {"absent.html", std::nullopt},
        {"manual/../Info.plist", std::nullopt}, // names outside the bundle's own files
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ApplicationWebViewController(c.text, nullptr, &bundle).url(), c.url);
    }
    EXPECT_EQ(ApplicationWebViewController().url(), std::nullopt);
    EXPECT_EQ(ApplicationWebViewController().supportedInterfaceOrientations(),
              platform::ui::orientationMaskPortrait);
}

} // namespace
