// The value's words are told against overflow's keywords (CSS Overflow 3: one for both axes, or
// one for each), and the one that clips is written in litehtml's words.
#include "platform/web/css/OverflowForLitehtml.h"

#include "platform/web/css/AsciiLowerCase.h"
#include "platform/web/css/CssImportant.h"
#include "platform/web/css/CssWhiteSpace.h"

#include <vector>

namespace platform::web {
namespace {

// An axis's keyword in litehtml's words (overlay is auto's old name; clip clips as hidden does,
// less the scrolling litehtml never does); none where the word is no keyword of an axis.
std::optional<std::string_view> litehtmlKeywordOf(std::string_view word) {
    constexpr std::pair<std::string_view, std::string_view> keywords[] = {
        {"visible", "visible"}, {"hidden", "hidden"}, {"clip", "hidden"},
        {"scroll", "scroll"},   {"auto", "auto"},     {"overlay", "auto"}};
    for (const auto &[keyword, litehtmls] : keywords) {
        if (equalsInLowerCase(word, keyword)) {
            return litehtmls;
        }
    }
    return std::nullopt;
}

// The value's words at white space; none beyond two.
std::optional<std::vector<std::string_view>> axesWordsOf(std::string_view value) {
    std::vector<std::string_view> words;
    while (!(value = withoutCssSpaces(value)).empty()) {
        std::size_t end = 0;
        while (end < value.size() && !isCssSpace(value[end])) {
            ++end;
        }
        if (words.size() == 2) {
            return std::nullopt;
        }
        words.push_back(value.substr(0, end));
        value.remove_prefix(end);
    }
    return words;
}

} // namespace

std::optional<std::string> overflowForLitehtml(std::string_view name, std::string_view value) {
    const bool oneAxis = name == "overflow-x" || name == "overflow-y";
    if (!oneAxis && name != "overflow") {
        return std::nullopt;
    }
    const std::optional<ImportantValue> parted = importantValueOf(value);
    if (!parted) {
        return std::nullopt;
    }
    const std::optional<std::vector<std::string_view>> words = axesWordsOf(parted->value);
    if (!words || words->empty() || (oneAxis && words->size() > 1)) {
        return std::nullopt;
    }
    // The first axis that clips; visible where neither does.
    std::string_view clipping = "visible";
    for (const std::string_view word : *words) {
        const std::optional<std::string_view> keyword = litehtmlKeywordOf(word);
        if (!keyword) {
            return std::nullopt;
        }
        if (clipping == "visible") {
            clipping = *keyword;
        }
    }
    if (oneAxis && clipping == "visible") {
        return std::string();
    }
    if (!oneAxis && words->size() == 1 && words->front() == clipping) {
        return std::nullopt;
    }
    return "overflow: " + std::string(clipping) + (parted->important ? " !important" : "");
}

} // namespace platform::web
