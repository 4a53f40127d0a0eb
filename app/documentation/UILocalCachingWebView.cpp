// The caching view: its web view, the updater's hooks and the forwarded delegate calls.
#include "app/documentation/UILocalCachingWebView.h"

#include "platform/log/SystemLog.h"
#include "platform/ui/AutoresizingMask.h"

using platform::web::WebError;
using platform::web::WebNavigationType;
using platform::web::WebView;

namespace {

// The address without its last path component.
std::string folderOf(const std::string &url) {
    const std::size_t slash = url.rfind('/');
    return slash == std::string::npos ? std::string() : url.substr(0, slash);
}

} // namespace

UILocalCachingWebView::UILocalCachingWebView(const platform::ui::Rect &frame)
    : UILocalCachingWebView(frame, WebView::defaultServices()) {}

// The web view fills this view, resizes with it and reports to it, and this view passes the calls
// on to its own delegate.
UILocalCachingWebView::UILocalCachingWebView(const platform::ui::Rect &frame,
                                             WebView::Services services)
    : View(frame), _webView(std::make_shared<WebView>(frame, std::move(services))) {
    _webView->setAutoresizingMask(platform::ui::flexibleWidth | platform::ui::flexibleHeight);
    _webView->setContentMode(platform::ui::ContentMode::scaleToFill);
    _webView->setDelegate(this);
    addSubview(_webView);
}

// The address is kept and loaded; the updater gets the folder as its local base before it checks.
void UILocalCachingWebView::setLocalCacheURL(const std::string &url) {
    _localCacheURL = url;
    _webView->loadRequest(url);
    if (_updater) {
        _updater->setLocalAssetsBaseURL(folderOf(url));
        _updater->checkAndUpdate();
    }
}

// Nothing is kept here; without an updater the address is dropped.
void UILocalCachingWebView::setSourceURL(const std::string &url) {
    if (_updater) {
        _updater->setSourceIndexURL(url);
        _updater->setSourceAssetsBaseURL(folderOf(url));
        _updater->checkAndUpdate();
    }
}

// Every request is logged; with no delegate every load is allowed.
bool UILocalCachingWebView::webViewShouldStartLoadWithRequest(WebView &view, const std::string &url,
                                                              WebNavigationType type) {
    platform::systemLog(platform::LogLevel::info, "%s", url.c_str());
    return _delegate ? _delegate->webViewShouldStartLoadWithRequest(view, url, type) : true;
}

// Without a delegate the event is dropped, as for the finish and failure below.
void UILocalCachingWebView::webViewDidStartLoad(WebView &view) {
    if (_delegate) {
        _delegate->webViewDidStartLoad(view);
    }
}

void UILocalCachingWebView::webViewDidFinishLoad(WebView &view) {
    if (_delegate) {
        _delegate->webViewDidFinishLoad(view);
    }
}

void UILocalCachingWebView::webViewDidFailLoadWithError(WebView &view, const WebError &error) {
    if (_delegate) {
        _delegate->webViewDidFailLoadWithError(view, error);
    }
}
