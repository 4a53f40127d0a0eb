// A copy of a product bundle whose files a local HTTP server serves, with the Info.plist's
// "M_DOC_LINK" naming the manual there instead of the bundle's own file: the documentation tab
// then loads its manual over the network, as the shipped product does.
#pragma once

#include "tests/support/LocalTestServer.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

class ServedProductBundle {
public:
    // Copies the bundle into folder/bundle (the folder made when missing) and serves it, logging
    // to folder/requests.log. The first request of each held path ("/manual/index.html?x", as
    // requested) is logged as "GET <path> held" and never answered; later ones are.
    ServedProductBundle(const std::filesystem::path &bundle, const std::filesystem::path &folder,
                        const std::vector<std::string> &heldPaths = {})
        : _path(folder / "bundle"), _log(folder / "requests.log") {
        std::filesystem::create_directories(folder);
        std::filesystem::copy(bundle, _path, std::filesystem::copy_options::recursive);
        std::vector<std::string> arguments{"files", "--root", _path.string(), "--log",
                                           _log.string()};
        for (const std::string &path : heldPaths) {
            arguments.insert(arguments.end(), {"--hold", path});
        }
        _server = std::make_unique<LocalTestServer>(std::move(arguments));
        const std::filesystem::path info = _path / "Info.plist";
        std::string settings;
        {
            std::ifstream input(info);
            settings.assign(std::istreambuf_iterator<char>(input),
                            std::istreambuf_iterator<char>());
        }
        const std::string link = "<string>manual/index.html</string>";
        const std::size_t found = settings.find(link);
        if (found == std::string::npos) {
            throw std::runtime_error("the bundle's M_DOC_LINK is not manual/index.html");
        }
        settings.replace(found, link.size(), "<string>" + manualUrl() + "</string>");
        std::ofstream(info) << settings;
    }

    // The copy's folder.
    const std::filesystem::path &path() const { return _path; }
    // The served copy's address of the path ("/manual/index.html").
    std::string url(const std::string &path) const { return _server->url(path); }
    std::string manualUrl() const { return url("/manual/index.html"); }
    // The requests answered so far, one "GET <path> <status>" each.
    std::vector<std::string> requests() const { return loggedRequests(_log); }
    // Ends the server: later loads fail as with a lost network.
    void stopServing() { _server.reset(); }

private:
    std::filesystem::path _path;
    std::filesystem::path _log;
    std::unique_ptr<LocalTestServer> _server;
};

} // namespace testsupport
