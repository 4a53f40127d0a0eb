// Anything that evaluates a script and answers with its result as text, as a web view does.
#pragma once

#include <string>

class ScriptEvaluator {
public:
    virtual ~ScriptEvaluator() = default;
    virtual std::string stringByEvaluatingJavaScriptFromString(const std::string &script) = 0;
};
