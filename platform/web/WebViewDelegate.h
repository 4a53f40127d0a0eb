// What a web view tells the one who shows it: whether a load may start, and that the page's
// load started, finished (with its style sheets and pictures) or failed. A load that another
// one replaces, or that is stopped, fails with WebError::cancelled; a page that cannot be shown
// fails with WebError::pageNotShown, also after its load (when its layout fails later); a link
// the desktop did not open is told as a failure with WebError::desktopCannotOpen, and one the
// view does not follow with WebError::linkNotFollowed.
#pragma once

#include <string>

namespace platform::web {

class WebView;

enum class WebNavigationType { linkClicked = 0, other = 5 };

struct WebError {
    static constexpr int cancelled = -999;
    // The page arrived but cannot be shown: it passes a page limit, or the layout failed.
    static constexpr int pageNotShown = -1016;
    // A link for the desktop that no program of the desktop took (no load was running).
    static constexpr int desktopCannotOpen = -1002;
    // A link the view does not follow (a file outside its folder, an address of another kind):
    // nothing loads, the page shown stays, and the description says why.
    static constexpr int linkNotFollowed = 102;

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
