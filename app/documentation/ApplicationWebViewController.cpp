// The web screen: its address from text, and its web view.
#include "app/documentation/ApplicationWebViewController.h"

#include "app/documentation/WebAddress.h"

#include "platform/bundle/Bundle.h"
#include "platform/ui/InterfaceOrientation.h"
#include "platform/web/FileAddress.h"

ApplicationWebViewController::ApplicationWebViewController() = default;

// An address with a scheme is kept as it is; otherwise it names a resource of the bundle, or of
// the main bundle when none is given, and if neither bundle exists or the file is not found the
// address stays empty.
ApplicationWebViewController::ApplicationWebViewController(const std::string &address, const void *,
                                                           const platform::Bundle *bundle) {
    if (hasScheme(address)) {
        _url = address;
        return;
    }
    if (!bundle) {
        bundle = platform::Bundle::main();
    }
    if (bundle) {
        if (const auto path = bundle->pathForResource(address)) {
            _url = platform::web::fileAddress(*path);
        }
    }
}

unsigned ApplicationWebViewController::supportedInterfaceOrientations() const {
    return platform::ui::orientationMaskPortrait;
}

void ApplicationWebViewController::loadView() {
    setView(std::make_shared<platform::web::WebView>());
}

// The base class runs first; with no address the web view is left empty.
void ApplicationWebViewController::viewDidLoad() {
    ViewController::viewDidLoad();
    if (_url) {
        webView().loadRequest(*_url);
    }
}
