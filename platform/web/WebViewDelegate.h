// What a web view tells the one who shows it: whether a load may start, and that the page's
// load started, finished (with its style sheets and pictures) or failed. A load that another
// one replaces, or that is stopped, fails with WebError::cancelled.
#pragma once

#include <string>

namespace platform::web {

class WebView;

enum class WebNavigationType { linkClicked = 0, other = 5 };

struct WebError {
    static constexpr int cancelled = -999;

    int code = 0;
    std::string localizedDescription;
};

class WebViewDelegate {
public:
    virtual ~WebViewDelegate() = default;

    virtual bool webViewShouldStartLoadWithRequest(WebView &, const std::string &url,
                                                   WebNavigationType) {
        (void)url;
        return true;
    }
    virtual void webViewDidStartLoad(WebView &) {}
    virtual void webViewDidFinishLoad(WebView &) {}
    virtual void webViewDidFailLoadWithError(WebView &, const WebError &) {}
};

} // namespace platform::web
