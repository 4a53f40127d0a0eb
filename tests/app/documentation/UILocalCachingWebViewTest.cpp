/*
 * Tests UILocalCachingWebView, which holds a single inner web view that fills its frame. The inner
 * view's delegate calls reach the outer view's delegate, and each url it is asked to load is
 * logged. When a PEBundleUpdater is attached, the view also hands it the folders of the local and
 * source urls.
 */
#include "app/documentation/UILocalCachingWebView.h"

#include "tests/support/LogRecorder.h"

#include <gtest/gtest.h>

#include <vector>

using platform::web::WebError;
using platform::web::WebNavigationType;
using platform::web::WebView;

namespace {

// Records each delegate call as a string. A "should" call is marked by whether it came from the
// expected inner view, and is answered with answer.
class RecordingDelegate : public platform::web::WebViewDelegate {
public:
    bool webViewShouldStartLoadWithRequest(WebView &view, const std::string &url,
                                           WebNavigationType) override {
        calls.push_back(&view == inner ? "should " + url : "should from elsewhere");
        return answer;
    }
    void webViewDidStartLoad(WebView &) override { calls.push_back("start"); }
    void webViewDidFailLoadWithError(WebView &, const WebError &error) override {
        calls.push_back("fail " + std::to_string(error.code));
    }

    WebView *inner = nullptr;
    bool answer = true;
    std::vector<std::string> calls;
};

// Results of its loads are never delivered: only what happens at once is seen.
std::shared_ptr<UILocalCachingWebView> makeView() {
    // The first service drops every block it is handed, so no load ever reports a result. Only
    // what the view does synchronously can be observed.
    return std::make_shared<UILocalCachingWebView>(
        platform::ui::Rect{{0, 0}, {200, 100}},
        WebView::Services{[](std::function<void()>) {}, [](const std::string &, auto) {}, {}, {}});
}

TEST(UILocalCachingWebViewTest, TheWebViewFillsItAndItsCallsReachTheDelegateLogged) {
    auto view = makeView();
    ASSERT_EQ(view->subviews().size(), 1u);
    EXPECT_EQ(view->subviews()[0], view->webView());
    EXPECT_EQ(view->webView()->frame(), view->frame());
    EXPECT_EQ(view->webView()->autoresizingMask(), 18u);

    RecordingDelegate delegate;
    delegate.inner = view->webView().get();
    view->setDelegate(&delegate);
    testsupport::LogRecorder log;
    // Setting the local url starts a load at once. Stopping it is what produces the failure,
    // reported with the cancelled load's code -999.
    view->setLocalCacheURL("http://127.0.0.1:9/manual/index.html");
    view->webView()->stopLoading();
    EXPECT_EQ(view->localCacheURL(), "http://127.0.0.1:9/manual/index.html");
    EXPECT_EQ(delegate.calls,
              (std::vector<std::string>{"should http://127.0.0.1:9/manual/index.html", "start",
                                        "fail -999"}));
    // Only the url itself is written to the log.
    EXPECT_EQ(log.lines(), std::vector<std::string>{"http://127.0.0.1:9/manual/index.html"});

    // When the delegate refuses the request, the load never starts.
    delegate.answer = false;
    view->setLocalCacheURL("http://127.0.0.1:9/manual/modes.html");
    EXPECT_FALSE(view->webView()->isLoading());
}

TEST(UILocalCachingWebViewTest, TheUpdaterLearnsTheFoldersAndOnlyLogs) {
    auto view = makeView();
    // With no updater attached, the source url is dropped, and sourceURL reads empty.
    view->setSourceURL("http://source.invalid/docs/index.html"); // no updater: nothing
    EXPECT_EQ(view->sourceURL(), "");

    auto updater = std::make_shared<PEBundleUpdater>();
    view->setUpdater(updater);
    testsupport::LogRecorder log;
    view->setLocalCacheURL("http://127.0.0.1:9/manual/index.html");
    // The updater's local base is the url with its last path part removed: ".../manual/index.html"
    // becomes ".../manual". Setting it writes no "updating" line.
    EXPECT_EQ(updater->localAssetsBaseURL(), "http://127.0.0.1:9/manual");
    EXPECT_TRUE(log.linesStartingWith("updating").empty());

    // The source url and its folder go to the updater, and exactly one "updating" line is logged.
    // The view's own sourceURL stays empty even here.
    view->setSourceURL("http://source.invalid/docs/index.html");
    EXPECT_EQ(updater->sourceIndexURL(), "http://source.invalid/docs/index.html");
    EXPECT_EQ(updater->sourceAssetsBaseURL(), "http://source.invalid/docs");
    EXPECT_EQ(view->sourceURL(), "");
    EXPECT_EQ(log.linesStartingWith("updating").size(), 1u);
}

} // namespace
