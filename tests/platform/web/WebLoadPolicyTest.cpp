// Addresses in their normalised form and the rules over them: which links stay in the view,
// which go to the desktop, and which resources a page may load.
#include "platform/web/WebLoadPolicy.h"

#include <gtest/gtest.h>

using platform::web::LinkTarget;
using platform::web::NormalisedAddress;
using platform::web::resourceRefusal;
using platform::web::targetOfLink;
using platform::web::whyLinkIsNotFollowed;

namespace {

TEST(NormalisedAddressTest, SpellingsOfOneAddressMeetInOneForm) {
    const struct {
        const char *url;
        // std::nullopt where the address has no normalised form at all, so the comparison also
        // checks that of() refuses it.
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
    // The address is streamed into the failure message so that a failing case names itself among
    // the others.
    for (const auto &c : cases) {
        EXPECT_EQ(NormalisedAddress::of(c.url), c.expected) << c.url;
    }
}

// A link to a place on the page (a fragment) scrolls the page only when it names the page shown,
// however litehtml spells it.
TEST(NormalisedAddressTest, OneDocumentIsOneAddressAndQueryWhateverTheFragment) {
    // Here, unlike in the normalised form, the query counts: "?x=2" against "?x=1", or no query
    // against one, is another document. An escaped "%23" stays part of the path and is never read
    // as a fragment, so "a%23b" differs from "a". A bare "#end" and a mailto address have no
    // normalised form and are never the same document.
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

// The scopes of a manual read from files and of one served.
const NormalisedAddress fileManual = NormalisedAddress::of("file:///b/manual/index.html")->folder();
// The host keeps its port 8080, so a link to port 80 of the same machine lies outside this scope.
const NormalisedAddress servedManual =
    NormalisedAddress::of("http://127.0.0.1:8080/manual/index.html")->folder();

// Links whose normalised address lies under the scope's folder open in the view. "manual-other"
// shows the folder is matched as a whole segment, not a string prefix. File links outside a file
// scope, any file link under a served scope, and javascript go nowhere. Http, https and mailto go
// to the desktop. With no scope, even a served manual page goes to the desktop.
TEST(WebLoadPolicyTest, LinksUnderTheManualsFolderStayOthersGoToTheDesktopOrNowhere) {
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
        // A null scope pointer in the table stands for having no scope at all.
        const std::optional<NormalisedAddress> scope =
            c.scope ? std::optional(*c.scope) : std::nullopt;
        EXPECT_EQ(targetOfLink(c.url, scope), c.expected) << c.url;
    }
}

// Each link that is not followed says why, naming what it leads to.
TEST(WebLoadPolicyTest, ALinkThatIsNotFollowedSaysWhy) {
    // Each message is checked word for word. For a file outside the folder it names the normalised
    // path, with the dot segment resolved and the fragment dropped. For a local file under a
    // served scope it quotes the link as written.
    const struct {
        const char *url;
        const NormalisedAddress *scope;
        const char *why;
    } cases[] = {
        {"file:/b/manual/../glossary.html#terms", &fileManual,
         "/b/glossary.html lies outside the folder of these pages (/b/manual/): only the files "
         "in that folder open here."},
        {"file:///etc/passwd", &servedManual,
         "A page from the network opens no local file (file:///etc/passwd)."},
        {"javascript:alert(1)", &fileManual,
         "javascript:alert(1) is not followed: only the pages of this folder open here, and only "
         "http, https and mailto addresses go to the desktop."},
    };
    for (const auto &c : cases) {
        // ASSERT stops the case before the reason is read, so a reason is checked only for a link
        // targetOfLink itself refuses. Every case here has a scope, so dereferencing it is needed.
        ASSERT_EQ(targetOfLink(c.url, *c.scope), LinkTarget::nowhere) << c.url;
        EXPECT_EQ(whyLinkIsNotFollowed(c.url, *c.scope), c.why);
    }
}

// A file page loads only files under its folder, with encoded "%2e%2e" decoded before the check. A
// network page loads http and https from any host, including cdn.example.org outside its folder,
// but never a file. Data and ftp addresses are refused by scheme for either kind of page.
TEST(WebLoadPolicyTest, APageLoadsOnlyResourcesOfItsOwnKind) {
    const auto filePage = *NormalisedAddress::of("file:///b/manual/index.html");
    const auto fileScope = filePage.folder();
    const auto webPage = *NormalisedAddress::of("https://example.org/docs/index.html");
    const auto webScope = webPage.folder();
    // Refusals are compared whole against the optional string, so these texts must match
    // resourceRefusal's words exactly, not just contain them.
    const std::string outside = "it lies outside the folder of these pages (/b/manual/)";
    const std::string onlyNetwork = "a page from the network loads only http and https addresses";
    const struct {
        const NormalisedAddress *page;
        const NormalisedAddress *scope;
        const char *resource;
        // Why it is refused; none when it is loaded.
        std::optional<std::string> refusal;
    } cases[] = {
        {&filePage, &fileScope, "file:/b/manual/style.css", std::nullopt},
        {&filePage, &fileScope, "file:///b/manual/pictures/needle.png", std::nullopt},
        {&filePage, &fileScope, "file:///b/Info.plist", outside},
        {&filePage, &fileScope, "file:///b/manual/%2e%2e/Info.plist", outside},
        {&filePage, &fileScope, "http://example.org/tracker.png",
         "a local page loads only the files in its folder (/b/manual/)"},
        {&webPage, &webScope, "http://cdn.example.org/style.css", std::nullopt},
        {&webPage, &webScope, "https://example.org/docs/picture.png", std::nullopt},
        {&webPage, &webScope, "file:///etc/passwd", onlyNetwork},
        {&webPage, &webScope, "file:///b/manual/style.css", onlyNetwork},
        {&webPage, &webScope, "data:text/css,body{}", "it is no address of http, https or a file"},
        {&webPage, &webScope, "ftp://example.org/a.png",
         "it is no address of http, https or a file"},
    };
    for (const auto &c : cases) {
        // std::nullopt on both sides means the resource loads; otherwise the two refusal texts
        // must be equal.
        EXPECT_EQ(resourceRefusal(*c.page, c.resource, *c.scope), c.refusal) << c.resource;
    }
}

} // namespace
