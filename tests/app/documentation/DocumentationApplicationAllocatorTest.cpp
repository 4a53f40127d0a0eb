#include "app/documentation/DocumentationApplicationAllocator.h"

#include "app/tabs/ApplicationTabEnvironment.h"
#include "platform/bundle/Bundle.h"
#include "platform/desktop/UrlOpener.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/ChoicePanel.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Window.h"
#include "platform/web/FileAddress.h"
#include "tests/support/LogRecorder.h"
#include "tests/support/OffscreenWindow.h"
#include "tests/support/PageTrialProcesses.h"
#include "tests/support/ProductBundles.h"
#include "tests/support/RecordingDesktopPrograms.h"
#include "tests/support/ReferenceImage.h"
#include "tests/support/ServedProductBundle.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>

using platform::RgbaImage;
using platform::ui::Touch;
using platform::web::fileAddress;

namespace {

using testsupport::magnetometerBundle;
const std::filesystem::path referenceFolder =
    VORLUND_SOURCE_DIR "/tests/app/documentation/reference";

// Two addresses no page names, whose first requests the server holds (never answers): the
// manual's page, and a style sheet of a page its trial asks for.
const std::string heldPage = "/manual/index.html?held";
const std::string heldStyleSheet = "/manual/style.css?held";

// A copy of the magnetometer bundle whose manual a local server serves, with "M_DOC_LINK"
// naming the manual there (ServedProductBundle); the tab's view in a 320 x 480 window; outside
// links reach a recording xdg-open.
class DocumentationApplicationAllocatorTest : public ::testing::Test {
protected:
    void SetUp() override {
        bundle = std::make_unique<platform::Bundle>(served.path());

        window = testsupport::openOffscreenWindow({320, 480});
        ASSERT_TRUE(window);
        allocator = makeAllocator(bundle->infoString("M_DOC_LINK").value_or(""));
    }

    // An allocator of the manual at the address.
    std::unique_ptr<DocumentationApplicationAllocator> makeAllocator(const std::string &address) {
        return std::make_unique<DocumentationApplicationAllocator>(
            address, DocumentationApplicationAllocator::Services{
                         bundle.get(),
                         {[this](std::function<void()> block) { loop.post(std::move(block)); },
                          [this](const std::string &url, std::function<void(bool)> finished) {
                              opener.open(url, std::move(finished));
                          },
                          {},
                          {}},
                         [this](bool visible) {
                             indicator = visible;
                             indicatorChanges.push_back(visible);
                         }});
    }

    // The tab shows its content view over the whole window.
    std::shared_ptr<platform::ui::View> show() {
        std::shared_ptr<platform::ui::View> view = allocator->allocInitView();
        view->setFrame(window->rootView()->bounds());
        window->rootView()->addSubview(view);
        window->rootView()->layoutIfNeeded();
        return view;
    }

    platform::web::WebView &webView() { return *allocator->applicationView()->webView(); }

    void waitForLoad() {
        ASSERT_TRUE(loop.runUntil([&] { return !webView().isLoading(); }, 60));
    }

    std::vector<std::string> requests() const { return served.requests(); }
    // Runs the loop until the server has the request ("GET <path> <status>").
    void waitForRequest(const std::string &line) {
        ASSERT_TRUE(loop.runUntil(
            [&] {
                const std::vector<std::string> answered = requests();
                return std::ranges::find(answered, line) != answered.end();
            },
            60))
            << line;
    }

    int alertsShown() const {
        int count = 0;
        for (const auto &view : window->rootView()->subviews()) {
            count += dynamic_cast<platform::ui::ChoicePanel *>(view.get()) != nullptr;
        }
        return count;
    }

    void tap(platform::ui::Point point) { testsupport::tap(*window, point); }

    testsupport::TemporaryFolder folder;
    testsupport::ServedProductBundle served{
        magnetometerBundle, folder.path(), {heldPage, heldStyleSheet}};
    testsupport::RecordingDesktopPrograms programs{folder.path()};
    platform::RunLoop loop;
    // Outside links report on the loop; the launcher waits for xdg-open before it goes.
    platform::ProcessLauncher launcher{
        [this](std::function<void()> block) { loop.post(std::move(block)); }};
    platform::UrlOpener opener{launcher};
    std::unique_ptr<platform::Bundle> bundle;
    std::unique_ptr<platform::ui::Window> window;
    std::unique_ptr<DocumentationApplicationAllocator> allocator;
    bool indicator = false;
    std::vector<bool> indicatorChanges;
};

TEST_F(DocumentationApplicationAllocatorTest, ShowsTheManualFetchingEachFileOnce) {
    const auto view = show();
    EXPECT_TRUE(indicator);
    EXPECT_TRUE(webView().isLoading());
    waitForLoad();
    EXPECT_EQ(indicatorChanges, (std::vector<bool>{true, false}));
    EXPECT_EQ(requests(),
              (std::vector<std::string>{"GET /manual/index.html 200", "GET /manual/style.css 200",
                                        "GET /manual/needle.png 200"}));
    EXPECT_EQ(allocator->createApplication({}, {}, view.get()), nullptr);

    const RgbaImage frame = testsupport::drawnFrame(*window);
    EXPECT_TRUE(testsupport::matchesReference(frame, referenceFolder, "manual-index.png"));
    // The style sheet's title band, and the picture's own background inside its frame.
    EXPECT_TRUE(testsupport::closeTo(frame.pixel(300, 5), testsupport::pixelOf(0x203c64ff)));
    EXPECT_TRUE(testsupport::closeTo(frame.pixel(125, 130), testsupport::pixelOf(0xecf0f6ff)));

    // The tab asks at every appearance: the same view, nothing fetched again.
    EXPECT_EQ(allocator->allocInitView(), view);
    loop.runFor(0.3);
    EXPECT_EQ(requests().size(), 3u);

    // The refresh button loads the page again; its style sheet and picture are kept.
    allocator->refresh();
    waitForLoad();
    EXPECT_EQ(requests().size(), 4u);
    EXPECT_EQ(requests().back(), "GET /manual/index.html 200");
    EXPECT_EQ(indicatorChanges, (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(alertsShown(), 0);
}

TEST_F(DocumentationApplicationAllocatorTest, ManualLinksStayInTheViewOthersGoToTheBrowser) {
    std::ofstream(served.path() / "manual" / "links.html")
        << "<html><body style=\"margin:0\">"
           "<a style=\"position:absolute;left:10px;top:10px\" href=\"modes.html\">Modes</a>"
           "<a style=\"position:absolute;left:10px;top:50px\" "
           "href=\"http://elsewhere.invalid/more.html\">More</a></body></html>";
    show();
    waitForLoad();
    webView().loadRequest(served.url("/manual/links.html"));
    waitForLoad();

    tap({20, 58});
    ASSERT_TRUE(loop.runUntil([&] { return programs.ran("xdg-open"); }, 60));
    EXPECT_EQ(programs.recorded("xdg-open"),
              std::vector<std::string>{"http://elsewhere.invalid/more.html"});
    EXPECT_FALSE(webView().isLoading());

    tap({20, 18});
    EXPECT_TRUE(webView().isLoading());
    waitForLoad();
    EXPECT_EQ(webView().pageUrl(), served.url("/manual/modes.html"));
    EXPECT_EQ(requests().back(), "GET /manual/hud.png 200");
    EXPECT_EQ(alertsShown(), 0);
}

// xdg-open is there but finds no browser: the alert says so, as the other screens do.
TEST_F(DocumentationApplicationAllocatorTest, AnOutsideLinkNoProgramTookShowsTheBrowserAlert) {
    programs.setExitStatus("3");
    std::ofstream(served.path() / "manual" / "out.html")
        << "<html><body style=\"margin:0\"><a style=\"position:absolute;left:10px;top:10px\" "
           "href=\"http://elsewhere.invalid/more.html\">More</a></body></html>";
    show();
    waitForLoad();
    webView().loadRequest(served.url("/manual/out.html"));
    waitForLoad();
    tap({20, 18});
    ASSERT_TRUE(loop.runUntil([&] { return allocator->currentAlert() != nullptr; }, 60));
    EXPECT_EQ(allocator->currentAlert()->title(), "Browser not configured");
    EXPECT_EQ(alertsShown(), 1);
    EXPECT_EQ(webView().pageUrl(), served.url("/manual/out.html"));
    // A shown alert keeps itself until dismissed.
    allocator->currentAlert()->dismissWithClickedButtonIndex(0);
    EXPECT_EQ(alertsShown(), 0);
}

// A link out of the manual's folder is not followed: the alert says why, over the page, which
// stays, with nothing written over it. One not followed while the next page loads leaves that
// load running, its indicator shown.
TEST_F(DocumentationApplicationAllocatorTest, ALinkOutOfTheFolderShowsWhyOverThePage) {
    std::ofstream(served.path() / "manual" / "leaving.html")
        << "<html><body style=\"margin:0\"><a style=\"position:absolute;left:10px;top:10px\" "
           "href=\"../Info.plist\">Settings</a><a "
           "style=\"position:absolute;left:10px;top:50px\" href=\"javascript:void(0)\">Script</a>"
           "</body></html>";
    show();
    waitForLoad();
    webView().loadRequest(fileAddress(served.path() / "manual" / "leaving.html"));
    waitForLoad();
    tap({20, 18});
    ASSERT_NE(allocator->currentAlert(), nullptr);
    EXPECT_EQ(alertsShown(), 1);
    EXPECT_EQ(allocator->currentAlert()->title(), "Cannot Open Page");
    const std::string message = allocator->currentAlert()->message();
    EXPECT_NE(message.find((served.path() / "Info.plist").string()), std::string::npos) << message;
    EXPECT_NE(message.find("outside"), std::string::npos) << message;
    EXPECT_TRUE(allocator->failureLabel()->isHidden());
    EXPECT_FALSE(webView().isLoading());
    EXPECT_GT(webView().contentHeight(), 0);
    // A shown alert keeps itself until dismissed.
    allocator->currentAlert()->dismissWithClickedButtonIndex(0);
    EXPECT_EQ(alertsShown(), 0);

    webView().loadRequest(served.url("/manual/index.html?delay=1"));
    tap({20, 58});
    ASSERT_NE(allocator->currentAlert(), nullptr);
    EXPECT_TRUE(webView().isLoading());
    EXPECT_TRUE(indicator);
    allocator->currentAlert()->dismissWithClickedButtonIndex(0);
    waitForLoad();
    EXPECT_FALSE(indicator);
    EXPECT_EQ(webView().pageUrl(), served.url("/manual/index.html?delay=1"));
}

TEST_F(DocumentationApplicationAllocatorTest, EachFailureShowsOneAlertAndAReplacedLoadNone) {
    show();
    waitForLoad();
    // Replaced while it runs: cancelled, silently.
    webView().loadRequest(served.url("/manual/modes.html?delay=1"));
    webView().loadRequest(served.url("/manual/index.html"));
    waitForLoad();
    EXPECT_EQ(alertsShown(), 0);

    served.stopServing();
    allocator->refresh();
    waitForLoad();
    EXPECT_EQ(alertsShown(), 1);
    ASSERT_NE(allocator->currentAlert(), nullptr);
    EXPECT_EQ(allocator->currentAlert()->title(), "Cannot Open Page");
    // A sentence of the product's own, then the cause on the next line.
    const std::string message = allocator->currentAlert()->message();
    EXPECT_EQ(message.rfind("The manual could not be loaded.\n", 0), 0u) << message;
    EXPECT_NE(message.find("127.0.0.1"), std::string::npos) << message;
    // The page shown stays as it was, with nothing written over it.
    EXPECT_TRUE(webView().showsPage());
    EXPECT_TRUE(allocator->failureLabel()->isHidden());
    ASSERT_EQ(allocator->currentAlert()->numberOfButtons(), 1);
    EXPECT_EQ(allocator->currentAlert()->buttonTitleAtIndex(0), "OK");
    EXPECT_FALSE(indicator);

    // The next failure shows one more, beside the first.
    platform::ui::AlertView *first = allocator->currentAlert();
    allocator->refresh();
    waitForLoad();
    EXPECT_EQ(alertsShown(), 2);
    EXPECT_FALSE(indicator);
    // Shown alerts keep themselves until dismissed.
    allocator->currentAlert()->dismissWithClickedButtonIndex(0);
    first->dismissWithClickedButtonIndex(0);
    EXPECT_EQ(alertsShown(), 0);
}

// A first page that cannot be fetched leaves no page: once the alert is gone, its words stay
// written over the empty page, inside the window, until a page shows.
TEST_F(DocumentationApplicationAllocatorTest, AFailedFirstPageLeavesTheAlertsWordsOnTheEmptyPage) {
    served.stopServing();
    show();
    waitForLoad();
    ASSERT_NE(allocator->currentAlert(), nullptr);
    const std::string message = allocator->currentAlert()->message();
    allocator->currentAlert()->dismissWithClickedButtonIndex(0);
    EXPECT_FALSE(webView().showsPage());
    EXPECT_FALSE(allocator->failureLabel()->isHidden());
    EXPECT_EQ(allocator->failureLabel()->text(), message);
    EXPECT_LE(allocator->failureLabel()->frame().right(), 320);

    // The bundle's own copy of the manual shows: the words go.
    webView().loadRequest(fileAddress(served.path() / "manual" / "index.html"));
    waitForLoad();
    EXPECT_EQ(alertsShown(), 0);
    EXPECT_TRUE(allocator->failureLabel()->isHidden());
}

// Another tab chosen takes this tab's view out of the window (ApplicationTabViewController), and
// the tab chosen again puts it back. Left at any moment of its page's load, the load ends there
// with its trial, the indicator goes out and no alert comes; back in the window, the load begins
// again and the page shows, its trial the only one. A page that is in stays as it is.
TEST_F(DocumentationApplicationAllocatorTest, ATabLeftWhileItsPageLoadsShowsThePageWhenBack) {
    // The manual's page, but with the style sheet whose first request is held.
    {
        std::ifstream index(served.path() / "manual" / "index.html");
        std::string page(std::istreambuf_iterator<char>(index), {});
        const std::string sheet = "href=\"style.css\"";
        ASSERT_NE(page.find(sheet), std::string::npos);
        page.replace(page.find(sheet), sheet.size(),
                     "href=\"" + heldStyleSheet.substr(heldStyleSheet.rfind('/') + 1) + "\"");
        std::ofstream(served.path() / "manual" / "held-sheet.html") << page;
    }
    const struct {
        const char *moment;
        std::string path;
        // Runs the loop until that moment of the page's load.
        std::function<void()> reach;
        // Whether a load runs then, for leaving to end.
        bool ended;
    } cases[] = {
        {"before the page is fetched", "/manual/index.html", [] {}, true},
        {"while the page is fetched", heldPage,
         [this] { waitForRequest("GET " + heldPage + " held"); }, true},
        {"while the page's trial runs", "/manual/held-sheet.html",
         [this] {
             waitForRequest("GET " + heldStyleSheet + " held");
             EXPECT_FALSE(testsupport::pageTrialsOf().empty());
         },
         true},
        {"once the page is in", "/manual/index.html", [this] { waitForLoad(); }, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.moment);
        allocator = makeAllocator(served.url(c.path));
        indicatorChanges.clear();
        const auto view = show();
        ASSERT_NO_FATAL_FAILURE(c.reach());
        const std::size_t asked = requests().size();

        view->removeFromSuperview();
        EXPECT_FALSE(webView().isLoading());
        EXPECT_FALSE(indicator);
        EXPECT_TRUE(testsupport::onlyWaitingTrialsLeft({webView().nextTrialProcess()}));

        show();
        EXPECT_EQ(webView().isLoading(), c.ended);
        waitForLoad();
        EXPECT_EQ(indicatorChanges, (c.ended ? std::vector<bool>{true, false, true, false}
                                             : std::vector<bool>{true, false}));
        EXPECT_TRUE(testsupport::matchesReference(testsupport::drawnFrame(*window), referenceFolder,
                                                  "manual-index.png"));
        EXPECT_TRUE(testsupport::onlyWaitingTrialsLeft({webView().nextTrialProcess()}));
        EXPECT_EQ(alertsShown(), 0);
        EXPECT_TRUE(allocator->failureLabel()->isHidden());
        if (!c.ended) {
            EXPECT_EQ(requests().size(), asked) << "nothing fetched again";
        }
        view->removeFromSuperview();
    }
}

TEST_F(DocumentationApplicationAllocatorTest, AnAddressWithoutSchemeIsAFileOfTheBundle) {
    const DocumentationApplicationAllocator relative(
        "manual/index.html", DocumentationApplicationAllocator::Services{bundle.get(), {}, {}});
    EXPECT_EQ(relative.documentationAddress(), fileAddress(served.path() / "manual/index.html"));
    const DocumentationApplicationAllocator none("", {bundle.get(), {}, {}});
    EXPECT_EQ(none.documentationAddress(), "");
}

} // namespace

namespace {

// The program's own wiring: results on the main run loop, the indicator on the tab
// environment's status bar; the manual read from the bundle's files.
TEST(DocumentationApplicationAllocatorDefaultsTest, TheStatusBarShowsActivityWhileTheManualLoads) {
    platform::RunLoop loop;
    platform::ui::StatusBar bar([] { return std::string("12:00"); });
    ApplicationTabEnvironment &environment = ApplicationTabEnvironment::current();
    const ApplicationTabEnvironment saved = environment;
    environment.statusBar = &bar;

    DocumentationApplicationAllocator allocator(
        fileAddress(magnetometerBundle / "manual" / "index.html"));
    allocator.allocInitView();
    platform::web::WebView &view = *allocator.applicationView()->webView();
    EXPECT_TRUE(bar.isNetworkActivityIndicatorVisible());
    EXPECT_TRUE(loop.runUntil([&] { return !view.isLoading(); }, 60));
    EXPECT_FALSE(bar.isNetworkActivityIndicatorVisible());
    EXPECT_GT(view.contentHeight(), 300);
    environment = saved;
}

// A manual file that is not there, with no window to show the alert in: the log says what the
// alert would, the sentence first, then the file and the system's reason.
TEST(DocumentationApplicationAllocatorDefaultsTest, AManualThatCannotBeReadIsSaidInWords) {
    platform::RunLoop loop;
    testsupport::TemporaryFolder folder;
    std::filesystem::create_directories(folder.path() / "manual");
    testsupport::LogRecorder log;
    DocumentationApplicationAllocator allocator(
        fileAddress(folder.path() / "manual" / "index.html"));
    allocator.allocInitView();
    platform::web::WebView &view = *allocator.applicationView()->webView();
    ASSERT_TRUE(loop.runUntil([&] { return !view.isLoading(); }, 60));
    const std::vector<std::string> lines = log.lines();
    EXPECT_NE(std::ranges::find(lines, "Cannot Open Page: The manual could not be loaded.\n"
                                       "index.html: No such file or directory"),
              lines.end())
        << testing::PrintToString(lines);
}

} // namespace
