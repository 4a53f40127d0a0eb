// Addresses in their normalised form and the rules over them: which links stay in the view,
// which go to the desktop, and which resources a page may load.
#include "platform/web/WebLoadPolicy.h"

#include <gtest/gtest.h>

using platform::web::LinkTarget;
using platform::web::mayLoadResource;
using platform::web::NormalisedAddress;
using platform::web::targetOfLink;

namespace {

TEST(NormalisedAddressTest, SpellingsOfOneAddressMeetInOneForm) {
    const struct {
        const char *url;
        std::optional<NormalisedAddress> expected;
    } cases[] = {
        // What litehtml makes of a relative link on a file page: one slash.
        {"file:/m/manual/modes.html", NormalisedAddress{"file", "", "/m/manual/modes.html"}},
        {"file:///m/manual/modes.html", NormalisedAddress{"file", "", "/m/manual/modes.html"}},
        {"FILE://localhost/m/./manual/x/../modes.html",
         NormalisedAddress{"file", "", "/m/manual/modes.html"}},
        {"file:///m/a%20b.html", NormalisedAddress{"file", "", "/m/a b.html"}},
        // Dot segments that were encoded count once decoded.
        {"file:///m/manual/%2e%2e/secret", NormalisedAddress{"file", "", "/m/secret"}},
        {"http://Example.ORG:80/a/?q=1#top", NormalisedAddress{"http", "example.org", "/a/"}},
        // A fragment as a page's ids give it, which libcurl would not read.
        {"file:/m/a.html#say \"it's\"", NormalisedAddress{"file", "", "/m/a.html"}},
        {"https://example.org:443/", NormalisedAddress{"https", "example.org", "/"}},
        {"http://127.0.0.1:8080/manual/", NormalisedAddress{"http", "127.0.0.1:8080", "/manual/"}},
        {"mailto:someone@example.org", std::nullopt},
        {"javascript:alert(1)", std::nullopt},
        {"ftp://example.org/a", std::nullopt},
        {"file:///m/a%00b", std::nullopt},
        {"modes.html", std::nullopt},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(NormalisedAddress::of(c.url), c.expected) << c.url;
    }
}

// A link to a place on the page (a fragment) scrolls the page only when it names the page shown,
// however litehtml spells it.
TEST(NormalisedAddressTest, OneDocumentIsOneAddressAndQueryWhateverTheFragment) {
    const struct {
        const char *link;
        const char *page;
        bool same;
    } cases[] = {
        {"file:/m/a%20b/index.html#end", "file:///m/a%20b/index.html", true},
        {"file:///m/a%20b/index.html#end", "file:///m/a%20b/index.html#top", true},
        {"file:/m/a%23b/index.html#end", "file:///m/a%23b/index.html", true},
        {"file:/m/index.html#two words", "file:///m/index.html", true},
        {"file:/m/a%23b/index.html#end", "file:///m/a/index.html", false},
        {"file:/m/a%20b/modes.html#end", "file:///m/a%20b/index.html", false},
        {"http://Example.org:80/a?x=1#end", "http://example.org/a?x=1", true},
        {"http://example.org/a?x=2#end", "http://example.org/a?x=1", false},
        {"http://example.org/a#end", "http://example.org/a?x=1", false},
        {"#end", "file:///m/index.html", false},
        {"mailto:someone@example.org#end", "mailto:someone@example.org", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(platform::web::isSameDocument(c.link, c.page), c.same)
            << c.link << " on " << c.page;
    }
}

TEST(WebLoadPolicyTest, LinksUnderTheManualsFolderStayOthersGoToTheDesktopOrNowhere) {
    const auto fileManual = NormalisedAddress::of("file:///b/manual/index.html")->folder();
    const auto servedManual =
        NormalisedAddress::of("http://127.0.0.1:8080/manual/index.html")->folder();
    const struct {
        const char *url;
        const NormalisedAddress *scope;
        LinkTarget expected;
    } cases[] = {
        {"file:/b/manual/modes.html", &fileManual, LinkTarget::view},
        {"file:///b/manual/sub/page.html#part", &fileManual, LinkTarget::view},
        {"file:///b/manual/../Info.plist", &fileManual, LinkTarget::nowhere},
        {"file:///b/manual-other/page.html", &fileManual, LinkTarget::nowhere},
        {"file:///etc/passwd", &fileManual, LinkTarget::nowhere},
        {"http://elsewhere.example/page.html", &fileManual, LinkTarget::desktop},
        {"HTTPS://elsewhere.example/", &fileManual, LinkTarget::desktop},
        {"mailto:someone@example.org", &fileManual, LinkTarget::desktop},
        {"javascript:alert(1)", &fileManual, LinkTarget::nowhere},
        {"http://127.0.0.1:8080/manual/modes.html", &servedManual, LinkTarget::view},
        {"http://127.0.0.1:80/manual/modes.html", &servedManual, LinkTarget::desktop},
        {"http://127.0.0.1:8080/manual/%6dodes.html", &servedManual, LinkTarget::view},
        {"http://127.0.0.1:8080/other.html", &servedManual, LinkTarget::desktop},
        {"file:///b/manual/modes.html", &servedManual, LinkTarget::nowhere},
        {"http://127.0.0.1:8080/manual/modes.html", nullptr, LinkTarget::desktop},
    };
    for (const auto &c : cases) {
        const std::optional<NormalisedAddress> scope =
            c.scope ? std::optional(*c.scope) : std::nullopt;
        EXPECT_EQ(targetOfLink(c.url, scope), c.expected) << c.url;
    }
}

TEST(WebLoadPolicyTest, APageLoadsOnlyResourcesOfItsOwnKind) {
    const auto filePage = *NormalisedAddress::of("file:///b/manual/index.html");
    const auto fileScope = filePage.folder();
    const auto webPage = *NormalisedAddress::of("https://example.org/docs/index.html");
    const auto webScope = webPage.folder();
    const struct {
        const NormalisedAddress *page;
        const NormalisedAddress *scope;
        const char *resource;
        bool allowed;
    } cases[] = {
        {&filePage, &fileScope, "file:/b/manual/style.css", true},
        {&filePage, &fileScope, "file:///b/manual/pictures/needle.png", true},
        {&filePage, &fileScope, "file:///b/Info.plist", false},
        {&filePage, &fileScope, "file:///b/manual/%2e%2e/Info.plist", false},
        {&filePage, &fileScope, "http://example.org/tracker.png", false},
        {&webPage, &webScope, "http://cdn.example.org/style.css", true},
        {&webPage, &webScope, "https://example.org/docs/picture.png", true},
        {&webPage, &webScope, "file:///etc/passwd", false},
        {&webPage, &webScope, "file:///b/manual/style.css", false},
        {&webPage, &webScope, "data:text/css,body{}", false},
        {&webPage, &webScope, "ftp://example.org/a.png", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(mayLoadResource(*c.page, c.resource, *c.scope), c.allowed) << c.resource;
    }
}

} // namespace
