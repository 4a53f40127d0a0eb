// The scan keeps a stack of the elements open, closing them as the parser would in the common
// cases: end tags that may be left out, formatting elements ended around blocks, content that
// is text only.
#include "platform/web/HtmlTagScan.h"

#include "platform/web/HtmlElementKinds.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace platform::web {
namespace {

// How far down the stack an end tag looks for its start tag.
constexpr std::size_t endTagReach = 64;

// Elements whose end tag may be left out, in groups: a start tag of a group ends an open
// element of the same group ("<li>a<li>b" are two siblings).
int impliedEndGroup(std::string_view name) {
    static const std::vector<std::vector<std::string_view>> groups = {
        {"p"},
        {"li"},
        {"dt", "dd"},
        {"option"},
        {"optgroup"},
        {"tr"},
        {"td", "th"},
        {"thead", "tbody", "tfoot"},
        {"rb", "rt", "rtc", "rp"},
    };
    for (std::size_t group = 0; group < groups.size(); ++group) {
        if (std::find(groups[group].begin(), groups[group].end(), name) != groups[group].end()) {
            return static_cast<int>(group);
        }
    }
    return -1;
}

// Whether a start tag of this name ends the open element of that name: one of its own group, a
// paragraph that a list item begins after, a cell or row that a new row or table section
// begins after.
bool endsOpenElement(std::string_view start, std::string_view open) {
    const int startGroup = impliedEndGroup(start);
    const int openGroup = impliedEndGroup(open);
    if (startGroup < 0 || openGroup < 0) {
        return false;
    }
    if (startGroup == openGroup) {
        return true;
    }
    if (open == "p") {
        return isOneOf(start, {"li", "dt", "dd"});
    }
    if (isOneOf(open, {"td", "th"})) {
        return isOneOf(start, {"tr", "thead", "tbody", "tfoot"});
    }
    return open == "tr" && isOneOf(start, {"thead", "tbody", "tfoot"});
}

bool isForeignRoot(std::string_view name) {
    return name == "svg" || name == "math";
}

class OpenElements {
public:
    void push(std::string name) {
        foreign += isForeignRoot(name) ? 1 : 0;
        names.push_back(std::move(name));
    }
    void pop(std::size_t count) {
        for (; count > 0; --count) {
            foreign -= isForeignRoot(names.back()) ? 1 : 0;
            names.pop_back();
        }
    }
    // The end tag of the name: the elements down to its start tag close, unless it is a
    // formatting element with a block inside, which alone ends.
    void end(const std::string &name) {
        const std::size_t reach = std::min(names.size(), endTagReach);
        for (std::size_t back = 1; back <= reach; ++back) {
            const std::size_t at = names.size() - back;
            if (names[at] != name) {
                continue;
            }
            const bool blockInside =
                isFormattingElement(name) &&
                std::any_of(names.begin() + static_cast<std::ptrdiff_t>(at) + 1, names.end(),
                            [](const std::string &open) { return isBlockElement(open); });
            if (blockInside) {
                names.erase(names.begin() + static_cast<std::ptrdiff_t>(at));
            } else {
                pop(back);
            }
            return;
        }
    }

    std::vector<std::string> names;
    // How many svg or math elements are open.
    int foreign = 0;
};

// The parser's list of formatting elements to reopen: each one from its start tag to its own end
// tag, whatever else closes around it; at most three alike (name and attributes); a cell or a
// caption starts a list of its own, dropped when it ends.
class ActiveFormatting {
public:
    // The tag's whole text, name first.
    void start(std::string_view name, std::string_view tag) {
        if (isOneOf(name, {"td", "th", "caption"})) {
            clearToMarker();
            entries.push_back({});
            return;
        }
        const auto alike = [tag](const Entry &entry) {
            return !entry.isMarker && entry.tag == tag;
        };
        if (std::count_if(entries.begin() + static_cast<std::ptrdiff_t>(lastMarker()),
                          entries.end(), alike) >= 3) {
            entries.erase(std::find_if(entries.begin() + static_cast<std::ptrdiff_t>(lastMarker()),
                                       entries.end(), alike));
        }
        entries.push_back({std::string(name), std::string(tag), false});
    }
    void end(std::string_view name) {
        if (isOneOf(name, {"td", "th", "caption", "tr", "table"})) {
            clearToMarker();
            return;
        }
        for (std::size_t index = entries.size(); index > lastMarker(); --index) {
            if (entries[index - 1].name == name) {
                entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(index - 1));
                return;
            }
        }
    }
    int count() const {
        return static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                              [](const Entry &entry) { return !entry.isMarker; }));
    }

private:
    struct Entry {
        std::string name;
        std::string tag;
        bool isMarker = true;
    };
    // Where the entries after the last marker begin.
    std::size_t lastMarker() const {
        for (std::size_t index = entries.size(); index > 0; --index) {
            if (entries[index - 1].isMarker) {
                return index;
            }
        }
        return 0;
    }
    // Drops the entries after the last marker, and the marker; nothing outside every cell.
    void clearToMarker() {
        if (const std::size_t from = lastMarker(); from > 0) {
            entries.resize(from - 1);
        }
    }

    std::vector<Entry> entries;
};

} // namespace

HtmlTagScan scanTags(std::string_view html, int depthCeiling, int formattingCeiling) {
    HtmlTagScan scan;
    OpenElements open;
    ActiveFormatting formatting;
    std::size_t at = 0;
    const auto nameAt = [&html](std::size_t from) {
        std::size_t end = from;
        while (end < html.size() && (std::isalnum(static_cast<unsigned char>(html[end])) ||
                                     html[end] == '-' || html[end] == ':')) {
            ++end;
        }
        std::string name(html.substr(from, end - from));
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return std::pair{name, end};
    };
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while ((at = html.find('<', at)) != std::string_view::npos) {
        if (html.substr(at, 4) == "<!--") {
            const std::size_t end = html.find("-->", at + 4);
            at = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const std::size_t tagStart = at;
        const bool endTag = at + 1 < html.size() && html[at + 1] == '/';
        auto [name, after] = nameAt(at + (endTag ? 2 : 1));
        // The rest of the tag: its attributes, each a name with or without a value.
        std::size_t close = after;
        std::size_t attributes = 0;
        while (close < html.size() && html[close] != '>') {
            const char c = html[close];
            if (isSpace(c) || c == '/') {
                ++close;
                continue;
            }
            if (c == '=') {
                ++close;
                while (close < html.size() && isSpace(html[close])) {
                    ++close;
                }
                if (close < html.size() && (html[close] == '"' || html[close] == '\'')) {
                    const std::size_t quote = html.find(html[close], close + 1);
                    close = quote == std::string_view::npos ? html.size() : quote + 1;
                } else {
                    while (close < html.size() && !isSpace(html[close]) && html[close] != '>') {
                        ++close;
                    }
                }
                continue;
            }
            ++attributes;
            while (close < html.size() && !isSpace(html[close]) && html[close] != '/' &&
                   html[close] != '=' && html[close] != '>') {
                ++close;
            }
        }
        scan.mostAttributes = std::max(scan.mostAttributes, attributes);
        const bool selfClosing = close < html.size() && close > after && html[close - 1] == '/';
        at = close;
        if (name.empty()) {
            continue;
        }
        if (endTag) {
            open.end(name);
            formatting.end(name);
            continue;
        }
        if (open.foreign == 0 && isTextOnlyElement(name)) {
            // Its text cannot open elements: go on at its end tag.
            if (name == "plaintext") {
                break;
            }
            std::size_t end = at;
            while ((end = html.find("</", end)) != std::string_view::npos &&
                   nameAt(end + 2).first != name) {
                end += 2;
            }
            at = end == std::string_view::npos ? html.size() : end;
            continue;
        }
        // Only foreign elements close themselves with "/>".
        if (isVoidElement(name) || (selfClosing && open.foreign > 0)) {
            continue;
        }
        if (open.foreign == 0 &&
            (isFormattingElement(name) || isOneOf(name, {"td", "th", "caption"}))) {
            formatting.start(name, html.substr(tagStart + 1, close - tagStart - 1));
            scan.mostOpenFormatting = std::max(scan.mostOpenFormatting, formatting.count());
        }
        while (!open.names.empty() && endsOpenElement(name, open.names.back())) {
            open.pop(1);
        }
        open.push(std::move(name));
        if (static_cast<int>(open.names.size()) > depthCeiling ||
            scan.mostOpenFormatting > formattingCeiling) {
            break;
        }
    }
    scan.depth = static_cast<int>(open.names.size());
    return scan;
}

} // namespace platform::web
