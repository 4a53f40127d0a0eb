// The trial's build, layout and counted frame, in that order, as the web view does them.
#include "platform/web/WebPageTrialRun.h"

#include "platform/web/CountingCanvas.h"
#include "platform/web/WebDocumentContainer.h"

#include <algorithm>
#include <exception>

namespace platform::web {

// Builds the refusal text. For example, a thrown "vector::_M_range_check" gives "The page cannot
// be shown: litehtml could not read it (vector::_M_range_check)."; null or empty text gives the
// sentence without the parentheses.
std::string litehtmlFailure(const char *thrown) {
    // litehtml's own words (a string index out of range) tell the reader nothing alone.
    std::string why = "The page cannot be shown: litehtml could not read it";
    if (thrown != nullptr && thrown[0] != '\0') {
        why += std::string(" (") + thrown + ")";
    }
    return why + ".";
}

Outcome<WebPageTrialFrame> runWebPageTrial(const WebPageTrialPage &page,
                                           WebPageTrialQuestions &questions) {
    // The first hook needs the container it is given to, which does not exist yet when the hook is
    // made, so it reaches it through this pointer, set just after construction; no hook may run
    // before then.
    WebDocumentContainer *building = nullptr;
    WebDocumentContainer container(WebDocumentContainer::Hooks{
        [&building, &questions](const std::string &url) {
            // The style sheet's answer comes back at once: its text is set, or its address is
            // marked failed.
            if (std::optional<std::string> text = questions.styleSheet(url)) {
                building->setStyleSheet(url, std::move(*text));
            } else {
                building->setFailed(url);
            }
        },
        [&questions](const std::string &url) { questions.wantImage(url); },
        {},
        [&questions](const std::string &url) { questions.expectStyleSheet(url); },
        [&questions](const std::string &url) { questions.wantImage(url); }});
    building = &container;
    container.setPageUrl(page.url);
    container.setClientSize(page.width, page.height);
    container.beginBuild(page.maximumImportDepth);
    try {
        const litehtml::document::ptr document = litehtml::document::createFromString(
            page.html.c_str(), &container, &WebDocumentContainer::sharedContext());
        // Sizes are set after litehtml has read the page, so the pictures it asked for while
        // reading are among them, and before rendering, so the layout uses them.
        for (const auto &[url, size] : questions.imageSizes()) {
            if (size) {
                container.setImageSize(url, *size);
            } else {
                container.setFailed(url);
            }
        }
        // A width of 0 or less renders at 1.
        document->render(std::max(1, page.width));
        CountingCanvas canvas;
        const litehtml::position clip(0, 0, page.width, page.height);
        container.beginDrawing(canvas, 1);
        document->draw(0, 0, 0, &clip);
        container.endDrawing();
        return WebPageTrialFrame{canvas.draws(), document->height()};
    } catch (const std::exception &exception) {
        // Any exception, litehtml's or another, becomes a refusal instead of ending the trial.
        return Failure{litehtmlFailure(exception.what())};
    } catch (...) {
        return Failure{litehtmlFailure(nullptr)};
    }
}

} // namespace platform::web
