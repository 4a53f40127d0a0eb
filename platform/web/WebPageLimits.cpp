// The page read by gumbo with its error records turned off, after a linear estimate of its
// nesting has kept pages out whose depth alone would make that parse slow; then checked and
// written out again.
#include "platform/web/WebPageLimits.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>
#include <vector>

namespace platform::web {
namespace {

// Deep enough for any page the exact limit lets through (the parser adds a few elements the
// tags do not name, such as tbody), shallow enough that gumbo's scope searches stay cheap.
constexpr int estimateFactor = 4;
// How far down the estimate's stack an end tag looks for its start tag.
constexpr std::size_t endTagReach = 64;

bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool isVoid(std::string_view name) {
    return isOneOf(name,
                   {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
                    "param", "source", "track", "wbr", "basefont", "bgsound", "frame", "keygen"});
}

// Elements whose content is text up to their own end tag.
bool isRawText(std::string_view name) {
    return isOneOf(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed",
                          "noframes", "noscript", "plaintext"});
}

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

// How deep the page's elements nest, estimated from its tags alone in one pass; stops counting
// once past the ceiling.
int estimatedDepth(std::string_view html, int ceiling) {
    std::vector<std::string> open;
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
    while ((at = html.find('<', at)) != std::string_view::npos) {
        if (html.substr(at, 4) == "<!--") {
            const std::size_t end = html.find("-->", at + 4);
            at = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        const bool endTag = at + 1 < html.size() && html[at + 1] == '/';
        auto [name, after] = nameAt(at + (endTag ? 2 : 1));
        // The rest of the tag, skipping quoted attribute values.
        std::size_t close = after;
        while (close < html.size() && html[close] != '>') {
            if (html[close] == '"' || html[close] == '\'') {
                const std::size_t quote = html.find(html[close], close + 1);
                close = quote == std::string_view::npos ? html.size() : quote;
            }
            ++close;
        }
        const bool selfClosing = close < html.size() && close > after && html[close - 1] == '/';
        at = close;
        if (name.empty()) {
            continue;
        }
        if (endTag) {
            const std::size_t reach = std::min(open.size(), endTagReach);
            for (std::size_t back = 1; back <= reach; ++back) {
                if (open[open.size() - back] == name) {
                    open.resize(open.size() - back);
                    break;
                }
            }
            continue;
        }
        if (isRawText(name)) {
            // Its text cannot open elements: go on at its end tag.
            std::size_t end = at;
            while ((end = html.find("</", end)) != std::string_view::npos &&
                   nameAt(end + 2).first != name) {
                end += 2;
            }
            at = end == std::string_view::npos ? html.size() : end;
            continue;
        }
        if (isVoid(name) || selfClosing) {
            continue;
        }
        while (!open.empty() && endsOpenElement(name, open.back())) {
            open.pop_back();
        }
        open.push_back(std::move(name));
        if (static_cast<int>(open.size()) > ceiling) {
            break;
        }
    }
    return static_cast<int>(open.size());
}

struct OutputCleanup {
    void operator()(GumboOutput *output) const {
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
};

std::string tagName(const GumboElement &element) {
    if (element.tag != GUMBO_TAG_UNKNOWN) {
        return gumbo_normalized_tagname(element.tag);
    }
    GumboStringPiece original = element.original_tag;
    gumbo_tag_from_original_text(&original);
    std::string name(original.data, original.length);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name;
}

// A name that reads back as the same one attribute or tag name.
bool isPlainName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_' || c == ':' || c == '.';
    });
}

// The span as litehtml reads it (atoi), held within 1 and the limit.
std::string clampedSpan(std::string_view value, int maximum) {
    std::size_t start = 0;
    while (start < value.size() && std::isspace(static_cast<unsigned char>(value[start]))) {
        ++start;
    }
    long long span = 0;
    const char *first = value.data() + start;
    const char *last = value.data() + value.size();
    if (first != last && *first == '+') {
        ++first;
    }
    const auto [end, error] = std::from_chars(first, last, span);
    if (error == std::errc::result_out_of_range) {
        span = end != first && *first == '-' ? 1 : maximum;
    } else if (error != std::errc()) {
        return std::string(value);
    }
    return std::to_string(std::clamp<long long>(span, 1, maximum));
}

class Writer {
public:
    Writer(const WebPageLimits &limits) : _limits(limits) {}

    // False when the tree passes a limit; why says which.
    bool write(const GumboNode &node, int depth) {
        switch (node.type) {
        case GUMBO_NODE_DOCUMENT:
            writeDoctype(node.v.document);
            return writeChildren(node.v.document.children, depth, false);
        case GUMBO_NODE_ELEMENT:
            return writeElement(node.v.element, depth);
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
            // litehtml makes an element of every word and every space between words.
            if (!count(pieces(node.v.text.text))) {
                return false;
            }
            writeText(node.v.text.text, false);
            return true;
        default:
            // Comments and template contents show nothing.
            return true;
        }
    }

    std::string output;
    std::string why;

private:
    void writeDoctype(const GumboDocument &document) {
        if (!document.has_doctype) {
            return;
        }
        output += "<!DOCTYPE html";
        if (document.public_identifier[0] != '\0' || document.system_identifier[0] != '\0') {
            output += " PUBLIC \"";
            writeText(document.public_identifier, true);
            output += "\" \"";
            writeText(document.system_identifier, true);
            output += '"';
        }
        output += ">\n";
    }

    bool writeChildren(const GumboVector &children, int depth, bool raw) {
        for (unsigned index = 0; index < children.length; ++index) {
            const auto &child = *static_cast<const GumboNode *>(children.data[index]);
            if (raw && child.type == GUMBO_NODE_TEXT) {
                output += child.v.text.text;
            } else if (!write(child, depth)) {
                return false;
            }
        }
        return true;
    }

    bool writeElement(const GumboElement &element, int depth) {
        if (depth + 1 > _limits.maximumDepth) {
            why = "its elements nest deeper than " + std::to_string(_limits.maximumDepth);
            return false;
        }
        if (!count(1)) {
            return false;
        }
        const std::string name = tagName(element);
        if (!isPlainName(name)) {
            // Not read back as itself: its content stays, in the parent.
            return writeChildren(element.children, depth, false);
        }
        output += '<' + name;
        for (unsigned index = 0; index < element.attributes.length; ++index) {
            const auto &attribute =
                *static_cast<const GumboAttribute *>(element.attributes.data[index]);
            const std::string_view attributeName = attribute.name;
            if (!isPlainName(attributeName)) {
                continue;
            }
            output += ' ';
            output += attributeName;
            output += "=\"";
            if (attributeName == "colspan" || attributeName == "rowspan") {
                writeText(clampedSpan(attribute.value, _limits.maximumSpan), true);
            } else {
                writeText(attribute.value, true);
            }
            output += '"';
        }
        output += '>';
        if (isVoid(name)) {
            return true;
        }
        // The parser drops a newline right after these start tags.
        if (name == "pre" || name == "textarea" || name == "listing") {
            output += '\n';
        }
        if (!writeChildren(element.children, depth + 1,
                           isRawText(name) && name != "textarea" && name != "title")) {
            return false;
        }
        output += "</" + name + '>';
        return true;
    }

    void writeText(std::string_view text, bool attribute) {
        for (const char c : text) {
            switch (c) {
            case '&':
                output += "&amp;";
                break;
            case '<':
                output += attribute ? "<" : "&lt;";
                break;
            case '>':
                output += attribute ? ">" : "&gt;";
                break;
            case '"':
                output += attribute ? "&quot;" : "\"";
                break;
            default:
                output += c;
            }
        }
    }

    bool count(std::size_t elements) {
        _elements += elements;
        if (_elements > _limits.maximumElements) {
            why = "it has more than " + std::to_string(_limits.maximumElements) +
                  " elements and words";
            return false;
        }
        return true;
    }

    // The runs of white space and of other characters in the text.
    static std::size_t pieces(std::string_view text) {
        std::size_t runs = 0;
        bool inSpace = false;
        for (std::size_t index = 0; index < text.size(); ++index) {
            const bool space = std::isspace(static_cast<unsigned char>(text[index])) != 0;
            if (index == 0 || space != inSpace) {
                ++runs;
            }
            inSpace = space;
        }
        return runs;
    }

    const WebPageLimits &_limits;
    std::size_t _elements = 0;
};

} // namespace

Outcome<std::string> pageWithinLimits(std::string_view html, const WebPageLimits &limits) {
    if (html.size() > limits.maximumPageBytes) {
        return Failure{"The page is larger than " + std::to_string(limits.maximumPageBytes) +
                       " bytes."};
    }
    const std::string tooDeep = "The page cannot be shown: its elements nest deeper than " +
                                std::to_string(limits.maximumDepth) + ".";
    if (estimatedDepth(html, limits.maximumDepth * estimateFactor) >
        limits.maximumDepth * estimateFactor) {
        return Failure{tooDeep};
    }
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    const std::unique_ptr<GumboOutput, OutputCleanup> parsed(
        gumbo_parse_with_options(&options, html.data(), html.size()));
    if (!parsed) {
        return Failure{"The page cannot be read."};
    }
    Writer writer(limits);
    if (!writer.write(*parsed->document, 0)) {
        return Failure{"The page cannot be shown: " + writer.why + "."};
    }
    return std::move(writer.output);
}

} // namespace platform::web
