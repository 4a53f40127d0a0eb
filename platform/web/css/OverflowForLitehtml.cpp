// The value's words are told against overflow's keywords (one for both axes, or one for each),
// and written again in lower case.
#include "platform/web/css/OverflowForLitehtml.h"

#include "platform/web/css/AsciiLowerCase.h"
#include "platform/web/css/CssImportant.h"
#include "platform/web/css/CssWhiteSpace.h"

#include <vector>

namespace platform::web {
namespace {

// An axis's keyword as it is written for the elements (overlay is auto's old name); none where
// the word is no keyword of an axis.
std::optional<std::string_view> axisKeywordOf(std::string_view word) {
    // Each word is matched against the first of a pair in any case by equalsInLowerCase, and the
    // second is what gets written, so "Overlay" gives "auto" and "HIDDEN" gives "hidden".
    constexpr std::pair<std::string_view, std::string_view> keywords[] = {
        {"visible", "visible"}, {"hidden", "hidden"}, {"clip", "clip"},
        {"scroll", "scroll"},   {"auto", "auto"},     {"overlay", "auto"}};
    for (const auto &[keyword, written] : keywords) {
        if (equalsInLowerCase(word, keyword)) {
            return written;
        }
    }
    return std::nullopt;
}

// These three values make the box a scroll container and make a visible other axis clip; clip and
// visible do neither.
bool isScrolling(std::string_view keyword) {
    return keyword == "hidden" || keyword == "scroll" || keyword == "auto";
}

// The value's words at white space; none beyond two.
std::optional<std::vector<std::string_view>> axesWordsOf(std::string_view value) {
    std::vector<std::string_view> words;
    // Spaces are trimmed before each word, so a value that is empty or all spaces gives no words,
    // which the caller rejects.
    while (!(value = withoutCssSpaces(value)).empty()) {
        std::size_t end = 0;
        while (end < value.size() && !isCssSpace(value[end])) {
            ++end;
        }
        // A third word returns none before it is stored, so "hidden auto scroll" is left for the
        // element to read as written.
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
    // overflow-x and overflow-y take exactly one word, and overflow takes one or two. With one
    // word, front and back are the same, so both axes get it.
    if (!words || words->empty() || (oneAxis && words->size() > 1)) {
        return std::nullopt;
    }
    std::vector<std::string_view> keywords;
    for (const std::string_view word : *words) {
        const std::optional<std::string_view> keyword = axisKeywordOf(word);
        if (!keyword) {
            return std::nullopt;
        }
        keywords.push_back(*keyword);
    }
    const std::string important = parted->important ? " !important" : "";
    if (oneAxis) {
        std::string given = std::string(name) + ": " + std::string(keywords.front()) + important;
        // A rewrite identical to the trimmed text as written gives none, so "overflow-x: visible"
        // passes through unchanged while "overflow-y: Overlay" becomes "overflow-y: auto".
        if (given == std::string(name) + ": " + std::string(withoutCssSpaces(value))) {
            return std::nullopt;
        }
        return given;
    }
    return "overflow-x: " + std::string(keywords.front()) + important +
           "; overflow-y: " + std::string(keywords.back()) + important;
}

OverflowClip overflowClipOf(std::string_view horizontal, std::string_view vertical) {
    // For x visible and y hidden, both axes clip and the box is a scroll container. For x visible
    // and y clip, only the vertical axis clips and there is no scroll container.
    const std::string_view x = axisKeywordOf(withoutCssSpaces(horizontal)).value_or("visible");
    const std::string_view y = axisKeywordOf(withoutCssSpaces(vertical)).value_or("visible");
    return {x != "visible" || isScrolling(y), y != "visible" || isScrolling(x),
            isScrolling(x) || isScrolling(y)};
}

} // namespace platform::web
