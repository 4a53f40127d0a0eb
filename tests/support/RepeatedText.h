// Text made of one part repeated, for pages and files whose size is the point of a test.
#pragma once

#include <string>
#include <string_view>

namespace testsupport {

inline std::string repeated(std::string_view part, int times) {
    std::string text;
    text.reserve(part.size() * static_cast<std::size_t>(times > 0 ? times : 0));
    for (int index = 0; index < times; ++index) {
        text += part;
    }
    return text;
}

} // namespace testsupport
