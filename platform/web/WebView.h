// A view that shows a web page: fetched (WebResourceFetcher) with its style sheets and
// pictures, laid out by litehtml at the view's width, drawn into the window's draw list, and
// scrolled by the wheel and by dragging. A tap on a link under the folder of the address last
// given to loadRequest (compared in one normalised form) loads it in the view, at the place its
// fragment names once laid out (FragmentTarget); an http, https or mailto link elsewhere goes to
// the desktop, any other is not followed and the delegate hears why. A page's style sheets and
// pictures are fetched side by side (its trial names those the page links and shows as it reads
// the page, before it waits for the first), and one whose server has not begun to answer within
// WebFetchLimits' few seconds is given up: the page shows without it. A style sheet or picture
// the page does not get is named in the log with why, once a load. A page loads resources
// only of its own kind (WebLoadPolicy). Before a page is shown, its first build, layout and frame
// run as a trial in a process of their own under a bound of processor time and of memory
// (WebPageTrial), which asks for the style sheets and pictures litehtml names as it goes; a page
// whose trial is killed or fails is not shown, and the delegate hears what the trial passed.
// Only a page's and its style sheets' bytes, the depth of imports and the pictures' pixels are
// checked beforehand (WebPageLimits); pictures share one budget of pixels, and whatever litehtml
// throws in the view (a relayout at another width) ends the page as a failure. The main loop
// runs on while the trial runs. Style sheets and pictures are kept for the life of the view (the
// pictures while they fit the budget), so pages that share them fetch them once; pages
// themselves are fetched at every load. No scripts run.
//
// The delegate hears of each load: it starts, then finishes once the page has passed its trial
// and everything it names has arrived (a picture that fails is left out), or fails with
// libcurl's code and message, or with WebError::pageNotShown and what the trial measured; a load
// replaced by another one or stopped fails with WebError::cancelled, and its trial ends at once;
// so does a load of a view that leaves its window (its tab left), which begins again once the
// view is in a window again, so that a view shown again shows its page. The page shown stays
// until a new one has passed its trial; a load that fails before (its page cannot be read, is
// larger than the page's bytes, or is refused by its trial) leaves it as it was, its links and
// its reload its own. Main thread only.
#pragma once

#include "platform/ui/View.h"
#include "platform/web/NormalisedAddress.h"
#include "platform/web/WebPageLimits.h"
#include "platform/web/WebPageTrial.h"
#include "platform/web/WebResourceFetcher.h"
#include "platform/web/WebViewDelegate.h"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace platform::web {

class WebView : public ui::View {
public:
    struct Services {
        // Where fetch results are delivered: the main run loop.
        WebResourceFetcher::Poster post;
        // Shows an address in the desktop's program for it; opened tells whether one took it.
        std::function<void(const std::string &url, std::function<void(bool opened)> finished)>
            openExternally;
        WebFetchLimits limits;
        WebPageLimits pageLimits;
    };

    // Results on the main run loop, outside links through xdg-open.
    static Services defaultServices();

    explicit WebView(const ui::Rect &frame = {});
    WebView(const ui::Rect &frame, Services services);
    ~WebView() override;

    // Not retained.
    void setDelegate(WebViewDelegate *delegate) { _delegate = delegate; }
    WebViewDelegate *delegate() const { return _delegate; }

    // Loads the address (after the delegate agreed), replacing a load that is running; its
    // folder becomes the one whose links stay in the view.
    void loadRequest(const std::string &url);
    // Loads the page shown again, at the place its address names, or, while none shows, the
    // address of the last load; the folder whose links stay in the view stays.
    void reload();
    void stopLoading();
    bool isLoading() const { return _loading; }
    // Whether a page is shown: one passed its trial, and none has failed since.
    bool showsPage() const;
    // The address of the current or last load as asked for; the page's own after redirects,
    // or, once a load whose page did not show has ended, the page's shown (when one is).
    const std::string &requestUrl() const { return _requestUrl; }
    const std::string &pageUrl() const { return _pageUrl; }

    bool scalesPageToFit() const { return _scalesPageToFit; }
    // Kept for the calling code: pages are always laid out at the view's width.
    void setScalesPageToFit(bool scales) { _scalesPageToFit = scales; }

    // The trial program's process started for the next page (when a load starts, and after the
    // first frame drawn once a page is in), waiting for it (for the tests that look at trials);
    // 0 when there is none.
    pid_t nextTrialProcess() const;

    // Scripts never run here: the answer is always empty.
    std::string stringByEvaluatingJavaScriptFromString(std::string_view script);

    // How far the page is scrolled, in points from its top, and its laid-out height.
    double contentOffset() const { return _contentOffset; }
    void setContentOffset(double offset);
    double contentHeight() const;

    void draw(ui::Canvas &canvas, const ui::Rect &frameInWindow, float alpha) override;
    void touchesBegan(const ui::TouchList &touches) override;
    void touchesMoved(const ui::TouchList &touches) override;
    void touchesEnded(const ui::TouchList &touches) override;
    void touchesCancelled(const ui::TouchList &touches) override;
    void scrollWheel(double deltaX, double deltaY) override;

protected:
    void layoutSubviews() override;
    void willMoveToWindow(ui::Window *window) override;
    void didMoveToWindow() override;

private:
    class Page;
    enum class ResourceKind { styleSheet, image };

    // A load the caller asks for makes its folder the scope, unless it keeps the scope.
    void navigate(const std::string &url, WebNavigationType type, bool keepsScope = false);
    void startLoad(const std::string &url);
    // A page or a resource: files beneath the scope's folder, the network through libcurl.
    void fetch(const std::string &url, WebFetchPurpose purpose,
               WebResourceFetcher::Completion completion, WebResourceFetcher::Prepare prepare = {});
    // Ends a running load as cancelled; true when there was one.
    bool abandonLoad();
    void pageArrived(const WebResource &resource);
    void loadFailed(const WebFetchFailure &failure);
    // Starts the trial program for the next page, unless one waits already.
    void prepareTrial();
    void startTrial();
    // The trial asks for a resource, or has ended.
    void trialWants(const std::string &url, ResourceKind kind);
    void trialEnded(Outcome<WebPageTrialMeasure> outcome);
    // Tells the trial, when it asked, what the container holds of the resource.
    void answerTrial(const std::string &url, ResourceKind kind);
    // The page being loaded (at the address) cannot be shown: the load ends, the page shown
    // stays as it was, and the delegate is told.
    void refuseLoad(const std::string &address, const std::string &why);
    // The page shown cannot be shown any more (litehtml threw on it): it is dropped and the
    // delegate told, at once or, while the window draws or lays out, from the run loop.
    void pageFailed(const std::string &why, bool reportLater);
    // Ends the load that is running, its trial and its fetches, with nothing shown of it.
    void endLoadNotShown();
    // Says in the log and to the delegate that the page at the address cannot be shown.
    void reportNotShown(const std::string &address, const std::string &why, bool reportLater);
    // Runs a step of litehtml's; whatever it throws ends the page (pageFailed). False then.
    bool survives(const std::function<void()> &step, bool reportLater);
    // Fetches the resource unless it is on its way or the page may not load it (then it has
    // failed).
    void wantResource(const std::string &url, ResourceKind kind);
    // Names in the log, with why, a resource the page does not get.
    void logNotLoaded(const std::string &url, ResourceKind kind, const std::string &why);
    void resourceArrived(const std::string &url, ResourceKind kind, const WebResource *resource);
    void finishIfComplete();
    void buildDocument();
    void layOut(bool reportLater = false);
    void followLink(const std::string &url);
    // A link to a place on the page shown scrolls there; false for any other link.
    bool scrollToFragment(const std::string &url);
    // Scrolls the laid-out page to the place the fragment names (FragmentTarget).
    void showPlace(std::string_view fragment);
    // Runs a completion for this view when it still exists.
    WebResourceFetcher::Completion forThisView(
        std::function<void(WebView &, const WebResource *, const WebFetchFailure *)> handle);

    Services _services;
    WebResourceFetcher _fetcher;
    std::unique_ptr<Page> _page;
    WebViewDelegate *_delegate = nullptr;
    std::string _requestUrl;
    std::string _pageUrl;
    // The address of the page shown, as asked for (what reload loads), and its own.
    std::string _shownRequestUrl;
    std::string _shownPageUrl;
    // The page's HTML as it arrived, what its trial tried.
    std::string _html;
    std::unique_ptr<WebPageTrial> _trial;
    std::unique_ptr<WebPageTrialProcess> _nextTrial;
    // Set when a trial has ended: the next frame drawn starts the process for the next page.
    bool _nextTrialAfterDrawing = false;
    // The folder of the last loadRequest's address.
    std::optional<NormalisedAddress> _scope;
    std::set<std::string> _pending;
    int _pendingStyleSheets = 0;
    // The pixels of the pictures this page has decoded.
    std::uint64_t _picturePixels = 0;
    // While the load of the page shown runs: the place its address names, shown at every
    // layout (pictures arriving move it).
    std::optional<std::string> _placeToShow;
    bool _needsLayout = false;
    bool _loading = false;
    // The load was ended because the view left its window: it begins again once the view is
    // in one.
    bool _resumesInWindow = false;
    bool _scalesPageToFit = false;
    double _contentOffset = 0;
    int _laidOutWidth = -1;
    int _laidOutHeight = -1;

    // The touch that is down: where it began and the offset then.
    ui::Point _touchStart;
    double _offsetAtTouchStart = 0;
    bool _dragging = false;
    std::string _clickedLink;
};

} // namespace platform::web
