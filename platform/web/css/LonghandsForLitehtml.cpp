// The value is parted into words as CSS parts it (at white space outside parentheses and quotes,
// a background's "/" a word of its own), each word is told by the grammar of CSS Backgrounds and
// Borders 3, and the longhands are written from what was told.
#include "platform/web/css/LonghandsForLitehtml.h"

#include "platform/web/css/AsciiLowerCase.h"
#include "platform/web/css/CssColour.h"
#include "platform/web/css/CssImportant.h"
#include "platform/web/css/CssWhiteSpace.h"
#include "platform/web/css/LitehtmlColourReading.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <tuple>
#include <vector>

namespace platform::web {
namespace {

// The words of a value; none where a comma stands outside parentheses (a list of layers) or a
// parenthesis or quote is not closed.
std::optional<std::vector<std::string_view>> wordsOf(std::string_view value) {
    std::vector<std::string_view> words;
    std::size_t start = 0;
    int depth = 0;
    const auto endWord = [&](std::size_t at) {
        if (at > start) {
            words.push_back(value.substr(start, at - start));
        }
        start = at + 1;
    };
    for (std::size_t at = 0; at < value.size(); ++at) {
        const char c = value[at];
        if (c == '"' || c == '\'') {
            at = value.find(c, at + 1);
            if (at == std::string_view::npos) {
                return std::nullopt;
            }
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (--depth < 0) {
                return std::nullopt;
            }
        } else if (depth == 0 && c == ',') {
            return std::nullopt;
        } else if (depth == 0 && isCssSpace(c)) {
            endWord(at);
        } else if (depth == 0 && c == '/') {
            endWord(at);
            words.push_back(value.substr(at, 1));
        }
    }
    if (depth != 0) {
        return std::nullopt;
    }
    endWord(value.size());
    return words;
}

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> keywords) {
    return std::any_of(keywords.begin(), keywords.end(), [word](std::string_view keyword) {
        return equalsInLowerCase(word, keyword);
    });
}

// A length or a percentage litehtml reads (a number and one of its units, or 0), as litehtml is
// to be given it: the unit in lower case.
std::optional<std::string> lengthForLitehtml(std::string_view word, bool percentage) {
    std::size_t at = word.starts_with('+') || word.starts_with('-') ? 1 : 0;
    const std::size_t digits = at;
    bool point = false;
    for (;
         at < word.size() && ((word[at] >= '0' && word[at] <= '9') || (word[at] == '.' && !point));
         ++at) {
        point = point || word[at] == '.';
    }
    if (at == digits || (at == digits + 1 && point)) {
        return std::nullopt;
    }
    const std::string unit = inAsciiLowerCase(word.substr(at));
    constexpr std::string_view units[] = {"px", "em", "rem", "ex", "pt",   "pc",  "in",
                                          "cm", "mm", "vw",  "vh", "vmin", "vmax"};
    const bool zero = word.substr(0, at).find_first_not_of("+-0.") == std::string_view::npos;
    if ((unit.empty() && zero) || (unit == "%" && percentage) ||
        std::find(std::begin(units), std::end(units), unit) != std::end(units)) {
        return std::string(word.substr(0, at)) + unit;
    }
    return std::nullopt;
}

// A colour as litehtml is to be given it: as written where litehtml reads it as browsers do,
// else spelt for the container; none for a word that is no colour, or one only the element
// tells but currentcolor.
std::optional<std::string> colourForLitehtmlOf(std::string_view word) {
    if (readCssColourKeyword(word) == CssColourKeyword::currentColour) {
        return std::string(word);
    }
    if (!readCssColour(word)) {
        return std::nullopt;
    }
    if (litehtmlReadingOf(word) == ColourReading::asBrowsersRead) {
        return std::string(word);
    }
    std::optional<std::string> spelt = speltForContainer(word);
    return spelt && litehtmlReadingOf(*spelt) == ColourReading::asBrowsersRead ? spelt
                                                                               : std::nullopt;
}

// --- backgrounds

enum class Edge { start, centre, end };

// One coordinate of a background's position: from an edge (left or top, the centre, right or
// bottom) by an offset, if any.
struct Coordinate {
    Edge edge = Edge::start;
    std::optional<std::string> offset;

    std::string forLitehtml() const {
        if (offset && edge == Edge::start) {
            return *offset;
        }
        double percent = 0;
        if (offset && offset->ends_with('%') &&
            std::from_chars(offset->data(), offset->data() + offset->size() - 1, percent).ptr ==
                offset->data() + offset->size() - 1) {
            std::array<char, 32> text{};
            return std::string(
                       text.data(),
                       std::to_chars(text.data(), text.data() + text.size(), 100 - percent).ptr) +
                   "%";
        }
        // An offset in a length from the far edge, which litehtml cannot place: the edge itself.
        return edge == Edge::start ? "0%" : edge == Edge::centre ? "50%" : "100%";
    }
};

struct Position {
    Coordinate x;
    Coordinate y;
};

enum class Axis { either, across, down };

// A keyword of a position: its axis and edge.
std::optional<std::pair<Axis, Edge>> positionKeyword(std::string_view word) {
    constexpr std::tuple<std::string_view, Axis, Edge> keywords[] = {
        {"left", Axis::across, Edge::start},
        {"right", Axis::across, Edge::end},
        {"top", Axis::down, Edge::start},
        {"bottom", Axis::down, Edge::end},
        {"center", Axis::either, Edge::centre}};
    for (const auto &[name, axis, edge] : keywords) {
        if (equalsInLowerCase(word, name)) {
            return std::pair(axis, edge);
        }
    }
    return std::nullopt;
}

bool isPositionWord(std::string_view word) {
    return positionKeyword(word) || lengthForLitehtml(word, true);
}

// A position of one to four words, by <bg-position>'s grammar.
std::optional<Position> positionOf(const std::vector<std::string_view> &words) {
    Position position;
    position.x.edge = position.y.edge = Edge::centre;
    if (words.size() <= 2) {
        // One or two: keywords of either axis, or a horizontal then a vertical one where a
        // length or a percentage stands.
        std::array<std::optional<std::pair<Axis, Edge>>, 2> keyword;
        for (std::size_t at = 0; at < words.size(); ++at) {
            keyword[at] = positionKeyword(words[at]);
        }
        const bool swapped = words.size() == 2 && keyword[0] && keyword[1] &&
                             (keyword[0]->first == Axis::down || keyword[1]->first == Axis::across);
        Coordinate *const coordinates[] = {swapped ? &position.y : &position.x,
                                           swapped ? &position.x : &position.y};
        const Axis axes[] = {swapped ? Axis::down : Axis::across,
                             swapped ? Axis::across : Axis::down};
        if (words.size() == 1 && keyword[0] && keyword[0]->first == Axis::down) {
            position.y.edge = keyword[0]->second;
            return position;
        }
        for (std::size_t at = 0; at < words.size(); ++at) {
            if (keyword[at]) {
                if (keyword[at]->first != Axis::either && keyword[at]->first != axes[at]) {
                    return std::nullopt;
                }
                coordinates[at]->edge = keyword[at]->second;
            } else {
                coordinates[at]->edge = Edge::start;
                coordinates[at]->offset = lengthForLitehtml(words[at], true);
            }
        }
        return position;
    }
    // Three or four: two keywords, each of its own axis, an edge's with an offset after it.
    bool across = false;
    bool down = false;
    for (std::size_t at = 0; at < words.size(); ++at) {
        const std::optional<std::pair<Axis, Edge>> keyword = positionKeyword(words[at]);
        if (!keyword) {
            return std::nullopt;
        }
        std::optional<std::string> offset;
        if (at + 1 < words.size() && !positionKeyword(words[at + 1])) {
            if (keyword->second == Edge::centre) {
                return std::nullopt;
            }
            offset = lengthForLitehtml(words[++at], true);
        }
        // center stands for the axis not yet given.
        const Axis axis = keyword->first != Axis::either ? keyword->first
                          : across                       ? Axis::down
                                                         : Axis::across;
        bool &given = axis == Axis::across ? across : down;
        if (given) {
            return std::nullopt;
        }
        given = true;
        (axis == Axis::across ? position.x : position.y) = {keyword->second, offset};
    }
    return position;
}

// A size of one or two words: cover, contain, or lengths, percentages and auto.
std::optional<std::string> sizeOf(const std::vector<std::string_view> &words) {
    if (words.size() == 1 && isOneOf(words[0], {"cover", "contain"})) {
        return inAsciiLowerCase(words[0]);
    }
    if (words.empty() || words.size() > 2) {
        return std::nullopt;
    }
    std::string size;
    for (const std::string_view word : words) {
        std::optional<std::string> part = isOneOf(word, {"auto"})
                                              ? std::optional<std::string>("auto")
                                              : lengthForLitehtml(word, true);
        if (!part || part->starts_with('-')) {
            return std::nullopt;
        }
        size += (size.empty() ? "" : " ") + *part;
    }
    return size;
}

// Fills the first of the part's places still empty; false where none is.
template <class Part> bool once(std::optional<Part> &place, Part part) {
    if (place) {
        return false;
    }
    place = std::move(part);
    return true;
}

std::optional<std::string> backgroundLonghands(const std::vector<std::string_view> &words,
                                               const std::string &important) {
    std::optional<std::string> colour;
    std::optional<std::string> image;
    std::optional<std::string> repeat;
    std::optional<std::string> attachment;
    std::optional<Position> position;
    std::optional<std::string> size;
    std::array<std::optional<std::string>, 2> boxes;
    for (std::size_t at = 0; at < words.size();) {
        const std::string_view word = words[at];
        bool taken = false;
        if (isPositionWord(word)) {
            std::vector<std::string_view> positionWords;
            while (at < words.size() && positionWords.size() < 4 && isPositionWord(words[at])) {
                positionWords.push_back(words[at++]);
            }
            std::optional<Position> read = positionOf(positionWords);
            if (!read || !once(position, *read)) {
                return std::nullopt;
            }
            if (at < words.size() && words[at] == "/") {
                std::vector<std::string_view> sizeWords;
                for (++at; at < words.size() && sizeWords.size() < 2 &&
                           (isOneOf(words[at], {"auto", "cover", "contain"}) ||
                            lengthForLitehtml(words[at], true));
                     ++at) {
                    sizeWords.push_back(words[at]);
                }
                std::optional<std::string> readSize = sizeOf(sizeWords);
                if (!readSize) {
                    return std::nullopt;
                }
                size = std::move(readSize);
            }
            continue;
        }
        ++at;
        if (equalsInLowerCase(word.substr(0, 4), "url(")) {
            taken = once(image, std::string(word));
        } else if (isOneOf(word, {"none"})) {
            taken = once(image, std::string("none"));
        } else if (isOneOf(word, {"repeat-x", "repeat-y"})) {
            taken = once(repeat, inAsciiLowerCase(word));
        } else if (isOneOf(word, {"repeat", "space", "round", "no-repeat"})) {
            // One or two, across then down; space and round tile as repeat does.
            const bool acrossRepeats = !isOneOf(word, {"no-repeat"});
            bool downRepeats = acrossRepeats;
            if (at < words.size() &&
                isOneOf(words[at], {"repeat", "space", "round", "no-repeat"})) {
                downRepeats = !isOneOf(words[at++], {"no-repeat"});
            }
            taken = once(repeat, std::string(acrossRepeats && downRepeats ? "repeat"
                                             : acrossRepeats              ? "repeat-x"
                                             : downRepeats                ? "repeat-y"
                                                                          : "no-repeat"));
        } else if (isOneOf(word, {"scroll", "fixed", "local"})) {
            taken = once(attachment, std::string(isOneOf(word, {"fixed"}) ? "fixed" : "scroll"));
        } else if (isOneOf(word, {"border-box", "padding-box", "content-box"})) {
            taken =
                once(boxes[0], inAsciiLowerCase(word)) || once(boxes[1], inAsciiLowerCase(word));
        } else if (std::optional<std::string> read = colourForLitehtmlOf(word)) {
            taken = once(colour, std::move(*read));
        }
        if (!taken) {
            // A gradient or another image litehtml cannot draw, or no word of a background.
            return std::nullopt;
        }
    }
    if (words.empty()) {
        return std::nullopt;
    }
    const Position placed = position.value_or(Position{});
    const std::pair<const char *, std::string> longhands[] = {
        {"background-color", colour.value_or("transparent")},
        {"background-image", image.value_or("none")},
        {"background-repeat", repeat.value_or("repeat")},
        {"background-attachment", attachment.value_or("scroll")},
        {"background-position", placed.x.forLitehtml() + " " + placed.y.forLitehtml()},
        {"background-size", size.value_or("auto")},
        {"background-origin", boxes[0].value_or("padding-box")},
        {"background-clip", boxes[1].value_or(boxes[0].value_or("border-box"))},
    };
    std::string written;
    for (const auto &[name, value] : longhands) {
        written += (written.empty() ? "" : "; ") + std::string(name) + ": " + value + important;
    }
    return written;
}

// --- borders

std::optional<std::string> borderLonghands(std::string_view name,
                                           const std::vector<std::string_view> &words,
                                           const std::string &important) {
    std::optional<std::string> width;
    std::optional<std::string> style;
    std::optional<std::string> colour;
    if (words.empty() || words.size() > 3) {
        return std::nullopt;
    }
    for (const std::string_view word : words) {
        bool taken = false;
        if (isOneOf(word, {"none", "hidden", "dotted", "dashed", "solid", "double", "groove",
                           "ridge", "inset", "outset"})) {
            taken = once(style, inAsciiLowerCase(word));
        } else if (isOneOf(word, {"thin", "medium", "thick"})) {
            // As browsers draw them; litehtml draws none of these.
            taken = once(width, std::string(isOneOf(word, {"thin"})     ? "1px"
                                            : isOneOf(word, {"medium"}) ? "3px"
                                                                        : "5px"));
        } else if (std::optional<std::string> length = lengthForLitehtml(word, false)) {
            taken = !length->starts_with('-') && once(width, *length);
        } else if (std::optional<std::string> read = colourForLitehtmlOf(word)) {
            taken = once(colour, std::move(*read));
        }
        if (!taken) {
            return std::nullopt;
        }
    }
    const std::string prefix(name);
    const std::string colourGiven = colour.value_or("currentcolor");
    std::string longhands = prefix + "-width: " + width.value_or("3px") + important + "; " +
                            prefix + "-style: " + style.value_or("none") + important + "; ";
    // litehtml parts border-color at its spaces: a colour with spaces is given side by side.
    if (name != "border" || colourGiven.find(' ') == std::string::npos) {
        return longhands + prefix + "-color: " + colourGiven + important;
    }
    for (const char *side : {"top", "right", "bottom", "left"}) {
        longhands += std::string(side == std::string_view("top") ? "" : "; ") + "border-" + side +
                     "-color: " + colourGiven + important;
    }
    return longhands;
}

// One to four colours, for the top, right, bottom and left sides as CSS repeats them.
std::optional<std::string> borderColourLonghands(const std::vector<std::string_view> &words,
                                                 const std::string &important) {
    if (words.empty() || words.size() > 4) {
        return std::nullopt;
    }
    std::vector<std::string> colours;
    for (const std::string_view word : words) {
        std::optional<std::string> read = colourForLitehtmlOf(word);
        if (!read) {
            return std::nullopt;
        }
        colours.push_back(std::move(*read));
    }
    // Which of the colours each side takes, by how many there are.
    constexpr std::size_t sideOf[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
    constexpr const char *sides[] = {"top", "right", "bottom", "left"};
    std::string longhands;
    for (std::size_t side = 0; side < 4; ++side) {
        longhands += std::string(side == 0 ? "" : "; ") + "border-" + sides[side] +
                     "-color: " + colours[sideOf[colours.size() - 1][side]] + important;
    }
    return longhands;
}

} // namespace

std::optional<std::string> longhandsForLitehtml(std::string_view name, std::string_view value) {
    const std::optional<ImportantValue> parted = importantValueOf(value);
    if (!parted) {
        return std::nullopt;
    }
    value = parted->value;
    const std::string important = parted->important ? " !important" : "";
    if (inAsciiLowerCase(value).find("var(") != std::string::npos) {
        return std::nullopt;
    }
    const std::optional<std::vector<std::string_view>> words = wordsOf(value);
    if (!words) {
        return std::nullopt;
    }
    if (name == "background") {
        return backgroundLonghands(*words, important);
    }
    if (name == "border-color") {
        return borderColourLonghands(*words, important);
    }
    if (name == "border" || name == "border-top" || name == "border-right" ||
        name == "border-bottom" || name == "border-left") {
        return borderLonghands(name, *words, important);
    }
    return std::nullopt;
}

} // namespace platform::web
