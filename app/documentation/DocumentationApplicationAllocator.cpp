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
#include "platform/web/FileAddress.h"

#include <algorithm>

using platform::web::WebError;
using platform::web::WebView;

namespace {

// Goes through the status bar of the current tab environment; when there is none, nothing is
// shown.
void showOnStatusBar(bool visible) {
    if (platform::ui::StatusBar *bar = ApplicationTabEnvironment::current().statusBar) {
        bar->setNetworkActivityIndicatorVisible(visible);
    }
}

} // namespace

// The main bundle, the web view's default services and the status bar's indicator.
DocumentationApplicationAllocator::DocumentationApplicationAllocator(std::string productURL)
    : DocumentationApplicationAllocator(
          std::move(productURL),
          Services{platform::Bundle::main(), WebView::defaultServices(), showOnStatusBar}) {}

DocumentationApplicationAllocator::DocumentationApplicationAllocator(std::string productURL,
                                                                     Services services)
    : _url(std::move(productURL)), _services(std::move(services)) {}

// Example: a product address "manual/index.html" gives the file address of that path inside the
// main bundle's directory; an address with a scheme comes back as it is, and an empty one, or any
// address without a main bundle, gives empty.
std::string DocumentationApplicationAllocator::documentationAddress() const {
    if (hasScheme(_url)) {
        return _url;
    }
    if (_url.empty() || !_services.mainBundle) {
        return {};
    }
    return platform::web::fileAddress(_services.mainBundle->directory() / _url);
}

// Later calls return the view already made, without loading again.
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
    // The failure label starts hidden and passes touches on, so the page under it stays usable.
    _failureLabel = std::make_shared<platform::ui::Label>();
    _failureLabel->setAutoresizingMask(platform::ui::flexibleWidth);
    _failureLabel->setNumberOfLines(0);
    _failureLabel->setFontSize(15);
    _failureLabel->setAlignment(platform::ui::Label::Alignment::centre);
    _failureLabel->setTextColour(platform::ui::Colour{0.4f, 0.4f, 0.42f, 1});
    _failureLabel->setHidden(true);
    _failureLabel->setUserInteractionEnabled(false);
    _applicationView->addSubview(_failureLabel);
    const std::string address = documentationAddress();
    // Without an address only a warning is logged and the web view is given nothing to load.
    if (address.empty()) {
        platform::systemLog(platform::LogLevel::warning, "no documentation address is set");
    } else {
        _applicationView->setLocalCacheURL(address);
    }
    // When the web view reports the load just started as running, this does nothing.
    refresh();
    return _applicationView;
}

// The documentation tab runs no application, so none is made.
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

// Null once the alert is gone or no longer visible.
platform::ui::AlertView *DocumentationApplicationAllocator::currentAlert() const {
    const std::shared_ptr<platform::ui::AlertView> alert = _alert.lock();
    return alert && alert->isVisible() ? alert.get() : nullptr;
}

void DocumentationApplicationAllocator::webViewDidStartLoad(WebView &) {
    _services.networkActivity(true);
}

// A page that loads hides any failure text left from before.
void DocumentationApplicationAllocator::webViewDidFinishLoad(WebView &) {
    _services.networkActivity(false);
    if (_failureLabel) {
        _failureLabel->setHidden(true);
    }
}

void DocumentationApplicationAllocator::webViewDidFailLoadWithError(WebView &view,
                                                                    const WebError &error) {
    // A link not followed while another page loads leaves that load running.
    _services.networkActivity(view.isLoading());
    // A cancelled load, one replaced by another, shows neither alert nor failure text.
    if (error.code == WebError::cancelled) {
        return;
    }
    // The view's window, else the application's key window; with neither, the message is logged
    // instead of shown.
    platform::ui::Window *window = view.window();
    if (!window) {
        if (platform::ui::Application *application =
                ApplicationTabEnvironment::current().application) {
            window = application->keyWindow();
        }
    }
    // A link no program of the desktop took: the alert the other screens show for it.
    const bool noBrowser = error.code == WebError::desktopCannotOpen;
    // A link the view did not follow: the page stays, and the cause is all there is to say.
    const bool notFollowed = error.code == WebError::linkNotFollowed;
    // Without a main bundle the key itself is the text.
    const auto text = [this](const char *key) {
        return _services.mainBundle ? _services.mainBundle->localizedString(key, "", "")
                                    : std::string(key);
    };
    // Otherwise a sentence of the product's own, then the cause as the loading gave it.
    const std::string message =
        noBrowser     ? text(BundleNames::Text::browserNotConfiguredMessage)
        : notFollowed ? error.localizedDescription
                      : text(BundleNames::Text::manualNotShown) + "\n" + error.localizedDescription;
    // Only the no-browser case takes its title and button from the bundle; any other failure gets
    // the fixed alertTitle and an "OK" button.
    auto alert = std::make_shared<platform::ui::AlertView>(
        noBrowser ? text(BundleNames::Text::browserNotConfigured) : std::string(alertTitle),
        message, nullptr, noBrowser ? text(BundleNames::Text::ok) : std::string("OK"),
        std::vector<std::string>{});
    // Words over a page that still shows would hide it, and its links, for good.
    if (_failureLabel && !noBrowser && !notFollowed && !view.showsPage()) {
        // In the top of the page, inset from its sides, as wide as the page is now.
        constexpr double inset = 20;
        // Example: a page 320 wide gives the frame (20, 20, 280, 120); a page narrower than 40
        // gives width 0.
        const double width = _applicationView->bounds().size.width;
        _failureLabel->setFrame({{inset, inset}, {std::max(0.0, width - 2 * inset), 120}});
        _failureLabel->setText(alert->message());
        _failureLabel->setHidden(false);
    }
    if (window) {
        alert->show(*window);
    } else {
        platform::systemLog(platform::LogLevel::warning, "%s: %s", alertTitle,
                            alert->message().c_str());
    }
    // Only a weak reference is kept, so currentAlert answers null once nothing else holds the
    // alert.
    _alert = alert;
}
