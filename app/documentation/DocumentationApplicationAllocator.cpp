// The documentation allocator: the manual's view, its loads' indicator and failures.
#include "app/documentation/DocumentationApplicationAllocator.h"

#include "app/documentation/WebAddress.h"
#include "app/resources/BundleNames.h"
#include "app/tabs/ApplicationTabEnvironment.h"
#include "platform/bundle/Bundle.h"
#include "platform/log/SystemLog.h"
#include "platform/ui/Application.h"
#include "platform/ui/AutoresizingMask.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Window.h"

using platform::web::WebError;
using platform::web::WebView;

namespace {

void showOnStatusBar(bool visible) {
    if (platform::ui::StatusBar *bar = ApplicationTabEnvironment::current().statusBar) {
        bar->setNetworkActivityIndicatorVisible(visible);
    }
}

} // namespace

DocumentationApplicationAllocator::DocumentationApplicationAllocator(std::string productURL)
    : DocumentationApplicationAllocator(
          std::move(productURL),
          Services{platform::Bundle::main(), WebView::defaultServices(), showOnStatusBar}) {}

DocumentationApplicationAllocator::DocumentationApplicationAllocator(std::string productURL,
                                                                     Services services)
    : _url(std::move(productURL)), _services(std::move(services)) {}

std::string DocumentationApplicationAllocator::documentationAddress() const {
    if (hasScheme(_url)) {
        return _url;
    }
    if (_url.empty() || !_services.mainBundle) {
        return {};
    }
    return fileAddress(_services.mainBundle->directory() / _url);
}

std::shared_ptr<platform::ui::View> DocumentationApplicationAllocator::allocInitView() {
    if (_applicationView) {
        return _applicationView;
    }
    _applicationView = std::make_shared<UILocalCachingWebView>(platform::ui::Rect{}, _services.web);
    _applicationView->setAutoresizingMask(platform::ui::flexibleWidth |
                                          platform::ui::flexibleHeight);
    _applicationView->setContentMode(platform::ui::ContentMode::scaleToFill);
    _applicationView->webView()->setScalesPageToFit(true);
    _applicationView->setDelegate(this);
    const std::string address = documentationAddress();
    if (address.empty()) {
        platform::systemLog(platform::LogLevel::warning, "no documentation address is set");
    } else {
        _applicationView->setLocalCacheURL(address);
    }
    refresh();
    return _applicationView;
}

vorlund::MApplication *DocumentationApplicationAllocator::createApplication(
    vorlund::MSimpleSharedPointer<vorlund::MApplicationContext>, vorlund::Reference,
    platform::ui::View *) {
    return nullptr;
}

void DocumentationApplicationAllocator::refresh() {
    if (_applicationView && !_applicationView->webView()->isLoading()) {
        _applicationView->webView()->reload();
    }
}

platform::ui::AlertView *DocumentationApplicationAllocator::currentAlert() const {
    const std::shared_ptr<platform::ui::AlertView> alert = _alert.lock();
    return alert && alert->isVisible() ? alert.get() : nullptr;
}

void DocumentationApplicationAllocator::webViewDidStartLoad(WebView &) {
    _services.networkActivity(true);
}

void DocumentationApplicationAllocator::webViewDidFinishLoad(WebView &) {
    _services.networkActivity(false);
}

void DocumentationApplicationAllocator::webViewDidFailLoadWithError(WebView &view,
                                                                    const WebError &error) {
    _services.networkActivity(false);
    if (error.code == WebError::cancelled) {
        return;
    }
    platform::ui::Window *window = view.window();
    if (!window) {
        if (platform::ui::Application *application =
                ApplicationTabEnvironment::current().application) {
            window = application->keyWindow();
        }
    }
    // A link no program of the desktop took: the alert the other screens show for it.
    const bool noBrowser = error.code == WebError::desktopCannotOpen;
    const auto text = [this](const char *key) {
        return _services.mainBundle ? _services.mainBundle->localizedString(key, "", "")
                                    : std::string(key);
    };
    auto alert = std::make_shared<platform::ui::AlertView>(
        noBrowser ? text(BundleNames::Text::browserNotConfigured) : std::string(alertTitle),
        noBrowser ? text(BundleNames::Text::browserNotConfiguredMessage)
                  : error.localizedDescription,
        nullptr, noBrowser ? text(BundleNames::Text::ok) : std::string("OK"),
        std::vector<std::string>{});
    if (window) {
        alert->show(*window);
    } else {
        platform::systemLog(platform::LogLevel::warning, "%s: %s", alertTitle,
                            error.localizedDescription.c_str());
    }
    _alert = alert;
}
