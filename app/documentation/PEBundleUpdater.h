// The hook of an updater that would keep a local copy of the manual's assets in step with their
// source. Nothing attaches one to the documentation view; its check only logs.
#pragma once

#include <string>

class PEBundleUpdater {
public:
    const std::string &localAssetsBaseURL() const { return _localAssetsBaseURL; }
    void setLocalAssetsBaseURL(std::string url) { _localAssetsBaseURL = std::move(url); }
    const std::string &sourceAssetsBaseURL() const { return _sourceAssetsBaseURL; }
    void setSourceAssetsBaseURL(std::string url) { _sourceAssetsBaseURL = std::move(url); }
    // Stored, never read.
    const std::string &sourceIndexURL() const { return _sourceIndexURL; }
    void setSourceIndexURL(std::string url) { _sourceIndexURL = std::move(url); }
    const std::string &checkURL() const { return _checkURL; }
    void setCheckURL(std::string url) { _checkURL = std::move(url); }

    // Logs "updating" when both base addresses are set; nothing else.
    void checkAndUpdate();

private:
    std::string _localAssetsBaseURL;
    std::string _sourceAssetsBaseURL;
    std::string _sourceIndexURL;
    std::string _checkURL;
};
