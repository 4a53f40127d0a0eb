// The web view's loads, layout, drawing and touches over litehtml.
#include "platform/web/WebView.h"

#include "platform/desktop/DesktopHandOff.h"
#include "platform/foundation/RunLoop.h"
#include "platform/image/PngFile.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/Window.h"
#include "platform/web/FragmentTarget.h"
#include "platform/web/WebDocumentContainer.h"
#include "platform/web/WebLoadPolicy.h"
#include "platform/web/WebPageTrialRun.h"
#include "platform/web/css/StyleSheetComments.h"

#include <algorithm>
#include <cmath>
#include <exception>

namespace platform::web {
namespace {

// How far a touch moves before it scrolls instead of tapping, in points.
constexpr double dragThreshold = 4;

// The trial's program, looked for once.
const std::filesystem::path &foundTrialProgram() {
    static const std::filesystem::path program = WebPageTrial::findProgram();
    return program;
}

} // namespace

class WebView::Page {
public:
    explicit Page(WebDocumentContainer::Hooks hooks) : container(std::move(hooks)) {}

    WebDocumentContainer container;
    litehtml::document::ptr document;
};

WebView::Services WebView::defaultServices() {
    return Services{[](std::function<void()> block) { RunLoop::postToMain(std::move(block)); },
                    [](const std::string &url, std::function<void(bool)> finished) {
                        openOnDesktop(url, std::move(finished));
                    },
                    {},
                    {}};
}

WebView::WebView(const ui::Rect &frame) : WebView(frame, defaultServices()) {}

WebView::WebView(const ui::Rect &frame, Services services)
    : View(frame), _services(std::move(services)), _fetcher(_services.post, _services.limits) {
    setBackgroundColour(ui::Colour{1, 1, 1, 1});
    setClipsToBounds(true);
    _page = std::make_unique<Page>(WebDocumentContainer::Hooks{
        [this](const std::string &url) { wantResource(url, ResourceKind::styleSheet); },
        [this](const std::string &url) { wantResource(url, ResourceKind::image); },
        [this](const std::string &url) { _clickedLink = url; },
        {},
        {}});
}

WebView::~WebView() = default;

std::string WebView::stringByEvaluatingJavaScriptFromString(std::string_view) {
    return {};
}

// --- loads

void WebView::loadRequest(const std::string &url) {
    navigate(url, WebNavigationType::other);
}

void WebView::reload() {
    // Not the address of a load that failed while a page showed: that page is what the user
    // sees. It may lie below the folder of the address first asked for: that stays the scope.
    const std::string address = showsPage() ? _shownRequestUrl : _requestUrl;
    if (!address.empty()) {
        navigate(address, WebNavigationType::other, true);
    }
}

void WebView::stopLoading() {
    _resumesInWindow = false;
    abandonLoad();
}

bool WebView::showsPage() const {
    return _page->document != nullptr;
}

void WebView::navigate(const std::string &url, WebNavigationType type, bool keepsScope) {
    if (_delegate && !_delegate->webViewShouldStartLoadWithRequest(*this, url, type)) {
        return;
    }
    if (type == WebNavigationType::other && !keepsScope) {
        const std::optional<NormalisedAddress> address = NormalisedAddress::of(url);
        _scope = address ? std::optional(address->folder()) : std::nullopt;
    } else {
        switch (targetOfLink(url, _scope)) {
        case LinkTarget::view:
            break;
        case LinkTarget::desktop:
            _services.openExternally(
                url, [view = std::weak_ptr<View>(weak_from_this()), url](bool opened) {
                    const std::shared_ptr<View> alive = view.lock();
                    auto *webView = static_cast<WebView *>(alive.get());
                    if (!opened && webView && webView->_delegate) {
                        webView->_delegate->webViewDidFailLoadWithError(
                            *webView, WebError{WebError::desktopCannotOpen,
                                               "No program of the desktop opens " + url + "."});
                    }
                });
            return;
        case LinkTarget::nowhere: {
            const std::string why = whyLinkIsNotFollowed(url, _scope);
            systemLog(LogLevel::warning, "a link to %s is not followed: %s", url.c_str(),
                      why.c_str());
            if (_delegate) {
                _delegate->webViewDidFailLoadWithError(*this,
                                                       WebError{WebError::linkNotFollowed, why});
            }
            return;
        }
        }
    }
    startLoad(url);
}

void WebView::startLoad(const std::string &url) {
    _resumesInWindow = false;
    abandonLoad();
    prepareTrial();
    _loading = true;
    _requestUrl = url;
    // The fragment is this view's to find in the page, and no fetcher's to send.
    fetch(
        url.substr(0, url.find('#')), WebFetchPurpose::page,
        forThisView([](WebView &view, const WebResource *resource, const WebFetchFailure *failure) {
            if (resource) {
                view.pageArrived(*resource);
            } else if (failure->code == WebError::pageNotShown) {
                view.refuseLoad(view._requestUrl, failure->message);
            } else {
                view.loadFailed(*failure);
            }
        }),
        [maximum = _services.pageLimits.maximumPageBytes](WebResource &resource) {
            if (resource.body.size() > maximum) {
                return std::optional(WebFetchFailure{WebError::pageNotShown,
                                                     "The page is larger than " +
                                                         std::to_string(maximum) + " bytes."});
            }
            return std::optional<WebFetchFailure>();
        });
    if (_delegate) {
        _delegate->webViewDidStartLoad(*this);
    }
}

void WebView::fetch(const std::string &url, WebFetchPurpose purpose,
                    WebResourceFetcher::Completion completion,
                    WebResourceFetcher::Prepare prepare) {
    // A local address is read beneath the scope's folder; one outside it reaches libcurl, which
    // refuses every scheme but http and https.
    if (const std::optional<NormalisedAddress> address = NormalisedAddress::of(url);
        address && address->scheme == "file" && _scope && address->isUnder(*_scope)) {
        _fetcher.fetchFile(_scope->path, address->path.substr(_scope->path.size()), url,
                           std::move(completion), std::move(prepare));
    } else {
        _fetcher.fetch(url, purpose, std::move(completion), std::move(prepare));
    }
}

bool WebView::abandonLoad() {
    if (!_loading) {
        return false;
    }
    _trial.reset();
    _fetcher.cancelAll();
    _pending.clear();
    _pendingStyleSheets = 0;
    _loading = false;
    _placeToShow.reset();
    if (_delegate) {
        _delegate->webViewDidFailLoadWithError(
            *this, WebError{WebError::cancelled, "The load was cancelled."});
    }
    return true;
}

WebResourceFetcher::Completion WebView::forThisView(
    std::function<void(WebView &, const WebResource *, const WebFetchFailure *)> handle) {
    return [view = std::weak_ptr<View>(weak_from_this()), handle = std::move(handle)](
               const WebResource *resource, const WebFetchFailure *failure) {
        if (const std::shared_ptr<View> alive = view.lock()) {
            handle(static_cast<WebView &>(*alive), resource, failure);
        }
    };
}

void WebView::pageArrived(const WebResource &resource) {
    _pageUrl = resource.url;
    _html = resource.body;
    WebDocumentContainer &container = _page->container;
    container.forgetFailures();
    // Pictures of earlier pages stay while they fit this page's budget too.
    _picturePixels = 0;
    if (container.imagePixels() > _services.pageLimits.maximumPicturePixels) {
        container.forgetImages();
    }
    startTrial();
}

pid_t WebView::nextTrialProcess() const {
    return _nextTrial ? _nextTrial->processId() : 0;
}

void WebView::prepareTrial() {
    if (_nextTrial && _nextTrial->waiting()) {
        return;
    }
    _nextTrial.reset();
    Outcome<std::unique_ptr<WebPageTrialProcess>> started =
        WebPageTrial::startProgram(foundTrialProgram());
    if (started) {
        _nextTrial = std::move(started).value();
    } else {
        // The next page's trial starts its own process then, or says why it cannot.
        systemLog(LogLevel::warning, "the next page's trial is not started ahead: %s",
                  started.error().c_str());
    }
}

void WebView::startTrial() {
    const auto wants = [this](ResourceKind kind) {
        return [this, kind](const std::string &url) { trialWants(url, kind); };
    };
    // The process started ahead, unless it has died since (its starter's thread ended, say): the
    // trial starts one then.
    std::unique_ptr<WebPageTrialProcess> ahead;
    if (_nextTrial && _nextTrial->waiting()) {
        ahead = std::move(_nextTrial);
    }
    _nextTrial.reset();
    _trial = std::make_unique<WebPageTrial>(
        foundTrialProgram(), std::move(ahead),
        WebPageTrialPage{_pageUrl, _html, static_cast<int>(bounds().size.width),
                         static_cast<int>(bounds().size.height),
                         _services.pageLimits.maximumImportDepth},
        _services.pageLimits, _services.post,
        WebPageTrial::Handlers{
            wants(ResourceKind::styleSheet), wants(ResourceKind::image),
            [this](Outcome<WebPageTrialMeasure> outcome) { trialEnded(std::move(outcome)); }});
}

void WebView::trialWants(const std::string &url, ResourceKind kind) {
    if (!_page->container.holds(url)) {
        wantResource(url, kind);
    }
    answerTrial(url, kind);
}

void WebView::answerTrial(const std::string &url, ResourceKind kind) {
    const WebDocumentContainer &container = _page->container;
    if (!_trial || !container.holds(url)) {
        return;
    }
    if (kind == ResourceKind::styleSheet) {
        _trial->answerStyleSheet(url, container.styleSheet(url));
    } else {
        _trial->answerImage(url, container.imageSize(url));
    }
}

void WebView::trialEnded(Outcome<WebPageTrialMeasure> outcome) {
    _trial.reset();
    // Once the window has drawn what this trial ended in, the process for the next page.
    _nextTrialAfterDrawing = true;
    if (!outcome) {
        refuseLoad(_pageUrl, outcome.error());
        return;
    }
    const WebPageTrialMeasure &measure = outcome.value();
    systemLog(LogLevel::info,
              "%s passed its trial: %.2f s, %llu MB, %llu things drawn; the page's bound %.2f s",
              _pageUrl.c_str(), measure.seconds,
              static_cast<unsigned long long>(measure.peakResidentBytes / 1'000'000),
              static_cast<unsigned long long>(measure.frame.draws), measure.boundSeconds);
    // The page passed: it replaces the one shown, at the place the address names once laid out.
    _contentOffset = 0;
    _placeToShow = fragmentOf(_requestUrl);
    _shownRequestUrl = _requestUrl;
    _shownPageUrl = _pageUrl;
    _page->container.setPageUrl(_pageUrl);
    buildDocument();
    finishIfComplete();
}

void WebView::loadFailed(const WebFetchFailure &failure) {
    _loading = false;
    _pending.clear();
    _pendingStyleSheets = 0;
    systemLog(LogLevel::warning, "cannot load %s: %s", _requestUrl.c_str(),
              failure.message.c_str());
    if (_delegate) {
        _delegate->webViewDidFailLoadWithError(*this, WebError{failure.code, failure.message});
    }
}

void WebView::refuseLoad(const std::string &address, const std::string &why) {
    endLoadNotShown();
    // The page shown is the view's page again: its links, its places and its reload.
    if (showsPage()) {
        _pageUrl = _shownPageUrl;
    }
    reportNotShown(address, why, false);
}

void WebView::pageFailed(const std::string &why, bool reportLater) {
    endLoadNotShown();
    _page->document.reset();
    _shownRequestUrl.clear();
    _laidOutWidth = -1;
    _needsLayout = false;
    setNeedsDisplay();
    reportNotShown(_pageUrl, why, reportLater);
}

void WebView::endLoadNotShown() {
    _trial.reset();
    _placeToShow.reset();
    if (_loading) {
        _fetcher.cancelAll();
        _pending.clear();
        _pendingStyleSheets = 0;
        _loading = false;
    }
}

void WebView::reportNotShown(const std::string &address, const std::string &why, bool reportLater) {
    systemLog(LogLevel::warning, "cannot show %s: %s", address.c_str(), why.c_str());
    const WebError error{WebError::pageNotShown, why};
    if (!reportLater) {
        if (_delegate) {
            _delegate->webViewDidFailLoadWithError(*this, error);
        }
        return;
    }
    // Not while the window draws or lays out its views: the delegate may show an alert.
    _services.post([view = std::weak_ptr<View>(weak_from_this()), error] {
        if (const std::shared_ptr<View> alive = view.lock()) {
            auto &webView = static_cast<WebView &>(*alive);
            if (webView._delegate) {
                webView._delegate->webViewDidFailLoadWithError(webView, error);
            }
        }
    });
}

bool WebView::survives(const std::function<void()> &step, bool reportLater) {
    try {
        step();
        return true;
    } catch (const std::exception &exception) {
        pageFailed(litehtmlFailure(exception.what()), reportLater);
    } catch (...) {
        pageFailed(litehtmlFailure(nullptr), reportLater);
    }
    return false;
}

void WebView::wantResource(const std::string &url, ResourceKind kind) {
    if (!_loading || _pending.contains(url)) {
        return;
    }
    const std::optional<NormalisedAddress> page = NormalisedAddress::of(_pageUrl);
    if (const std::optional<std::string> refusal =
            page ? resourceRefusal(*page, url, _scope)
                 : std::optional<std::string>("the page's own address cannot be read")) {
        logNotLoaded(url, kind, *refusal);
        _page->container.setFailed(url);
        return;
    }
    _pending.insert(url);
    if (kind == ResourceKind::styleSheet) {
        ++_pendingStyleSheets;
    }
    fetch(url, WebFetchPurpose::resource,
          forThisView([url, kind](WebView &view, const WebResource *resource,
                                  const WebFetchFailure *failure) {
              if (failure) {
                  view.logNotLoaded(url, kind, failure->message);
              }
              view.resourceArrived(url, kind, resource);
          }));
}

void WebView::logNotLoaded(const std::string &url, ResourceKind kind, const std::string &why) {
    systemLog(LogLevel::warning, "%s: the %s %s is not loaded: %s", _pageUrl.c_str(),
              kind == ResourceKind::styleSheet ? "style sheet" : "picture", url.c_str(),
              why.c_str());
}

void WebView::resourceArrived(const std::string &url, ResourceKind kind,
                              const WebResource *resource) {
    _pending.erase(url);
    WebDocumentContainer &container = _page->container;
    if (kind == ResourceKind::styleSheet) {
        --_pendingStyleSheets;
        const std::size_t maximum = _services.pageLimits.maximumStyleSheetBytes;
        if (!resource) {
            container.setFailed(url);
        } else if (resource->body.size() > maximum) {
            container.setFailed(url);
            const std::string why =
                "The page cannot be shown: one of its style sheets is larger than " +
                std::to_string(maximum) + " bytes.";
            // Asked for by the page's trial, or by the page that passed it and shows now.
            if (_trial) {
                refuseLoad(_pageUrl, why);
            } else {
                pageFailed(why, false);
            }
            return;
        } else {
            container.setStyleSheet(url, styleSheetWithoutComments(resource->body));
        }
        answerTrial(url, kind);
        // A sheet the built page names (its trial named them all before) builds it again, once,
        // when the last of them is in.
        if (!_trial && _page->document && _pendingStyleSheets == 0) {
            buildDocument();
        }
    } else {
        const std::uint64_t budget = _services.pageLimits.maximumPicturePixels;
        Outcome<RgbaImage> pixels =
            resource ? PngFile::decode(resource->body, url, budget - _picturePixels)
                     : Outcome<RgbaImage>(Failure{});
        if (pixels) {
            _picturePixels += std::uint64_t(pixels.value().width()) * pixels.value().height();
            container.setImage(url, ui::Image(std::move(pixels).value(), 1.0));
        } else {
            if (resource) {
                systemLog(LogLevel::warning, "%s", pixels.error().c_str());
            }
            container.setFailed(url);
        }
        answerTrial(url, kind);
        // A picture the built page names: laid out again when the window next draws, not once
        // for every picture. The page shown during a trial is not the one that named it.
        if (!_trial) {
            _needsLayout = true;
            setNeedsDisplay();
        }
    }
    finishIfComplete();
}

void WebView::finishIfComplete() {
    // A page is complete once it passed its trial, was built and has all it names.
    if (!_loading || !_pending.empty() || _trial || !_page->document) {
        return;
    }
    if (_needsLayout) {
        layOut();
    }
    if (!_loading) {
        return; // the layout failed
    }
    _loading = false;
    _placeToShow.reset();
    if (_delegate) {
        _delegate->webViewDidFinishLoad(*this);
    }
}

void WebView::willMoveToWindow(ui::Window *newWindow) {
    View::willMoveToWindow(newWindow);
    // Out of sight (its tab left), the page being loaded would only hold its trial.
    if (newWindow == nullptr && window() != nullptr && abandonLoad()) {
        _resumesInWindow = true;
    }
}

void WebView::didMoveToWindow() {
    View::didMoveToWindow();
    // Back in sight: the load that leaving ended begins again, as the delegate agreed to it;
    // else the view would stay blank, or on the page before, for good.
    if (window() != nullptr && _resumesInWindow) {
        startLoad(_requestUrl);
    }
}

// --- layout and drawing

void WebView::buildDocument() {
    WebDocumentContainer &container = _page->container;
    container.setClientSize(static_cast<int>(bounds().size.width),
                            static_cast<int>(bounds().size.height));
    _page->document.reset();
    _laidOutWidth = -1;
    container.beginBuild(_services.pageLimits.maximumImportDepth);
    if (!survives(
            [&] {
                _page->document = litehtml::document::createFromString(
                    _html.c_str(), &container, &WebDocumentContainer::sharedContext());
            },
            false)) {
        return;
    }
    if (_pendingStyleSheets == 0) {
        layOut();
    }
}

void WebView::layOut(bool reportLater) {
    _needsLayout = false;
    if (!_page->document || _pendingStyleSheets > 0) {
        return;
    }
    const int width = std::max(1, static_cast<int>(bounds().size.width));
    const int height = static_cast<int>(bounds().size.height);
    _page->container.setClientSize(width, height);
    if (!survives([&] { _page->document->render(width); }, reportLater)) {
        return;
    }
    _laidOutWidth = width;
    _laidOutHeight = height;
    if (_placeToShow) {
        showPlace(*_placeToShow);
    } else {
        setContentOffset(_contentOffset);
    }
    setNeedsDisplay();
}

void WebView::layoutSubviews() {
    View::layoutSubviews();
    if (_page->document && (static_cast<int>(bounds().size.width) != _laidOutWidth ||
                            static_cast<int>(bounds().size.height) != _laidOutHeight)) {
        layOut(true);
    }
}

double WebView::contentHeight() const {
    return _page->document && _laidOutWidth >= 0 ? _page->document->height() : 0;
}

void WebView::setContentOffset(double offset) {
    const double largest = std::max(0.0, contentHeight() - bounds().size.height);
    setDrawn(_contentOffset, std::clamp(offset, 0.0, largest));
}

void WebView::draw(ui::Canvas &canvas, const ui::Rect &frameInWindow, float alpha) {
    View::draw(canvas, frameInWindow, alpha);
    if (_nextTrialAfterDrawing) {
        // After this frame: the program's start would compete with drawing the page just in.
        // A link followed later is then tried at once.
        _nextTrialAfterDrawing = false;
        _services.post([view = std::weak_ptr<View>(weak_from_this())] {
            if (const std::shared_ptr<View> alive = view.lock()) {
                static_cast<WebView &>(*alive).prepareTrial();
            }
        });
    }
    if (_needsLayout) {
        layOut(true);
    }
    if (!_page->document || _laidOutWidth < 0) {
        return;
    }
    const int left = static_cast<int>(std::lround(frameInWindow.origin.x));
    const int top = static_cast<int>(std::lround(frameInWindow.origin.y));
    const litehtml::position clip(left, top, static_cast<int>(frameInWindow.size.width),
                                  static_cast<int>(frameInWindow.size.height));
    canvas.pushClip(frameInWindow);
    _page->container.beginDrawing(canvas, alpha);
    survives(
        [&] {
            _page->document->draw(0, left, top - static_cast<int>(std::lround(_contentOffset)),
                                  &clip);
        },
        true);
    _page->container.endDrawing();
    canvas.popClip();
}

// --- touches

void WebView::touchesBegan(const ui::TouchList &touches) {
    _touchStart = touches.front()->locationInView(this);
    _offsetAtTouchStart = _contentOffset;
    _dragging = false;
}

void WebView::touchesMoved(const ui::TouchList &touches) {
    const ui::Point location = touches.front()->locationInView(this);
    const double dy = _touchStart.y - location.y;
    if (!_dragging &&
        std::hypot(location.x - _touchStart.x, location.y - _touchStart.y) > dragThreshold) {
        _dragging = true;
    }
    if (_dragging) {
        setContentOffset(_offsetAtTouchStart + dy);
    }
}

void WebView::touchesEnded(const ui::TouchList &touches) {
    if (_dragging || !_page->document || _laidOutWidth < 0) {
        _dragging = false;
        return;
    }
    const ui::Point location = touches.front()->locationInView(this);
    const int x = static_cast<int>(location.x);
    const int y = static_cast<int>(location.y + _contentOffset);
    litehtml::position::vector redraw;
    _clickedLink.clear();
    // The link is followed once litehtml is done with the click: following it may replace
    // the document.
    const bool took = survives(
        [&] {
            _page->document->on_lbutton_down(x, y, static_cast<int>(location.x),
                                             static_cast<int>(location.y), redraw);
            _page->document->on_lbutton_up(x, y, static_cast<int>(location.x),
                                           static_cast<int>(location.y), redraw);
        },
        false);
    if (!took) {
        return;
    }
    if (!_clickedLink.empty()) {
        followLink(std::exchange(_clickedLink, std::string()));
    }
}

void WebView::touchesCancelled(const ui::TouchList &) {
    _dragging = false;
}

void WebView::scrollWheel(double, double deltaY) {
    setContentOffset(_contentOffset + deltaY);
}

void WebView::followLink(const std::string &url) {
    if (!scrollToFragment(url)) {
        navigate(url, WebNavigationType::linkClicked);
    }
}

bool WebView::scrollToFragment(const std::string &url) {
    const std::optional<std::string> fragment = fragmentOf(url);
    // litehtml spells the page's own address its own way ("file:/m/a.html#b" in a page loaded
    // as "file:///m/a.html").
    if (!fragment || !isSameDocument(url, _pageUrl) || !_page->document) {
        return false;
    }
    showPlace(*fragment);
    // A picture still to come moves the place the user chose now.
    if (_placeToShow) {
        _placeToShow = fragment;
    }
    return true;
}

void WebView::showPlace(std::string_view fragment) {
    const litehtml::element::ptr target = fragmentTarget(_page->document->root(), fragment);
    // A place nothing follows lies at the page's end; a fragment that names nothing, its top.
    setContentOffset(target ? topInPage(target).value_or(contentHeight()) : 0);
}

} // namespace platform::web
