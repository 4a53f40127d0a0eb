// The documentation tab's content: a web view inside a view of its own, with the hooks of an
// asset updater. It forwards its web view's delegate calls to its own delegate and logs every
// request it is asked about.
#pragma once

#include "app/documentation/PEBundleUpdater.h"
#include "platform/ui/View.h"
#include "platform/web/WebView.h"

#include <memory>
#include <string>

class UILocalCachingWebView : public platform::ui::View, public platform::web::WebViewDelegate {
public:
    explicit UILocalCachingWebView(const platform::ui::Rect &frame = {});
    UILocalCachingWebView(const platform::ui::Rect &frame,
                          platform::web::WebView::Services services);

    const std::string &localCacheURL() const { return _localCacheURL; }
    // Shows the address: the web view loads it, and the updater (when there is one) learns
    // its folder as the local assets' base and checks.
    void setLocalCacheURL(const std::string &url);
    // Always empty: setting it only tells the updater.
    const std::string &sourceURL() const { return _sourceURL; }
    void setSourceURL(const std::string &url);

    const std::shared_ptr<platform::web::WebView> &webView() const { return _webView; }
    const std::shared_ptr<PEBundleUpdater> &updater() const { return _updater; }
    void setUpdater(std::shared_ptr<PEBundleUpdater> updater) { _updater = std::move(updater); }
    // Not retained.
    platform::web::WebViewDelegate *delegate() const { return _delegate; }
    void setDelegate(platform::web::WebViewDelegate *delegate) { _delegate = delegate; }

    // --- the inner web view's delegate
    bool webViewShouldStartLoadWithRequest(platform::web::WebView &view, const std::string &url,
                                           platform::web::WebNavigationType type) override;
    void webViewDidStartLoad(platform::web::WebView &view) override;
    void webViewDidFinishLoad(platform::web::WebView &view) override;
    void webViewDidFailLoadWithError(platform::web::WebView &view,
                                     const platform::web::WebError &error) override;

private:
    std::string _localCacheURL;
    std::shared_ptr<platform::web::WebView> _webView;
    std::string _sourceURL;
    std::shared_ptr<PEBundleUpdater> _updater;
    platform::web::WebViewDelegate *_delegate = nullptr;
};
