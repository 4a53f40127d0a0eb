// The script wrappers: each wraps the script in a try block whose answer tells the outcome.
#include "app/documentation/UIWebViewSLAdditions.h"

#include "platform/log/SystemLog.h"

namespace {

// The text with its one "%@" replaced by the script.
std::string wrapped(const char *format, const std::string &script) {
    // The format must contain "%@"; only its first occurrence is replaced, for example
    // "try{%@;'ok'}catch(err){''+err}" with "f()" becomes "try{f();'ok'}catch(err){''+err}".
    std::string text = format;
    return text.replace(text.find("%@"), 2, script);
}

} // namespace

bool UIWebViewSLAdditions::executeCommand(ScriptEvaluator &evaluator, const std::string &script,
                                          bool async) {
    // When async, the script is deferred with setTimeout, so the evaluation answers 'ok' as soon
    // as it is queued, and a throw inside the script only reaches console.error. When not async,
    // the try block's value is 'ok' if the script finishes, or the error's text if it throws.
    const std::string result = evaluator.stringByEvaluatingJavaScriptFromString(
        async ? wrapped("window.setTimeout(function(){try{%@}catch(err){console.error(err)}},0);"
                        "'ok'",
                        script)
              : wrapped("try{%@;'ok'}catch(err){''+err}", script));
    // Only the exact answer "ok" counts as success; any other answer, the error text included, is
    // logged.
    if (result == "ok") {
        return true;
    }
    platform::systemLog(platform::LogLevel::error, "command error '%s'", result.c_str());
    return false;
}

std::optional<std::string> UIWebViewSLAdditions::stringByEvaluatingJavaScriptFromString(
    ScriptEvaluator &evaluator, const std::string &script, ScriptError *error) {
    std::string result = evaluator.stringByEvaluatingJavaScriptFromString(
        wrapped("try{%@}catch(err){'error:'+err}", script));
    // Any answer that begins with "error:" is taken as a failure, including one the script itself
    // returned.
    if (result.starts_with("error:")) {
        // The caller may pass no error slot; the empty optional then is the only sign of failure.
        if (error) {
            *error = ScriptError{std::move(result), ScriptError::evaluationFailedCode};
        }
        return std::nullopt;
    }
    return result;
}
