#include "platform/web/WebView.h"

#include "platform/foundation/RunLoop.h"
#include "platform/ui/Window.h"
#include "platform/web/FileAddress.h"
#include "tests/support/FileContents.h"
#include "tests/support/HostilePages.h"
#include "tests/support/LocalTestServer.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/LoopbackPorts.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/PageTrialProcesses.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/RepeatedText.h"
#include "tests/support/SanitizedBuild.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TemporaryFolder.h"
#include "tests/support/UnprivilegedChild.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <vector>

using namespace platform::web;
using platform::RgbaImage;
using platform::RunLoop;
using platform::ui::Point;
using platform::ui::Touch;
using testsupport::closeTo;
using testsupport::pixelOf;

using testsupport::repeated;

namespace {

// A link at a place of its own, so that a tap finds it.
std::string placedLink(const std::string &address, int top) {
    return "<a style=\"position:absolute;left:10px;top:" + std::to_string(top) + "px\" href=\"" +
           address + "\">Link</a>";
}

const std::filesystem::path pagesFolder = VORLUND_SOURCE_DIR "/tests/platform/web/pages";
const std::filesystem::path referenceFolder = VORLUND_SOURCE_DIR "/tests/platform/web/reference";

// Every call the view makes, one line each.
class RecordingDelegate : public WebViewDelegate {
public:
    bool webViewShouldStartLoadWithRequest(WebView &, const std::string &url,
                                           WebNavigationType type) override {
        calls.push_back("should " + url.substr(url.rfind('/') + 1) +
                        (type == WebNavigationType::linkClicked ? " link" : " other"));
        return allow;
    }
    void webViewDidStartLoad(WebView &) override { calls.push_back("start"); }
    void webViewDidFinishLoad(WebView &) override { calls.push_back("finish"); }
    void webViewDidFailLoadWithError(WebView &, const WebError &error) override {
        calls.push_back("fail " + std::to_string(error.code));
        failures.push_back(error.localizedDescription);
    }

    bool allow = true;
    std::vector<std::string> calls;
    std::vector<std::string> failures;
};

// A 320 x 240 window filled by a web view whose results arrive on this thread's run loop, over
// a server of the pages folder.
class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = testsupport::openOffscreenWindow({320, 240});
        ASSERT_TRUE(window);
        view = makeView({});
        window->rootView()->addSubview(view);
    }

    std::shared_ptr<WebView> makeView(WebFetchLimits limits, WebPageLimits pageLimits = {}) {
        auto made = std::make_shared<WebView>(
            platform::ui::Rect{{0, 0}, {320, 240}},
            WebView::Services{[this](std::function<void()> block) { loop.post(std::move(block)); },
                              [this](const std::string &url, std::function<void(bool)>) {
                                  openedElsewhere.push_back(url);
                              },
                              limits, pageLimits});
        made->setDelegate(&delegate);
        return made;
    }

    // Runs the loop until the view's load has ended: on a busy machine a page's trial may take
    // many times its seconds of processor time.
    void waitForLoad(WebView &loading) {
        ASSERT_TRUE(loop.runUntil([&] { return !loading.isLoading(); }, 120));
    }

    void load(const std::string &path) {
        view->loadRequest(server->url(path));
        waitForLoad(*view);
    }

    // The requests the server answered, one "GET <path> <status>" each.
    std::vector<std::string> requests() const { return testsupport::loggedRequests(log); }

    void tap(platform::ui::Point point) { testsupport::tap(*window, point); }

    // A page of the served folder, written by the test.
    void writePage(const std::string &name, const std::string &html) {
        std::ofstream(pages / name) << html;
    }
    // Asks for slow.html, a page whose trial works for hours (a million stray braces before
    // its one rule), and waits until its trial (the process started ahead, when one waits) has
    // asked for its sheet.
    void loadSlowPage() {
        writePage("slow.css", repeated("}", 1'000'000) + "p {}");
        writePage("slow.html", "<link rel=stylesheet href=slow.css><p>x</p>");
        view->loadRequest(server->url("/slow.html"));
        ASSERT_TRUE(loop.runUntil(
            [this] {
                const std::vector<std::string> answered = requests();
                return !answered.empty() && answered.back().find("slow.css") != std::string::npos;
            },
            120));
        ASSERT_FALSE(testsupport::pageTrialsOf().empty());
    }
    // Loads the page as hostile.html beside the style sheet it may link as hostile.css and the
    // others it or they may import, with the delegate's record cleared first. The view keeps
    // the sheets it fetched, so each page's sheets have names of their own.
    void loadWithStyleSheet(std::string html, std::string styleSheet,
                            std::vector<std::pair<std::string, std::string>> more = {}) {
        const std::string load = std::to_string(++styleSheetsWritten);
        std::vector<std::pair<std::string, std::string>> names{
            {"hostile.css", "hostile-" + load + ".css"}};
        for (const auto &[name, text] : more) {
            names.emplace_back(name, load + "-" + name);
        }
        const auto rename = [&names](std::string &text) {
            for (const auto &[from, to] : names) {
                for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos;
                     at += to.size()) {
                    text.replace(at, from.size(), to);
                }
            }
        };
        rename(html);
        rename(styleSheet);
        writePage("hostile.html", html);
        writePage(names.front().second, styleSheet);
        for (std::size_t sheet = 0; sheet < more.size(); ++sheet) {
            rename(more[sheet].second);
            writePage(names[sheet + 1].second, more[sheet].second);
        }
        delegate.calls.clear();
        delegate.failures.clear();
        this->load("/hostile.html");
    }
    // A copy of the pages, served.
    static std::filesystem::path copyOfPages(const testsupport::TemporaryFolder &into) {
        const std::filesystem::path copy = into.path() / "pages";
        std::filesystem::copy(pagesFolder, copy, std::filesystem::copy_options::recursive);
        return copy;
    }

    testsupport::TemporaryFolder folder;
    std::filesystem::path log = folder.path() / "requests.log";
    std::filesystem::path pages = copyOfPages(folder);
    std::unique_ptr<testsupport::LocalTestServer> server =
        std::make_unique<testsupport::LocalTestServer>(
            // Alive as long as the test: the hostile pages' trials take minutes together.
            std::vector<std::string>{"files", "--root", pages.string(), "--log", log.string(),
                                     "--lifetime", "3600"});
    RunLoop loop;
    RecordingDelegate delegate;
    // The style sheets loadWithStyleSheet wrote.
    int styleSheetsWritten = 0;
    std::vector<std::string> openedElsewhere;
    std::unique_ptr<platform::ui::Window> window;
    std::shared_ptr<WebView> view;
};

TEST_F(WebViewTest, DrawsThePageWithItsStyleSheetAndPictureAndLeavesAFailedPictureOut) {
    load("/index.html");
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"should index.html other", "start", "finish"}));
    // The page, then its sheet and pictures, which are fetched side by side.
    const std::vector<std::string> answered = requests();
    ASSERT_EQ(answered.size(), 4u) << testing::PrintToString(answered);
    EXPECT_EQ(answered.front(), "GET /index.html 200");
    EXPECT_THAT(answered,
                testing::UnorderedElementsAre("GET /index.html 200", "GET /style.css 200",
                                              "GET /picture.png 200", "GET /missing.png 404"));

    const RgbaImage frame = testsupport::drawnFrame(*window);
    EXPECT_TRUE(testsupport::matchesReference(frame, referenceFolder, "web-page.png"));
    // From the style sheet: the heading's band, the picture's two colours at its place, the
    // framed box's border and inside; nothing where the failed picture would be.
    EXPECT_TRUE(closeTo(frame.pixel(300, 5), pixelOf(0x1e5aa0ff)));
    EXPECT_TRUE(closeTo(frame.pixel(245, 65), pixelOf(0xf0c800ff)));
    EXPECT_TRUE(closeTo(frame.pixel(275, 85), pixelOf(0xc82828ff)));
    EXPECT_TRUE(closeTo(frame.pixel(241, 160), pixelOf(0x008000ff)));
    EXPECT_TRUE(closeTo(frame.pixel(270, 160), pixelOf(0xf0e0a0ff)));
    EXPECT_TRUE(closeTo(frame.pixel(250, 110), pixelOf(0xffffffff)));
}

TEST_F(WebViewTest, KeepsStyleSheetsAndPicturesButFetchesEveryPageAgain) {
    load("/index.html");
    load("/second.html");
    view->reload();
    waitForLoad(*view);
    EXPECT_THAT(requests(),
                testing::UnorderedElementsAre("GET /index.html 200", "GET /style.css 200",
                                              "GET /picture.png 200", "GET /missing.png 404",
                                              "GET /second.html 200", "GET /second.html 200"));
}

TEST_F(WebViewTest, LinksInTheFolderLoadInTheViewOthersGoToTheBrowser) {
    load("/index.html");
    delegate.calls.clear();
    tap({200, 180 + 8}); // beside the outside link: nothing
    tap({20, 180 + 8});
    EXPECT_EQ(openedElsewhere, std::vector<std::string>{"http://elsewhere.invalid/page.html"});
    EXPECT_FALSE(view->isLoading());

    tap({20, 150 + 8});
    waitForLoad(*view);
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"should page.html link", "should second.html link", "start",
                                        "finish"}));
    EXPECT_EQ(view->pageUrl(), server->url("/second.html"));
}

TEST_F(WebViewTest, TheDelegateCanRefuseALoad) {
    delegate.allow = false;
    view->loadRequest(server->url("/index.html"));
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(delegate.calls, std::vector<std::string>{"should index.html other"});
}

TEST_F(WebViewTest, AReplacedLoadFailsAsCancelledAndItsPageNeverShows) {
    view->loadRequest(server->url("/second.html?delay=1"));
    load("/index.html");
    // The slow page's answer would come now; it is not taken.
    loop.runFor(1.5);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"should second.html?delay=1 other", "start",
                                                        "should index.html other", "fail -999",
                                                        "start", "finish"}));
    EXPECT_EQ(view->pageUrl(), server->url("/index.html"));
}

// A failed load leaves the page shown as it was, and a reload loads that page, not the address
// that failed.
TEST_F(WebViewTest, FailuresCarryLibcurlsMessageAndKeepThePageShown) {
    load("/index.html");
    const RgbaImage before = testsupport::drawnFrame(*window);
    delegate.calls.clear();

    load("/absent.html");
    EXPECT_TRUE(view->showsPage());
    view->reload();
    waitForLoad(*view);
    EXPECT_EQ(std::ranges::count(requests(), "GET /index.html 200"), 2);
    EXPECT_EQ(std::ranges::count(requests(), "GET /absent.html 404"), 1);
    const int port = server->port();
    server.reset();
    view->loadRequest("http://127.0.0.1:" + std::to_string(port) + "/index.html");
    waitForLoad(*view);

    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"should absent.html other", "start", "fail 22",
                                        "should index.html other", "start", "finish",
                                        "should index.html other", "start", "fail 7"}));
    EXPECT_EQ(delegate.failures[0], "The requested URL returned error: 404");
    EXPECT_NE(delegate.failures[1].find("Could"), std::string::npos) << delegate.failures[1];
    EXPECT_EQ(testsupport::drawnFrame(*window), before);
}

// A page that does not show (larger than a page may be, refused by its trial, a style sheet
// larger than a sheet may be) leaves the page shown as it was: drawn the same, its address the
// view's, a reload loading it and not the page refused, its links followed.
TEST_F(WebViewTest, ARefusedPageLeavesThePageShownWithItsReloadAndItsLinks) {
    const std::string link = "<link rel=stylesheet href=hostile.css>";
    const struct {
        const char *name;
        std::string html;
        std::string styleSheet;
        WebPageLimits limits;
        // What the refusal says.
        const char *refusal;
    } cases[] = {
        {"larger than a page may be", "<p>" + repeated("x ", 1'000) + "</p>", "",
         WebPageLimits{.maximumPageBytes = 1'000}, "The page is larger than 1000 bytes."},
        // litehtml throws on a media query it cannot read where a stray brace comes before it.
        {"litehtml cannot read it",
         link + "<p>x</p>",
         "}p{} @media ( { p { color: red } }",
         {},
         "litehtml could not read it"},
        {"too costly for its trial", link + "<p>x</p>", repeated("}", 1'000'000) + "p {}",
         WebPageLimits{.trialSeconds = 0.5}, "it took more than 0.5 s to lay out"},
        {"a style sheet larger than a sheet may be", link + "<p>x</p>", repeated("p {}\n", 1'000),
         WebPageLimits{.maximumStyleSheetBytes = 2'000}, "one of its style sheets is larger"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view->removeFromSuperview();
        view = makeView({}, c.limits);
        window->rootView()->addSubview(view);
        load("/index.html");
        const RgbaImage before = testsupport::drawnFrame(*window);

        loadWithStyleSheet(c.html, c.styleSheet);
        EXPECT_EQ(delegate.calls.back(), "fail -1016");
        ASSERT_EQ(delegate.failures.size(), 1u);
        EXPECT_NE(delegate.failures.back().find(c.refusal), std::string::npos)
            << delegate.failures.back();
        EXPECT_TRUE(view->showsPage());
        EXPECT_EQ(view->pageUrl(), server->url("/index.html"));
        EXPECT_EQ(testsupport::drawnFrame(*window), before);

        const auto asked = [this](const std::string &request) {
            return std::ranges::count(requests(), request);
        };
        const auto indexes = asked("GET /index.html 200");
        const auto refused = asked("GET /hostile.html 200");
        delegate.calls.clear();
        view->reload();
        waitForLoad(*view);
        EXPECT_EQ(delegate.calls.back(), "finish");
        EXPECT_EQ(asked("GET /index.html 200"), indexes + 1);
        EXPECT_EQ(asked("GET /hostile.html 200"), refused);
        EXPECT_EQ(testsupport::drawnFrame(*window), before);

        loadWithStyleSheet(c.html, c.styleSheet);
        tap({20, 150 + 8});
        waitForLoad(*view);
        EXPECT_EQ(delegate.calls.back(), "finish");
        EXPECT_EQ(view->pageUrl(), server->url("/second.html"));
    }
}

TEST_F(WebViewTest, LimitsOfRedirectsAndSizeFail) {
    struct Case {
        const char *path;
        WebFetchLimits limits;
        int code;
    };
    const Case cases[] = {
        // The server redirects a folder's address without its slash.
        {"/sub", {.maximumRedirects = 0}, 47},
        {"/index.html", {.maximumBodyBytes = 100}, 63},
    };
    std::filesystem::create_directory(pages / "sub");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        delegate.calls.clear();
        auto limited = makeView(c.limits);
        limited->loadRequest(server->url(c.path));
        waitForLoad(*limited);
        EXPECT_EQ(delegate.calls.back(), "fail " + std::to_string(c.code));
    }
}

// A page whose sheets and pictures partly lie on a server that accepts connections and never
// answers: they are all asked for side by side, those of the silent server are given up once it
// has not begun to answer within 5 s, and the page shows with the rest, as it shows without them,
// each missing one named in the log with why.
TEST_F(WebViewTest, ASilentServersSheetsAndPicturesAreGivenUpTogetherAndThePageShows) {
    const std::filesystem::path silentLog = folder.path() / "silent.log";
    const testsupport::LocalTestServer silent({"silent", "--log", silentLog.string()});
    std::vector<std::string> missing;
    std::string sheets;
    std::string pictures;
    for (int each = 1; each <= 4; ++each) {
        missing.push_back(silent.url("/sheet-" + std::to_string(each) + ".css"));
        sheets += "<link rel=\"stylesheet\" href=\"" + missing.back() + "\">";
        missing.push_back(silent.url("/picture-" + std::to_string(each) + ".png"));
        pictures += "<img src=\"" + missing.back() + "\">";
    }
    std::string page = testsupport::contentsOf(pages / "index.html");
    page.insert(page.find("<link"), sheets);
    page.insert(page.find("</body>"), pictures);
    writePage("silent.html", page);
    const testsupport::LogRecorder log;
    load("/silent.html");

    EXPECT_EQ(delegate.calls.back(), "finish");
    EXPECT_TRUE(testsupport::matchesReference(testsupport::drawnFrame(*window), referenceFolder,
                                              "web-page.png"));
    for (const std::string &url : missing) {
        EXPECT_THAT(log.lines(),
                    testing::Contains(server->url("/silent.html") + ": the " +
                                      (url.ends_with(".css") ? "style sheet " : "picture ") + url +
                                      " is not loaded: The server did not begin to answer "
                                      "within 5 s."));
    }
    // Side by side: six connections open before any was given up (six to a server at most, as
    // browsers keep to), the last two once their turn came.
    const std::vector<std::string> connections = testsupport::loggedRequests(silentLog);
    ASSERT_GE(connections.size(), 6u);
    EXPECT_EQ(
        std::vector(connections.begin(), connections.begin() + 6),
        (std::vector<std::string>{"open 1", "open 2", "open 3", "open 4", "open 5", "open 6"}));
    EXPECT_EQ(std::ranges::count_if(
                  connections, [](const std::string &line) { return line.starts_with("open"); }),
              8);
}

// What a server does wrong fails the page saying what happened, in the tab's alert (the view's
// failure) and in the log, with the limit or the proxy where there is one; a page in an encoding
// the server was not asked for, but libcurl decodes, shows.
TEST_F(WebViewTest, ServerFaultsFailThePageSayingWhatHappened) {
    const testsupport::LocalTestServer faults({"http"});
    const testsupport::RefusingPort deadProxy;
    const std::string proxy = "http://127.0.0.1:" + std::to_string(deadProxy.port());
    const struct {
        const char *path;
        // The failure's code and words; none when the page shows.
        int code;
        std::string words;
        const char *httpProxy = nullptr;
    } cases[] = {
        {"/encoded/gzip", 0, ""},
        {"/encoded/deflate", 0, ""},
        {"/encoded/br", 0, ""},
        {"/encoded/identity", 0, ""},
        {"/encoded/x-unknown", 61,
         "The answer is encoded as \"x-unknown\", which cannot be decoded."},
        {"/cut-headers", 18, "The server closed the connection in the middle of its headers."},
        {"/cut-status", 52, "The server closed the connection without answering."},
        {"/cut-body", 18, "The server closed the connection before the end of its answer."},
        // libcurl says it is out of memory for a header line of a mebibyte.
        {"/large-header", 56, "The server's headers are larger than 102400 bytes."},
        {"/many-headers", 56, "The server's headers are larger than 102400 bytes."},
        {"/announced-2GB", 63, "The answer is larger than 8388608 bytes."},
        {"/endless", 63, "The answer is larger than 8388608 bytes."},
        {"/gzip-bomb", 63, "The answer is larger than 8388608 bytes."},
        {"/loop", 47, "The server sent the page on more than 5 times."},
        {"/to-file", 1,
         "The server sent the page on to file:///etc/passwd, which is not an http or https "
         "address."},
        // libcurl's own words say it already.
        {"/missing", 22, "The requested URL returned error: 404"},
        // Credentials in the proxy's address are not shown.
        {"/encoded/gzip", 7,
         "The proxy " + proxy + " (from http_proxy) cannot be reached: Connection refused.",
         "http://someone:secret@127.0.0.1:"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.httpProxy ? " through a proxy" : ""));
        const std::string proxyAddress =
            c.httpProxy ? c.httpProxy + std::to_string(deadProxy.port()) : std::string();
        const testsupport::ScopedEnvironment environment{
            {"http_proxy", c.httpProxy ? proxyAddress.c_str() : nullptr},
            {"all_proxy", nullptr},
            {"ALL_PROXY", nullptr},
            {"no_proxy", nullptr},
            {"NO_PROXY", nullptr}};
        const testsupport::LogRecorder log;
        delegate.calls.clear();
        delegate.failures.clear();
        const std::string url = faults.url(c.path);
        view->loadRequest(url);
        waitForLoad(*view);
        if (c.words.empty()) {
            EXPECT_EQ(delegate.calls.back(), "finish");
            EXPECT_TRUE(
                closeTo(testsupport::drawnFrame(*window).pixel(160, 200), pixelOf(0x00c000ff)))
                << "the page decoded";
            continue;
        }
        EXPECT_EQ(delegate.calls.back(), "fail " + std::to_string(c.code));
        EXPECT_EQ(delegate.failures, std::vector<std::string>{c.words});
        EXPECT_THAT(log.lines(), testing::Contains("cannot load " + url + ": " + c.words));
    }
}

// A page that redirects shows from where it was sent, which is its address then.
TEST_F(WebViewTest, ARedirectedPageShowsFromItsNewAddress) {
    const testsupport::LocalTestServer redirecting({"http"});
    view->loadRequest(redirecting.url("/redirect"));
    waitForLoad(*view);
    EXPECT_EQ(delegate.calls.back(), "finish");
    EXPECT_EQ(view->pageUrl(), redirecting.url("/final"));
    EXPECT_EQ(view->requestUrl(), redirecting.url("/redirect"));
}

TEST_F(WebViewTest, LoadsLocalFiles) {
    view->loadRequest(fileAddress(pagesFolder / "index.html"));
    waitForLoad(*view);
    EXPECT_EQ(delegate.calls.back(), "finish");
    EXPECT_TRUE(testsupport::matchesReference(testsupport::drawnFrame(*window), referenceFolder,
                                              "web-page.png"));
}

// Colours litehtml cannot read, from a linked sheet, a style element and style attributes: the
// page is white with black text where its var() name custom properties nothing sets, colours
// with an alpha and hsl() show, and a colour nobody reads leaves the one before it.
TEST_F(WebViewTest, ColoursLitehtmlCannotReadShowAsInABrowserNeverBlack) {
    loadWithStyleSheet(
        "<link rel=stylesheet href=hostile.css>"
        "<style>p.styled { color: #c00000; color: color-mix(in srgb, red, blue) }</style>"
        "<h1>Title</h1><p>Text in the page's colour</p><p class=styled>Red text</p>"
        "<p style=\"color: rgb(0 128 0 / 100%)\">Green text</p><div class=box></div>",
        "html { background-color: var(--bg); color: var(--fg) }\n"
        "body { margin: 0; font-size: 14px }\n"
        "h1 { margin: 0; height: 40px; font-size: 20px; background: #1e5aa080; "
        "color: hsl(0 0% 100%) }\n"
        "p { margin: 4px 8px }\n"
        "div.box { position: absolute; left: 240px; top: 140px; width: 60px; height: 40px; "
        "border: 4px solid hsl(120 100% 25%); "
        "background-color: #f0e0a0; background-color: blakc }\n");
    ASSERT_EQ(delegate.calls.back(), "finish");
    const RgbaImage frame = testsupport::drawnFrame(*window);
    EXPECT_TRUE(testsupport::matchesReference(frame, referenceFolder, "unreadable-colours.png"));
    EXPECT_TRUE(closeTo(frame.pixel(300, 230), pixelOf(0xffffffff))) << "the page";
    // #1e5aa0 at half over the white page.
    EXPECT_TRUE(closeTo(frame.pixel(300, 5), pixelOf(0x8eaccfff))) << "the heading's band";
    EXPECT_TRUE(closeTo(frame.pixel(241, 160), pixelOf(0x008000ff))) << "the box's border";
    EXPECT_TRUE(closeTo(frame.pixel(270, 160), pixelOf(0xf0e0a0ff))) << "the box";
}

// A real manual's page with its sheets, from Debian's apache2-doc: its main sheet has a block for
// the dark scheme (`@media screen and (prefers-color-scheme: dark)`, a dark page and header), and
// a sheet for printers is linked with media="print". The view shows the page as a desktop
// browser in its light scheme does: the light header band over a white page.
TEST_F(WebViewTest, AManualsPageShowsInTheLightSchemeWithoutItsPrintersSheet) {
    const std::filesystem::path manual = "/usr/share/doc/apache2-doc/manual";
    std::filesystem::create_directories(pages / "apache/en");
    std::filesystem::create_directories(pages / "apache/style");
    std::filesystem::copy(manual / "style/css", pages / "apache/style/css");
    std::filesystem::copy_file(manual / "en/index.html", pages / "apache/en/index.html");
    load("/apache/en/index.html");
    ASSERT_EQ(delegate.calls.back(), "finish");
    const RgbaImage frame = testsupport::drawnFrame(*window);
    EXPECT_TRUE(testsupport::matchesReference(frame, referenceFolder, "manual-light-scheme.png"));
    // The dark scheme's are #0b1117 and #0f1419; the printers' sheet has no band.
    EXPECT_TRUE(closeTo(frame.pixel(2, 2), pixelOf(0x1f2d3dff))) << "the header's band";
    EXPECT_TRUE(closeTo(frame.pixel(2, 236), pixelOf(0xffffffff))) << "the page";
}

// A documentation theme's page at a narrow width: its side menu waits left of the page
// (`left: -310px`, 300 points wide), out of sight until its checkbox opens it, its box clipping
// what it holds (`overflow-y: auto`). The ends of the menu's long entries reach past the box into
// the view; a browser shows nothing of them, nor may the view: the page's left margin stays white
// below the bar, beside the page's own text, wherever the page is scrolled.
TEST_F(WebViewTest, AClosedSideMenuShowsNothingOverThePage) {
    window = testsupport::openOffscreenWindow({400, 300});
    ASSERT_TRUE(window);
    view->setFrame({{0, 0}, {400, 300}});
    window->rootView()->addSubview(view);
    load("/side-menu.html");
    ASSERT_EQ(delegate.calls.back(), "finish");
    ASSERT_GT(view->contentHeight(), 400);
    const auto marksInTheMargin = [](const RgbaImage &frame) {
        int marked = 0;
        for (int y = 42; y < 300; ++y) {
            for (int x = 0; x < 18; ++x) {
                marked += closeTo(frame.pixel(x, y), pixelOf(0xffffffff)) ? 0 : 1;
            }
        }
        return marked;
    };
    const RgbaImage frame = testsupport::drawnFrame(*window);
    EXPECT_TRUE(testsupport::matchesReference(frame, referenceFolder, "closed-side-menu.png"));
    EXPECT_EQ(marksInTheMargin(frame), 0) << "pixels of the menu in the page's left margin";
    EXPECT_TRUE(closeTo(frame.pixel(20, 20), pixelOf(0x444444ff))) << "the bar's button";
    view->scrollWheel(0, 100);
    ASSERT_EQ(view->contentOffset(), 100);
    EXPECT_EQ(marksInTheMargin(testsupport::drawnFrame(*window)), 0) << "scrolled by 100 points";
}

// The root's and the body's overflow is the viewport's in a browser, and clips neither box: a bar
// fixed at the view's foot shows below a page shorter than the view. Boxes within still clip.
TEST_F(WebViewTest, TheRootsAndTheBodysOverflowClipNeitherBox) {
    loadWithStyleSheet("<link rel=stylesheet href=hostile.css><p>A short page</p>"
                       "<div class=clipping><div class=inside></div></div><div class=bar></div>",
                       "html { overflow-y: scroll }\n"
                       "body { margin: 0; overflow-x: hidden }\n"
                       "div.clipping { width: 100px; height: 20px; overflow-y: auto }\n"
                       "div.inside { height: 60px; background-color: #00c000 }\n"
                       "div.bar { position: fixed; left: 0; bottom: 0; width: 100%; height: 20px; "
                       "background-color: #0000ff }\n");
    ASSERT_EQ(delegate.calls.back(), "finish");
    const RgbaImage frame = testsupport::drawnFrame(*window);
    EXPECT_TRUE(closeTo(frame.pixel(160, 230), pixelOf(0x0000ffff))) << "the bar";
    // Below the paragraph's line and its margins of 1em.
    const int clippingTop = 16 + 20 + 16;
    EXPECT_TRUE(closeTo(frame.pixel(50, clippingTop + 10), pixelOf(0x00c000ff))) << "the box";
    EXPECT_TRUE(closeTo(frame.pixel(50, clippingTop + 30), pixelOf(0xffffffff)))
        << "what the box clips";
}

// Overflow clips where a browser clips, and only there: each page's red text (class probe) shows,
// or is clipped away to the last pixel. The first three are the shapes real pages took (a code
// style that reached every link, Javadoc's content after its bars, Underscore's fixed menu in
// a closed overlay); the rest are the cascade and the axes of CSS Overflow 3.
TEST_F(WebViewTest, BoxesClipWhatTheyHoldWhereABrowserClipsIt) {
    const struct {
        const char *what;
        const char *html;
        bool shows;
    } cases[] = {
        {"overflow on a link, which is no block",
         "<p>Text before <a class=probe href=\"#x\" style=\"overflow-x: auto\">a link</a> and "
         "after.</p>",
         true},
        {"a box that clips after a float of the full width: below the float",
         "<div style=\"float: left; width: 100%\">Header bar</div>"
         "<div class=probe style=\"overflow-y: auto\"><h1>Title</h1><p>The page's text.</p></div>",
         true},
        {"a fixed box inside a fixed one of no width that clips",
         "<div style=\"position: fixed; top: 0; left: 0; width: 0; height: 100%; "
         "overflow-x: hidden\">"
         "<div class=probe style=\"position: fixed; top: 0; left: 0; width: 200px\">"
         "Menu entries</div></div>",
         true},
        {"an absolutely placed box inside a box that clips but does not place it",
         "<div style=\"height: 0; overflow: hidden\">"
         "<div class=probe style=\"position: absolute; top: 60px\">Placed below</div></div>",
         true},
        {"an absolutely placed box inside the box that clips and places it",
         "<div style=\"position: relative; height: 0; overflow: hidden\">"
         "<div class=probe style=\"position: absolute; top: 60px\">Placed below</div></div>",
         false},
        {"an overflow-x that sets back an earlier hidden",
         "<style>div.a { overflow-x: hidden } div.a.b { overflow-x: visible }</style>"
         "<div class=\"a b\" style=\"height: 0\"><p class=probe>Below the box</p></div>",
         true},
        {"overflow-x: hidden, which clips the visible axis too",
         "<div style=\"height: 0; overflow-x: hidden\"><p class=probe>Below the box</p></div>",
         false},
        {"overflow-x: clip beside a visible axis, which clips one way",
         "<div style=\"height: 0; overflow-x: clip\"><p class=probe>Below the box</p></div>", true},
        {"overflow: clip, both ways",
         "<div style=\"height: 0; overflow: clip\"><p class=probe>Below the box</p></div>", false},
        {"overflow-x: clip beside overflow-y: auto, which makes it hidden",
         "<div style=\"height: 0; overflow-x: clip; overflow-y: auto\">"
         "<p class=probe>Below the box</p></div>",
         false},
    };
    const auto redPixels = [](const RgbaImage &frame) {
        int red = 0;
        for (int y = 0; y < frame.height(); ++y) {
            for (int x = 0; x < frame.width(); ++x) {
                const RgbaImage::Pixel pixel = frame.pixel(x, y);
                red += pixel.red > 150 && pixel.green < 90 && pixel.blue < 90 ? 1 : 0;
            }
        }
        return red;
    };
    for (const auto &c : cases) {
        loadWithStyleSheet(std::string("<style>.probe { color: #c00000 }</style>") + c.html, "");
        ASSERT_EQ(delegate.calls.back(), "finish") << c.what;
        const int red = redPixels(testsupport::drawnFrame(*window));
        if (c.shows) {
            EXPECT_GT(red, 20) << c.what;
        } else {
            EXPECT_EQ(red, 0) << c.what;
        }
    }
}

// litehtml resolves "second.html" on a file page to "file:/.../second.html", with one slash: it
// is the same address as the folder's "file:///.../", so it loads in the view.
TEST_F(WebViewTest, ALocalPagesLinksIntoItsFolderLoadInTheViewWhateverTheirSpelling) {
    view->loadRequest(fileAddress(pages / "index.html"));
    waitForLoad(*view);
    delegate.calls.clear();
    tap({20, 150 + 8});
    waitForLoad(*view);
    EXPECT_TRUE(openedElsewhere.empty());
    EXPECT_EQ(delegate.calls.back(), "finish");
    EXPECT_EQ(NormalisedAddress::of(view->pageUrl()),
              NormalisedAddress::of(fileAddress(pages / "second.html")));
}

TEST_F(WebViewTest, APageLoadsOnlyResourcesOfItsOwnKindAndLinksLeaveOnlyForTheDesktop) {
    // A FIFO no one writes: opening it to read would wait for ever.
    ASSERT_EQ(::mkfifo((pages / "fifo.png").c_str(), 0600), 0);
    std::ofstream(folder.path() / "outside.css") << "body { background: #ff0000 }";
    const std::string page = std::string("<html><head><link rel=\"stylesheet\" href=\"") +
                             "%s\"></head><body style=\"margin:0\"><img src=\"%s\">"
                             "<img src=\"%s\">" +
                             placedLink("javascript:alert(1)", 100) +
                             placedLink(fileAddress(folder.path() / "outside.css"), 140) +
                             "</body></html>";
    const auto pageWith = [&page](std::initializer_list<std::string> addresses) {
        std::string result = page;
        for (const std::string &address : addresses) {
            result.replace(result.find("%s"), 2, address);
        }
        return result;
    };
    // A page from the network naming local files: neither is read, its own picture is.
    writePage("network.html", pageWith({fileAddress(folder.path() / "outside.css"),
                                        fileAddress(pages / "fifo.png"), "picture.png"}));
    load("/network.html");
    EXPECT_EQ(delegate.calls.back(), "finish");
    EXPECT_EQ(requests(),
              (std::vector<std::string>{"GET /network.html 200", "GET /picture.png 200"}));
    EXPECT_TRUE(closeTo(testsupport::drawnFrame(*window).pixel(300, 220), pixelOf(0xffffffff)))
        << "the local style sheet is not applied";

    // A local page: files beneath its folder only, and the FIFO there fails at once.
    writePage("local.html", pageWith({"../outside.css", "fifo.png", server->url("/picture.png")}));
    delegate.calls.clear();
    view->loadRequest(fileAddress(pages / "local.html"));
    waitForLoad(*view);
    EXPECT_EQ(delegate.calls.back(), "finish");
    EXPECT_EQ(requests().size(), 2u) << "nothing from the network";
    EXPECT_TRUE(closeTo(testsupport::drawnFrame(*window).pixel(300, 220), pixelOf(0xffffffff)));

    // Neither a script nor a local file goes to the desktop.
    tap({20, 100 + 8});
    tap({20, 140 + 8});
    EXPECT_TRUE(openedElsewhere.empty());
    EXPECT_FALSE(view->isLoading());

    // The fetches go on.
    load("/second.html");
    EXPECT_EQ(delegate.calls.back(), "finish");
}

// Each page that must show is tried under the view's own limits. One refused for its cost is
// tried by a view of a short trial deadline: the same trial refuses it the same way, sooner (the
// instrument's own table, InstrumentHostileManualTest, tries each under the real bound).
// The view's processor time is a bound for the program as users build it: a sanitizer's runtime
// takes two and a half to thirteen times a trial's processor time on these pages (the 20,000 words
// in nested spans: 1.2 s plain, 3.2 s under ThreadSanitizer on a slow machine), and slows the
// reference page the bound is counted in by a factor of its own. There the pages that must show
// are tried under a bound far beyond that pace; the plain build holds them to the real one.
//
// The pages are dealt out in turn to a few shares, each a suite of its own, which CTest runs side
// by side: one after another they take minutes under ThreadSanitizer, near a test's time there.
constexpr std::size_t hostileShares = 3;

class WebViewHostilePagesTest : public WebViewTest,
                                public testing::WithParamInterface<std::size_t> {
protected:
    bool inThisShare(std::size_t index) const { return index % hostileShares == GetParam(); }
};

TEST_P(WebViewHostilePagesTest, FailLikeAnyOtherOrShowWithinTheLimits) {
    using testsupport::Ending;
    // Far inside the costly pages' cost, in every build.
    constexpr double refusalTrialSeconds = 0.5;
    const std::shared_ptr<WebView> withTheLimits =
        testsupport::sanitizedBuild ? makeView({}, WebPageLimits{.trialSeconds = 60}) : view;
    const std::shared_ptr<WebView> quickToRefuse =
        makeView({}, WebPageLimits{.trialSeconds = refusalTrialSeconds});
    const auto viewFor = [&](Ending ending) {
        const std::shared_ptr<WebView> &wanted =
            ending == Ending::tooCostly ? quickToRefuse : withTheLimits;
        if (view != wanted) {
            view->removeFromSuperview();
            view = wanted;
            window->rootView()->addSubview(view);
        }
    };
    std::string styleSheets;
    for (int sheet = 0; sheet < 200; ++sheet) {
        styleSheets += "<link rel=\"stylesheet\" href=\"style.css?" + std::to_string(sheet) + "\">";
    }
    const struct {
        const char *name;
        std::string html;
        Ending ending;
    } cases[] = {
        {"a cell 2^31-1 columns wide",
         "<table><tr><td colspan=\"2147483647\">a</td><td>b</td></tr></table>", Ending::shown},
        {"a cell 2^31-1 rows high",
         "<table><tr><td rowspan=2147483647>a</td></tr><tr><td>b</td></tr></table>", Ending::shown},
        {"20,000 nested tables", repeated("<table><tr><td>", 20'000), Ending::tooCostly},
        {"50,000 nested lists", repeated("<ul><li>", 50'000), Ending::tooCostly},
        {"16,000 nested divisions", repeated("<div>", 16'000), Ending::tooCostly},
        {"200 style sheets", styleSheets + "<h1>Styled</h1>", Ending::shown},
    };
    const auto endsAsExpected = [&](Ending ending) {
        EXPECT_EQ(delegate.calls.back(), ending == Ending::shown ? "finish" : "fail -1016");
        if (ending != Ending::shown) {
            ASSERT_FALSE(delegate.failures.empty());
            EXPECT_TRUE(testsupport::refusalSays(ending, delegate.failures.back()))
                << delegate.failures.back();
        }
        EXPECT_TRUE(testsupport::onlyWaitingTrialsLeft(
            {quickToRefuse->nextTrialProcess(), withTheLimits->nextTrialProcess()}));
        testsupport::drawnFrame(*window);
    };
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        if (!inThisShare(index)) {
            continue;
        }
        const auto &c = cases[index];
        SCOPED_TRACE(c.name);
        viewFor(c.ending);
        writePage("hostile.html", c.html);
        delegate.calls.clear();
        delegate.failures.clear();
        load("/hostile.html");
        endsAsExpected(c.ending);
    }
    testsupport::writeTile(pages);
    const std::vector<testsupport::HostilePage> hostilePages = testsupport::hostilePages();
    for (std::size_t index = 0; index < hostilePages.size(); ++index) {
        if (!inThisShare(index)) {
            continue;
        }
        const testsupport::HostilePage &hostile = hostilePages[index];
        SCOPED_TRACE(hostile.name);
        viewFor(hostile.ending);
        loadWithStyleSheet(hostile.html, hostile.styleSheet, hostile.moreStyleSheets);
        endsAsExpected(hostile.ending);
    }
    // Still the same view, still working.
    viewFor(Ending::shown);
    delegate.calls.clear();
    load("/index.html");
    EXPECT_EQ(delegate.calls.back(), "finish");
    EXPECT_TRUE(testsupport::matchesReference(testsupport::drawnFrame(*window), referenceFolder,
                                              "web-page.png"));
}

INSTANTIATE_TEST_SUITE_P(Share0, WebViewHostilePagesTest, testing::Values(0));
INSTANTIATE_TEST_SUITE_P(Share1, WebViewHostilePagesTest, testing::Values(1));
INSTANTIATE_TEST_SUITE_P(Share2, WebViewHostilePagesTest, testing::Values(2));
static_assert(hostileShares == 3, "one suite for each share");

// The trial's own bounds, each passed by a page made to pass it: a page litehtml would work on for
// hours, one that takes memory fast, one that crashes litehtml (its nesting deeper than the
// stack), one whose first frame draws too many things. Each is refused saying what it passed,
// its trial's process is gone, and the view shows the next page as before. Under the
// sanitizers, whose runtime reserves terabytes of address space, no memory is counted: the page
// that takes memory meets the deadline instead.
TEST_F(WebViewTest, PagesPastTheTrialsBoundsAreRefusedSayingWhatTheyPassed) {
    const std::string notShown = "The page cannot be shown: ";
    const std::string table =
        "<table><tr><td colspan=1000>a" + repeated("<tr><td>b", 999) + "</table>";
    const struct {
        const char *name;
        std::string html;
        std::string styleSheet;
        WebPageLimits limits;
        // The refusal, or its start where what follows depends on the build.
        std::string refusal;
        bool whole;
    } cases[] = {
        {"a million stray braces before a rule: hours of litehtml's work",
         "<link rel=stylesheet href=hostile.css><p>x</p>", repeated("}", 1'000'000) + "p {}",
         WebPageLimits{.trialSeconds = 1}, notShown + "it took more than 1 s to lay out.", true},
        {"eight tables of a million cells", repeated(table, 8), "",
         testsupport::sanitizedBuild ? WebPageLimits{.trialSeconds = 1}
                                     : WebPageLimits{.trialSeconds = 60, .trialBytes = 50'000'000},
         notShown + (testsupport::sanitizedBuild ? "it took more than 1 s to lay out."
                                                 : "it needed more than 50 MB."),
         true},
        {"20,000 nested divisions, each closed",
         repeated("<div>", 20'000) + "x" + repeated("</div>", 20'000), "",
         WebPageLimits{.trialSeconds = 60}, notShown + "litehtml crashed on it (", false},
        {"60,000 words a point high",
         "<p style=\"font-size:1px;line-height:1px;margin:0\">" + repeated("x ", 60'000) + "</p>",
         // Time enough for the sanitizers' pace: the frame's count is what refuses it.
         "", WebPageLimits{.trialSeconds = 60},
         notShown + "it would draw more than 50000 things a frame.", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        view->removeFromSuperview();
        view = makeView({}, c.limits);
        window->rootView()->addSubview(view);
        loadWithStyleSheet(c.html, c.styleSheet);
        EXPECT_EQ(delegate.calls.back(), "fail -1016");
        ASSERT_EQ(delegate.failures.size(), 1u);
        if (c.whole) {
            EXPECT_EQ(delegate.failures.back(), c.refusal);
        } else {
            EXPECT_EQ(delegate.failures.back().substr(0, c.refusal.size()), c.refusal);
        }
        EXPECT_TRUE(testsupport::onlyWaitingTrialsLeft({view->nextTrialProcess()}));
        delegate.calls.clear();
        load("/index.html");
        EXPECT_EQ(delegate.calls.back(), "finish");
        EXPECT_TRUE(testsupport::matchesReference(testsupport::drawnFrame(*window), referenceFolder,
                                                  "web-page.png"));
    }
}

// A page asked for while another's trial runs ends that trial at once: its process is gone, the
// first load fails as cancelled and the second shows. The window draws while the trial runs.
TEST_F(WebViewTest, ASecondPageAskedForDuringATrialEndsTheTrial) {
    // Its sheet in, litehtml at work in the trial: the window goes on drawing.
    ASSERT_NO_FATAL_FAILURE(loadSlowPage());
    testsupport::drawnFrame(*window);
    EXPECT_TRUE(view->isLoading());
    load("/index.html");
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"should slow.html other", "start",
                                                        "should index.html other", "fail -999",
                                                        "start", "finish"}));
    EXPECT_TRUE(testsupport::onlyWaitingTrialsLeft({view->nextTrialProcess()}));
    EXPECT_TRUE(testsupport::matchesReference(testsupport::drawnFrame(*window), referenceFolder,
                                              "web-page.png"));
}

// A view that goes while its page's trial runs ends the trial: killed and reaped at once.
TEST_F(WebViewTest, AViewThatGoesEndsItsTrial) {
    ASSERT_NO_FATAL_FAILURE(loadSlowPage());
    view->removeFromSuperview();
    view.reset();
    EXPECT_TRUE(testsupport::pageTrialsOf().empty());
}

// A view that leaves its window (its tab left for another) while its page's trial runs ends the
// load and the trial at once; back in a window, the load begins again and its page shows. A load
// its caller stopped meanwhile stays stopped.
TEST_F(WebViewTest, AViewThatLeavesItsWindowEndsItsLoadAndBeginsItAgainWhenBack) {
    ASSERT_NO_FATAL_FAILURE(loadSlowPage());
    view->removeFromSuperview();
    EXPECT_FALSE(view->isLoading());
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"should slow.html other", "start", "fail -999"}));
    EXPECT_TRUE(testsupport::onlyWaitingTrialsLeft({view->nextTrialProcess()}));

    // Quick to lay out now.
    writePage("slow.html", "<body style=\"background-color:#00c000\"></body>");
    delegate.calls.clear();
    window->rootView()->addSubview(view);
    EXPECT_TRUE(view->isLoading());
    waitForLoad(*view);
    EXPECT_EQ(delegate.calls, (std::vector<std::string>{"start", "finish"}));
    EXPECT_EQ(view->pageUrl(), server->url("/slow.html"));
    EXPECT_TRUE(closeTo(testsupport::drawnFrame(*window).pixel(160, 120), pixelOf(0x00c000ff)));
    EXPECT_TRUE(testsupport::onlyWaitingTrialsLeft({view->nextTrialProcess()}));

    view->loadRequest(server->url("/index.html?delay=1"));
    view->removeFromSuperview();
    view->stopLoading();
    window->rootView()->addSubview(view);
    EXPECT_FALSE(view->isLoading());
}

// Once a page is in and drawn, the view starts the trial's program for its next page, which then
// tries that page; one that has died or stopped meanwhile gives the page to a fresh one; the view
// that goes ends it.
TEST_F(WebViewTest, TheNextPagesTrialIsStartedAheadAndUsed) {
    load("/index.html");
    // Started once the page has been drawn.
    EXPECT_EQ(view->nextTrialProcess(), 0);
    testsupport::drawnFrame(*window);
    ASSERT_TRUE(loop.runUntil([this] { return view->nextTrialProcess() != 0; }, 10));
    const pid_t waiting = view->nextTrialProcess();
    EXPECT_TRUE(testsupport::pageTrialsOf().contains(waiting));
    // The trial asked for the sheet: it is the process that waited.
    ASSERT_NO_FATAL_FAILURE(loadSlowPage());
    EXPECT_EQ(view->nextTrialProcess(), 0);
    EXPECT_TRUE(testsupport::pageTrialsOf().contains(waiting));
    load("/index.html");
    EXPECT_EQ(delegate.calls.back(), "finish");
    testsupport::drawnFrame(*window);
    ASSERT_TRUE(loop.runUntil([this] { return view->nextTrialProcess() != 0; }, 10));
    const pid_t next = view->nextTrialProcess();
    EXPECT_NE(next, waiting);
    // Killed or stopped while it waits (by a user, or the system short of memory), dead or not
    // yet when the page comes: the next page is tried all the same.
    for (const int signal : {SIGKILL, SIGSTOP}) {
        SCOPED_TRACE(::strsignal(signal));
        ASSERT_TRUE(loop.runUntil([this] { return view->nextTrialProcess() != 0; }, 10));
        const pid_t given = view->nextTrialProcess();
        ASSERT_EQ(::kill(given, signal), 0);
        delegate.calls.clear();
        load("/index.html");
        EXPECT_EQ(delegate.calls.back(), "finish");
        EXPECT_FALSE(testsupport::pageTrialsOf().contains(given));
        EXPECT_TRUE(testsupport::matchesReference(testsupport::drawnFrame(*window), referenceFolder,
                                                  "web-page.png"));
    }
    view->removeFromSuperview();
    view.reset();
    EXPECT_TRUE(testsupport::onlyWaitingTrialsLeft({}));
}

// Sheets importing one another: a loop imports each sheet once, and a chain stops at the depth
// limit. Each sheet colours a band of its own blue; the bands lie 10 points high one below
// another from the body's margin of 8.
TEST_F(WebViewTest, ImportsReadEachSheetOnceOnTheWayInAndNoDeeperThanTheLimit) {
    view->removeFromSuperview();
    view = makeView({}, WebPageLimits{.maximumImportDepth = 4});
    window->rootView()->addSubview(view);
    const auto sheet = [](int band, const std::string &imports) {
        return imports + "#b" + std::to_string(band) + " { background: #0000ff }";
    };
    std::string bands;
    for (int band = 1; band <= 6; ++band) {
        bands += "<div id=b" + std::to_string(band) + " style=\"height:10px\"></div>";
    }
    const struct {
        const char *name;
        std::string first;
        std::vector<std::pair<std::string, std::string>> more;
        int blueBands;
    } cases[] = {
        {"a sheet importing itself", sheet(1, "@import url(hostile.css);"), {}, 1},
        {"a loop of three",
         sheet(1, "@import url(b.css);"),
         {{"b.css", sheet(2, "@import url(c.css);")},
          {"c.css", sheet(3, "@import url(hostile.css); @import url(b.css);")}},
         3},
        {"a chain of six",
         sheet(1, "@import url(c2.css);"),
         {{"c2.css", sheet(2, "@import url(c3.css);")},
          {"c3.css", sheet(3, "@import url(c4.css);")},
          {"c4.css", sheet(4, "@import url(c5.css);")},
          {"c5.css", sheet(5, "@import url(c6.css);")},
          {"c6.css", sheet(6, "")}},
         4},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        loadWithStyleSheet("<link rel=stylesheet href=hostile.css>" + bands, c.first, c.more);
        ASSERT_EQ(delegate.calls.back(), "finish");
        const RgbaImage frame = testsupport::drawnFrame(*window);
        for (int band = 1; band <= 6; ++band) {
            EXPECT_TRUE(closeTo(frame.pixel(20, 8 + 10 * (band - 1) + 5),
                                pixelOf(band <= c.blueBands ? 0x0000ffff : 0xffffffff)))
                << "band " << band;
        }
    }
}

// A repeated background is one picture repeated from its first copy's place, however far away
// that lies, across, down, both or neither; each probe tells whether the picture's dot (its
// top-left pixel) lies there, in a box of 100 points at the body's margin of 8.
TEST_F(WebViewTest, RepeatedBackgroundsShowTheirPictureWhereItsCopiesFall) {
    testsupport::writeTile(pages);
    const RgbaImage::Pixel white = pixelOf(0xffffffff);
    struct Probe {
        int x, y;
        bool dot;
    };
    const struct {
        const char *name;
        const char *style;
        std::vector<Probe> probes;
    } cases[] = {
        {"repeated", "", {{8, 8, true}, {9, 8, false}, {106, 106, true}, {107, 107, false}}},
        {"across", "background-repeat:repeat-x", {{106, 8, true}, {8, 10, false}}},
        {"down", "background-repeat:repeat-y", {{8, 106, true}, {10, 8, false}}},
        {"once", "background-repeat:no-repeat", {{8, 8, true}, {10, 10, false}}},
        {"a point on", "background-position:1px 1px", {{9, 9, true}, {8, 8, false}}},
        // Far, but within the whole numbers litehtml's lengths (floats) hold.
        {"16,777,215 points on",
         "background-position:16777215px 16777215px",
         {{9, 9, true}, {105, 105, true}, {8, 8, false}}},
        {"16,777,215 points back",
         "background-position:-16777215px -16777215px",
         {{9, 9, true}, {8, 8, false}}},
        {"2,000,000,000 points on",
         "background-position:2000000000px 2000000000px",
         {{8, 8, true}, {106, 106, true}, {9, 9, false}}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        loadWithStyleSheet(std::string("<div style=\"width:100px;height:100px;"
                                       "background-image:url(tile.png);") +
                               c.style + "\"></div>",
                           "");
        ASSERT_EQ(delegate.calls.back(), "finish");
        const RgbaImage frame = testsupport::drawnFrame(*window);
        for (const Probe &probe : c.probes) {
            EXPECT_TRUE(
                closeTo(frame.pixel(probe.x, probe.y), probe.dot ? testsupport::tileDot : white))
                << "at " << probe.x << ", " << probe.y;
        }
    }
}

// The shipped manual with its body's background a picture of 2 x 2 points repeated: the
// picture shows in the margins, every second point a dot, beside the unchanged page.
TEST_F(WebViewTest, TheManualWithATiledBodyBackgroundShowsTheTiles) {
    testsupport::writeTile(pages);
    loadWithStyleSheet(testsupport::shippedManualLinkingHostileStyle(),
                       testsupport::shippedManual("style.css") + testsupport::tiledBodyBackground);
    ASSERT_EQ(delegate.calls.back(), "finish");
    const RgbaImage frame = testsupport::drawnFrame(*window);
    EXPECT_TRUE(
        testsupport::matchesReference(frame, referenceFolder, "manual-tiled-background.png"));
    // The left margin of the content, below the title's band.
    EXPECT_TRUE(closeTo(frame.pixel(4, 100), testsupport::tileDot));
    EXPECT_TRUE(closeTo(frame.pixel(5, 101), pixelOf(0xffffffff)));
    EXPECT_TRUE(closeTo(frame.pixel(4, 5), pixelOf(0x203c64ff))) << "the title's band";
}

// Floating boxes flow in rows as wide as the page, the next row below the last.
TEST_F(WebViewTest, FloatingBoxesFlowInRows) {
    // Fifty blue squares of 24 points with their margins float in rows of twelve, from the
    // body's margin of 8.
    loadWithStyleSheet("<link rel=stylesheet href=hostile.css>" + repeated("<b></b>", 50),
                       "b { float: left; width: 20px; height: 20px; margin: 2px; "
                       "background: #0000ff }");
    EXPECT_EQ(delegate.calls.back(), "finish");
    const RgbaImage frame = testsupport::drawnFrame(*window);
    const RgbaImage::Pixel blue = pixelOf(0x0000ffff);
    const RgbaImage::Pixel white = pixelOf(0xffffffff);
    EXPECT_TRUE(closeTo(frame.pixel(8 + 11 * 24 + 12, 8 + 12), blue));  // the twelfth, first row
    EXPECT_TRUE(closeTo(frame.pixel(8 + 12 * 24 + 12, 8 + 12), white)); // no thirteenth there
    EXPECT_TRUE(closeTo(frame.pixel(8 + 1 * 24 + 12, 8 + 4 * 24 + 12), blue)); // the fiftieth
    EXPECT_TRUE(closeTo(frame.pixel(8 + 2 * 24 + 12, 8 + 4 * 24 + 12), white));
}

TEST_F(WebViewTest, PicturesBeyondThePagesBudgetOfPixelsAreLeftOut) {
    // picture.png has 40 x 30 pixels; the probe lies in its yellow part.
    for (const std::uint64_t budget : {40 * 30, 40 * 30 - 1}) {
        SCOPED_TRACE(budget);
        view->removeFromSuperview();
        view = makeView({}, WebPageLimits{.maximumPicturePixels = budget});
        window->rootView()->addSubview(view);
        load("/index.html");
        EXPECT_EQ(delegate.calls.back(), "finish");
        EXPECT_EQ(closeTo(testsupport::drawnFrame(*window).pixel(245, 65), pixelOf(0xf0c800ff)),
                  budget == 40 * 30);
    }
}

TEST_F(WebViewTest, ScrollsByWheelAndDragWithinThePage) {
    load("/long.html");
    const double largest = view->contentHeight() - 240;
    ASSERT_GT(largest, 500);

    view->scrollWheel(0, 100);
    EXPECT_EQ(view->contentOffset(), 100);
    view->scrollWheel(0, -1000);
    EXPECT_EQ(view->contentOffset(), 0);

    // A drag up by 150 points shows what lies below, and follows no link.
    window->handleTouches(Touch::Phase::began, {{1, {20, 200}}}, 0);
    window->handleTouches(Touch::Phase::moved, {{1, {20, 100}}}, 0.1);
    window->handleTouches(Touch::Phase::moved, {{1, {20, 50}}}, 0.2);
    window->handleTouches(Touch::Phase::ended, {{1, {20, 50}}}, 0.3);
    EXPECT_EQ(view->contentOffset(), 150);

    view->scrollWheel(0, 1e6);
    EXPECT_EQ(view->contentOffset(), largest);
    EXPECT_FALSE(view->isLoading());
}

TEST_F(WebViewTest, ALinkToAnIdInThePageScrollsThereWithoutALoad) {
    load("/long.html");
    delegate.calls.clear();
    tap({20, 12});
    EXPECT_GT(view->contentOffset(), 500);
    EXPECT_TRUE(delegate.calls.empty());
    EXPECT_EQ(requests().size(), 1u);
}

// A link to a place on another page opens that page there, once it is laid out at the view's
// width with its picture in; a reload opens it there again. A page refused after such a link
// leaves no place behind: the next page opens at its top.
TEST_F(WebViewTest, ALinkToAPlaceOnAnotherPageOpensThatPageThere) {
    // The place lies 1000 points below the picture (40 x 30), whose height only its arrival
    // tells.
    writePage("far.html", "<body style=\"margin:0\">"
                          "<img src=\"picture.png\" style=\"display:block\">"
                          "<div style=\"height:1000px\"></div>"
                          "<div id=\"a.b\" style=\"height:1000px;background:#00c000\">Place</div>"
                          "</body>");
    writePage("big.html", "<p id=\"x\">" + repeated("x", 3000) + "</p>");
    writePage("links.html", "<body style=\"margin:0\">" + placedLink("far.html#a.b", 10) +
                                placedLink("big.html#x", 50) + "</body>");
    view->removeFromSuperview();
    view = makeView({}, WebPageLimits{.maximumPageBytes = 2000});
    window->rootView()->addSubview(view);
    load("/links.html");
    tap({20, 10 + 8});
    waitForLoad(*view);
    EXPECT_EQ(delegate.calls.back(), "finish");
    EXPECT_EQ(view->pageUrl(), server->url("/far.html"));
    EXPECT_EQ(view->contentOffset(), 1030);
    EXPECT_TRUE(closeTo(testsupport::drawnFrame(*window).pixel(300, 5), pixelOf(0x00c000ff)));
    view->reload();
    waitForLoad(*view);
    EXPECT_EQ(view->contentOffset(), 1030);

    load("/links.html");
    tap({20, 50 + 8});
    waitForLoad(*view);
    EXPECT_EQ(delegate.calls.back(), "fail -1016");
    load("/far.html");
    EXPECT_EQ(delegate.calls.back(), "finish");
    EXPECT_EQ(view->contentOffset(), 0);
    EXPECT_TRUE(closeTo(testsupport::drawnFrame(*window).pixel(5, 5), pixelOf(0xf0c800ff)))
        << "the picture at the page's top";
}

// A link the view does not follow, and a style sheet it does not load, are said: the link to
// the delegate as a failure saying why, the page staying; the sheet in the log, named once a
// load with why, as is one that is not there.
TEST_F(WebViewTest, WhatTheViewDoesNotFollowOrLoadIsSaidWithWhy) {
    std::filesystem::create_directories(folder.path() / "_static");
    std::ofstream(folder.path() / "_static" / "x.css") << "body { background: #ff0000 }";
    std::ofstream(folder.path() / "glossary.html") << "<p>Glossary</p>";
    writePage("leaving.html", "<link rel=\"stylesheet\" href=\"../_static/x.css\">"
                              "<link rel=\"stylesheet\" href=\"absent.css\">"
                              "<body style=\"margin:0\">" +
                                  placedLink("../glossary.html", 100) +
                                  placedLink("javascript:alert(1)", 140) + "</body>");
    const testsupport::LogRecorder log;
    const auto naming = [&log](const std::string &name) {
        std::vector<std::string> lines = log.lines();
        std::erase_if(
            lines, [&](const std::string &line) { return line.find(name) == std::string::npos; });
        return lines;
    };
    view->loadRequest(fileAddress(pages / "leaving.html"));
    waitForLoad(*view);
    view->reload();
    waitForLoad(*view);
    EXPECT_EQ(delegate.calls.back(), "finish");
    const std::vector<std::string> outsideSheet = naming("_static/x.css");
    ASSERT_EQ(outsideSheet.size(), 2u) << testing::PrintToString(log.lines());
    EXPECT_NE(outsideSheet[0].find("outside"), std::string::npos) << outsideSheet[0];
    const std::vector<std::string> absentSheet = naming("absent.css");
    ASSERT_EQ(absentSheet.size(), 2u) << testing::PrintToString(log.lines());
    EXPECT_NE(absentSheet[0].find("No such file"), std::string::npos) << absentSheet[0];

    delegate.calls.clear();
    tap({20, 100 + 8});
    tap({20, 140 + 8});
    const std::string notFollowed = "fail " + std::to_string(WebError::linkNotFollowed);
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"should glossary.html link", notFollowed,
                                        "should javascript:alert(1) link", notFollowed}));
    ASSERT_EQ(delegate.failures.size(), 2u);
    EXPECT_NE(delegate.failures[0].find((folder.path() / "glossary.html").string()),
              std::string::npos)
        << delegate.failures[0];
    EXPECT_NE(delegate.failures[0].find("outside"), std::string::npos) << delegate.failures[0];
    EXPECT_NE(delegate.failures[1].find("javascript:alert(1)"), std::string::npos)
        << delegate.failures[1];
    EXPECT_FALSE(view->isLoading());
    EXPECT_TRUE(isSameDocument(view->pageUrl(), fileAddress(pages / "leaving.html")));
}

// A reload of a page in a folder below the one first loaded keeps that folder: the page's links
// up into it still load in the view.
TEST_F(WebViewTest, AReloadKeepsTheFolderWhoseLinksLoadInTheView) {
    std::filesystem::create_directory(pages / "sub");
    std::ofstream(pages / "sub" / "inner.html")
        << "<body style=\"margin:0\">" + placedLink("../second.html", 10) + "</body>";
    writePage("outer.html",
              "<body style=\"margin:0\">" + placedLink("sub/inner.html", 10) + "</body>");
    view->loadRequest(fileAddress(pages / "outer.html"));
    waitForLoad(*view);
    tap({20, 10 + 8});
    waitForLoad(*view);
    view->reload();
    waitForLoad(*view);
    delegate.calls.clear();
    tap({20, 10 + 8});
    waitForLoad(*view);
    EXPECT_EQ(delegate.calls.back(), "finish");
    EXPECT_TRUE(isSameDocument(view->pageUrl(), fileAddress(pages / "second.html")))
        << view->pageUrl();
}

TEST_F(WebViewTest, RunsNoScripts) {
    EXPECT_EQ(view->stringByEvaluatingJavaScriptFromString("'ok'"), "");
}

// Under a limit of processes (ulimit -u): a view made when no thread can start fails its loads
// saying why; a view whose next page's trial cannot be started ahead says so in a line and tries
// the page all the same; the program goes on.
TEST(WebViewUnderALimitOfProcessesTest, WhatCannotStartIsSaidAndTheViewGoesOn) {
    if (!testsupport::isUnprivilegedChild()) {
        testsupport::runTestAsUnprivilegedUser();
        return;
    }
    RunLoop loop;
    RecordingDelegate delegate;
    testsupport::LogRecorder log;
    const auto makeView = [&] {
        auto made = std::make_shared<WebView>(
            platform::ui::Rect{{0, 0}, {320, 240}},
            WebView::Services{[&loop](std::function<void()> block) { loop.post(std::move(block)); },
                              [](const std::string &, std::function<void(bool)>) {},
                              {},
                              {}});
        made->setDelegate(&delegate);
        return made;
    };
    const std::string page = fileAddress(pagesFolder / "second.html");
    const std::string notAhead = "the next page's trial is not started ahead: ";
    {
        SCOPED_TRACE("no thread for the fetches");
        const testsupport::ScopedProcessLimit limit(testsupport::tasksOfThisUser());
        const std::shared_ptr<WebView> view = makeView();
        view->loadRequest(page);
        ASSERT_TRUE(loop.runUntil([&] { return !view->isLoading(); }, 60));
        EXPECT_EQ(delegate.calls.back(), "fail 2");
        EXPECT_EQ(delegate.failures.back(), std::string("No thread for the fetches could start: ") +
                                                std::strerror(EAGAIN) + ".");
        EXPECT_EQ(log.linesStartingWith(notAhead).size(), 1u);
    }
    {
        SCOPED_TRACE("no process for the next page's trial");
        const std::shared_ptr<WebView> view = makeView();
        delegate.calls.clear();
        {
            const testsupport::ScopedProcessLimit limit(testsupport::tasksOfThisUser());
            view->loadRequest(page);
        }
        ASSERT_TRUE(loop.runUntil([&] { return !view->isLoading(); }, 120));
        EXPECT_EQ(delegate.calls.back(), "finish");
        const std::vector<std::string> said = log.linesStartingWith(notAhead);
        ASSERT_EQ(said.size(), 2u);
        EXPECT_EQ(said.back(),
                  notAhead + WebPageTrial::findProgram().string() + ": " + std::strerror(EAGAIN));
    }
}

} // namespace
