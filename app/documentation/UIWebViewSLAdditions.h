// Two wrappers that run a script through an evaluator and tell success from failure by what it
// answers: "ok" for a command, a text beginning with "error:" for a failed evaluation.
#pragma once

#include "app/documentation/ScriptEvaluator.h"
#include "platform/web/WebView.h"

#include <optional>
#include <string>

// What a failed evaluation reports: the evaluator's answer as the domain, and a fixed code.
struct ScriptError {
    static constexpr int evaluationFailedCode = 11234;

    std::string domain;
    int code = 0;
};

struct UIWebViewSLAdditions {
    // Runs the script, after the current one when async (the answer then only says that it was
    // queued). True when the answer is "ok"; otherwise the answer is logged and false.
    static bool executeCommand(ScriptEvaluator &evaluator, const std::string &script, bool async);
    // The script's result; nothing when it threw, with the error when one is asked for.
    static std::optional<std::string>
    stringByEvaluatingJavaScriptFromString(ScriptEvaluator &evaluator, const std::string &script,
                                           ScriptError *error);
};

// A web view as an evaluator: it runs no scripts and always answers with the empty text.
class WebViewScriptEvaluator : public ScriptEvaluator {
public:
    explicit WebViewScriptEvaluator(platform::web::WebView &view) : _view(view) {}
    std::string stringByEvaluatingJavaScriptFromString(const std::string &script) override {
        return _view.stringByEvaluatingJavaScriptFromString(script);
    }

private:
    platform::web::WebView &_view;
};
