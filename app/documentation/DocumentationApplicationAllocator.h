// The documentation tab's allocator: it hands out one caching web view of the manual, made at
// the first request and kept, and makes no application. As the view's delegate it shows the
// status bar's network activity indicator while a page loads and an alert when one fails (a
// load replaced by another fails silently): a sentence, then the cause, which stay written over
// the empty page once the alert is gone; a page that still shows (the failed load was a link's,
// or a refresh's) stays as it was, usable, with nothing written over it. A link the view does
// not follow shows the alert with the cause alone, over the page, which stays.
#pragma once

#include "app/documentation/UILocalCachingWebView.h"
#include "app/tabs/ApplicationTabViewAllocator.h"
#include "app/tabs/MApplicationViewDelegate.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/web/WebView.h"

#include <functional>
#include <memory>
#include <string>

namespace platform {
class Bundle;
}

class DocumentationApplicationAllocator : public ApplicationTabViewAllocator,
                                          public MApplicationViewDelegate,
                                          public platform::web::WebViewDelegate {
public:
    static constexpr const char *alertTitle = "Cannot Open Page";

    struct Services {
        // The bundle an address without a scheme is a file of.
        const platform::Bundle *mainBundle;
        platform::web::WebView::Services web;
        // Shows or hides the network activity indicator.
        std::function<void(bool visible)> networkActivity;
    };

    // Over the main bundle, the status bar of the tab environment and the web view's own
    // services.
    explicit DocumentationApplicationAllocator(std::string productURL);
    DocumentationApplicationAllocator(std::string productURL, Services services);

    // The address the view loads: the product address when it has a scheme, else the file of
    // that name in the main bundle; empty when there is neither.
    std::string documentationAddress() const;

    // The same view at every call; the first call makes it, which loads the manual.
    std::shared_ptr<platform::ui::View> allocInitView() override;
    vorlund::MApplication *
    createApplication(vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> context,
                      vorlund::Reference window, platform::ui::View *object) override;
    // Loads the page shown again, unless a load is running.
    void refresh();

    const std::shared_ptr<UILocalCachingWebView> &applicationView() const {
        return _applicationView;
    }
    // The last failure's alert while it is shown.
    platform::ui::AlertView *currentAlert() const;
    // Over the empty page the failure of its load left, what the alert said; hidden while
    // a page shows. Words only: taps go past them.
    const std::shared_ptr<platform::ui::Label> &failureLabel() const { return _failureLabel; }

    bool webViewShouldStartLoadWithRequest(platform::web::WebView &, const std::string &,
                                           platform::web::WebNavigationType) override {
        return true;
    }
    void webViewDidStartLoad(platform::web::WebView &view) override;
    void webViewDidFinishLoad(platform::web::WebView &view) override;
    void webViewDidFailLoadWithError(platform::web::WebView &view,
                                     const platform::web::WebError &error) override;

private:
    std::string _url;
    Services _services;
    std::shared_ptr<UILocalCachingWebView> _applicationView;
    std::weak_ptr<platform::ui::AlertView> _alert;
    std::shared_ptr<platform::ui::Label> _failureLabel;
};
