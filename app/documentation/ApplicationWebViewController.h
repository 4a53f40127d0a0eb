// A screen that shows one web address; nothing in the program makes one. Its address is given
// as text: an address with a scheme as it stands, else the name of a file in the main bundle.
#pragma once

#include "platform/ui/ViewController.h"
#include "platform/web/WebView.h"

#include <optional>
#include <string>

namespace platform {
class Bundle;
}

class ApplicationWebViewController : public platform::ui::ViewController {
public:
    ApplicationWebViewController();
    // key is not used. Resources are looked up in bundle (the main bundle when null).
    ApplicationWebViewController(const std::string &address, const void *key,
                                 const platform::Bundle *bundle = nullptr);

    const std::optional<std::string> &url() const { return _url; }
    void setUrl(std::optional<std::string> url) { _url = std::move(url); }

    // Portrait only.
    unsigned supportedInterfaceOrientations() const override;
    platform::web::WebView &webView() { return static_cast<platform::web::WebView &>(*view()); }

protected:
    // A web view, which loads the address once the view is made.
    void loadView() override;
    void viewDidLoad() override;

private:
    std::optional<std::string> _url;
};
