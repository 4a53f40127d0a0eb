/*
 * Tests UIWebViewSLAdditions' two wrappers around a ScriptEvaluator. executeCommand wraps a script
 * in try/catch, deferred through setTimeout when async, and succeeds only if the evaluator answers
 * "ok". Any other answer is logged as "command error '<answer>'".
 * stringByEvaluatingJavaScriptFromString wraps the script so that a thrown value comes back
 * prefixed "error:", which becomes nullopt and fills the ScriptError. RecordingEvaluator and
 * LogLines expose the exact script sent and every log line.
 */
#include "app/documentation/UIWebViewSLAdditions.h"

#include "platform/log/SystemLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Answers every script with the answer it is given, and keeps the scripts.
class RecordingEvaluator : public ScriptEvaluator {
public:
    explicit RecordingEvaluator(std::string answer) : answer(std::move(answer)) {}
    std::string stringByEvaluatingJavaScriptFromString(const std::string &script) override {
        scripts.push_back(script);
        return answer;
    }

    std::string answer;
    std::vector<std::string> scripts;
};

// The lines written to the system log while it lives.
class LogLines {
public:
    // Swaps in an observer that collects lines and keeps the former one; the destructor restores
    // it, so collection lasts exactly as long as the object.
    LogLines()
        : _former(platform::setLogObserver(
              [this](platform::LogLevel, const std::string &line) { lines.push_back(line); })) {}
    ~LogLines() { platform::setLogObserver(_former); }

    std::vector<std::string> lines;

private:
    platform::LogObserver _former;
};

// An async command always ends in 'ok' and logs a thrown error to the console, so it fails only on
// an answer other than "ok", such as "" in the last case. A sync command returns 'ok' or the
// error's text, and that text is logged.
TEST(UIWebViewSLAdditionsTest, CommandsAreWrappedAndSucceedOnlyWithOk) {
    struct Case {
        bool async;
        const char *answer;
        const char *wrapped;
        bool succeeded;
    } cases[] = {
        {true, "ok",
         "window.setTimeout(function(){try{run()}catch(err){console.error(err)}},0);'ok'", true},
        {false, "ok", "try{run();'ok'}catch(err){''+err}", true},
        {false, "ReferenceError: run is not defined", "try{run();'ok'}catch(err){''+err}", false},
        {true, "", "window.setTimeout(function(){try{run()}catch(err){console.error(err)}},0);'ok'",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        RecordingEvaluator evaluator(c.answer);
        LogLines log;
        EXPECT_EQ(UIWebViewSLAdditions::executeCommand(evaluator, "run()", c.async), c.succeeded);
        EXPECT_EQ(evaluator.scripts, std::vector<std::string>{c.wrapped});
        const std::vector<std::string> expected =
            c.succeeded ? std::vector<std::string>{}
                        : std::vector<std::string>{"command error '" + std::string(c.answer) + "'"};
        EXPECT_EQ(log.lines, expected);
    }
}

TEST(UIWebViewSLAdditionsTest, EvaluationsReturnTheResultOrTheErrorOfAThrownValue) {
    RecordingEvaluator fine("42");
    // Preset so the test can show that a successful evaluation leaves the error untouched.
    ScriptError error{"untouched", 1};
    EXPECT_EQ(UIWebViewSLAdditions::stringByEvaluatingJavaScriptFromString(fine, "6*7", &error),
              "42");
    EXPECT_EQ(fine.scripts, std::vector<std::string>{"try{6*7}catch(err){'error:'+err}"});
    EXPECT_EQ(error.domain, "untouched");

    // An answer starting "error:" counts as thrown. The result is nullopt, the whole answer
    // becomes the domain, and the code is 11234. With a null error pointer the result is still
    // nullopt.
    RecordingEvaluator failing("error:TypeError: x is null");
    EXPECT_EQ(UIWebViewSLAdditions::stringByEvaluatingJavaScriptFromString(failing, "x.y", &error),
              std::nullopt);
    EXPECT_EQ(error.domain, "error:TypeError: x is null");
    EXPECT_EQ(error.code, 11234);
    EXPECT_EQ(UIWebViewSLAdditions::stringByEvaluatingJavaScriptFromString(failing, "x.y", nullptr),
              std::nullopt);
}

// This web view runs no script and answers "". executeCommand therefore fails and logs "command
// error ''", while plain evaluation returns "", since "" lacks the "error:" prefix.
TEST(UIWebViewSLAdditionsTest, TheWebViewRunsNoScriptSoEveryCommandFails) {
    platform::web::WebView view;
    WebViewScriptEvaluator evaluator(view);
    LogLines log;
    EXPECT_FALSE(UIWebViewSLAdditions::executeCommand(evaluator, "1", false));
    EXPECT_EQ(UIWebViewSLAdditions::stringByEvaluatingJavaScriptFromString(evaluator, "1", nullptr),
              "");
    EXPECT_EQ(log.lines, std::vector<std::string>{"command error ''"});
}

} // namespace
