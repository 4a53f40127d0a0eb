// The trial of a page, as the trial program (web-page-trial) runs it: the page built by
// litehtml with the web view's own container, the style sheets and pictures litehtml names asked
// of the view as it names them, the page laid out at the view's width, and its first frame (from
// the page's top, the view's size) drawn through a canvas that counts the things it would draw.
// It draws nothing, opens no window and writes no log; what it costs is measured from outside.
#pragma once

#include "platform/Outcome.h"
#include "platform/ui/Size.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>

namespace platform::web {

// The page as the view would build it.
struct WebPageTrialPage {
    std::string url;
    std::string html;
    int width = 0;
    int height = 0;
    std::size_t maximumImportDepth = 16;
};

// What the trial asks of the view, answered before the trial goes on where it needs the answer.
class WebPageTrialQuestions {
public:
    virtual ~WebPageTrialQuestions() = default;
    // The style sheet at the absolute address will be wanted (the page links it): asked at
    // once, so that it is on its way while the trial waits for another.
    virtual void expectStyleSheet(const std::string &url) = 0;
    // The text of the style sheet at the absolute address; none when it failed.
    virtual std::optional<std::string> styleSheet(const std::string &url) = 0;
    // The picture at the absolute address is wanted: asked at once, answered by the next
    // imageSizes.
    virtual void wantImage(const std::string &url) = 0;
    // The sizes of the pictures wanted so far, each by its address (none for those that
    // failed), once every one is answered.
    virtual std::map<std::string, std::optional<ui::Size>> imageSizes() = 0;
};

// What the trial saw of the page.
struct WebPageTrialFrame {
    std::uint64_t draws = 0;
    int height = 0;
};

// The frame, or what litehtml threw (litehtmlFailure's words).
Outcome<WebPageTrialFrame> runWebPageTrial(const WebPageTrialPage &page,
                                           WebPageTrialQuestions &questions);

// Why a page litehtml threw on cannot be shown; what it threw, when it said anything.
std::string litehtmlFailure(const char *thrown);

} // namespace platform::web
