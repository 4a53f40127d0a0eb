// What went wrong, as the calling code passes it on and logs it: a sentence, and details by key
// (the user info).
#pragma once

#include <map>
#include <string>

namespace platform {

struct Error {
    std::string description;
    std::map<std::string, std::string> userInfo;

    // The user info as one line: "{}" when empty, else "{key = value; key = value; }".
    std::string userInfoDescription() const {
        std::string text = "{";
        for (const auto &[key, value] : userInfo) {
            text += key + " = " + value + "; ";
        }
        return text + "}";
    }
};

} // namespace platform
