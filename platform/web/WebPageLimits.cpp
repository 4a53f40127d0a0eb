// The page is first scanned in one linear pass (HtmlTagScan), so that pages whose tags alone
// would make the parse slow are kept out; then read by gumbo with its error records turned off
// and under a budget (BudgetedHtmlParse), checked and written out again; and that copy parsed
// once more exactly as litehtml will parse it, and checked again.
#include "platform/web/WebPageLimits.h"

#include "platform/web/BudgetedHtmlParse.h"
#include "platform/web/HtmlElementKinds.h"
#include "platform/web/HtmlTagScan.h"
#include "platform/web/StyleSheetScan.h"

#include <gumbo.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace platform::web {
namespace {

// Deep enough for any page the exact limit lets through (the parser adds a few elements the
// tags do not name, such as tbody), shallow enough that gumbo's scope searches stay cheap.
constexpr int estimateFactor = 4;

// Gumbo's own lowercase name stands for known tags. For an unknown one, original_tag holds the
// whole source tag, which gumbo_tag_from_original_text narrows to the name alone; that name is
// then lowercased, so "<My-Tag x=1>" gives "my-tag".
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
    // The characters allowed are those that a reparse reads back as part of the same name. For
    // example, "data-x" passes, while "a$b" and an empty name do not.
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '-' || c == '_' || c == ':' || c == '.';
    });
}

// The span as litehtml reads it (atoi), held within 1 and the limit; none when it is no number.
std::optional<int> spanOf(std::string_view value, int maximum) {
    // Leading white space is skipped, as atoi does.
    std::size_t start = 0;
    while (start < value.size() && std::isspace(static_cast<unsigned char>(value[start]))) {
        ++start;
    }
    long long span = 0;
    const char *first = value.data() + start;
    const char *last = value.data() + value.size();
    // std::from_chars accepts no leading '+', so it is stepped over here.
    if (first != last && *first == '+') {
        ++first;
    }
    // Parsing stops at the first non-digit: "3abc" gives 3.
    const auto [end, error] = std::from_chars(first, last, span);
    if (error == std::errc::result_out_of_range) {
        // A number too large to hold still means a span: a negative one is held at 1, and a
        // positive one at the maximum.
        span = end != first && *first == '-' ? 1 : maximum;
    } else if (error != std::errc()) {
        // No digits at all, as in "x" or "": the value is not a number.
        return std::nullopt;
    }
    // For example, "0" and "-5" become 1, and " +7" becomes 7 when the maximum is at least 7.
    return static_cast<int>(std::clamp<long long>(span, 1, maximum));
}

std::string clampedSpan(std::string_view value, int maximum) {
    const std::optional<int> span = spanOf(value, maximum);
    // A value that is not a number is kept as written.
    return span ? std::to_string(*span) : std::string(value);
}

const GumboElement *elementOf(const void *node) {
    const auto *held = static_cast<const GumboNode *>(node);
    // Template nodes carry their element in the same place as ordinary elements. Text, comments
    // and other nodes give null.
    return held->type == GUMBO_NODE_ELEMENT || held->type == GUMBO_NODE_TEMPLATE ? &held->v.element
                                                                                 : nullptr;
}

int spanAttribute(const GumboElement &element, const char *name, int maximum) {
    const GumboAttribute *attribute = gumbo_get_attribute(&element.attributes, name);
    // A missing span, or one that is not a number, counts as 1.
    return attribute != nullptr ? spanOf(attribute->value, maximum).value_or(1) : 1;
}

// The cells of the table's grid as litehtml makes it: its rows (in the table or in its row
// groups) times the widest row, counting each cell's columns and those that cells of rows
// above reach down into.
std::uint64_t gridCells(const GumboElement &table, int maximumSpan) {
    // Only tr children of the table or of its tbody, thead and tfoot are rows. Tables nested
    // inside cells are counted by the writer when it reaches them.
    std::vector<const GumboElement *> rows;
    for (unsigned index = 0; index < table.children.length; ++index) {
        const GumboElement *child = elementOf(table.children.data[index]);
        if (child == nullptr) {
            continue;
        }
        if (child->tag == GUMBO_TAG_TR) {
            rows.push_back(child);
        } else if (child->tag == GUMBO_TAG_TBODY || child->tag == GUMBO_TAG_THEAD ||
                   child->tag == GUMBO_TAG_TFOOT) {
            for (unsigned inner = 0; inner < child->children.length; ++inner) {
                const GumboElement *row = elementOf(child->children.data[inner]);
                if (row != nullptr && row->tag == GUMBO_TAG_TR) {
                    rows.push_back(row);
                }
            }
        }
    }
    // Columns that reach into each row from cells above, as differences from the row before.
    std::vector<std::uint64_t> reachingIn(rows.size() + 1, 0);
    std::vector<std::uint64_t> reachingOut(rows.size() + 1, 0);
    std::uint64_t reaching = 0;
    std::uint64_t widest = 0;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        reaching += reachingIn[row];
        reaching -= reachingOut[row];
        std::uint64_t width = reaching;
        const GumboVector &cells = rows[row]->children;
        for (unsigned index = 0; index < cells.length; ++index) {
            const GumboElement *cell = elementOf(cells.data[index]);
            if (cell == nullptr || (cell->tag != GUMBO_TAG_TD && cell->tag != GUMBO_TAG_TH)) {
                continue;
            }
            const auto columns =
                static_cast<std::uint64_t>(spanAttribute(*cell, "colspan", maximumSpan));
            const auto down =
                static_cast<std::size_t>(spanAttribute(*cell, "rowspan", maximumSpan));
            width += columns;
            if (down > 1) {
                reachingIn[row + 1] += columns;
                // A span running past the last row is cut at the table's end. The index equals
                // rows.size() at most, which the extra slot covers.
                reachingOut[std::min(rows.size(), row + down)] += columns;
            }
        }
        widest = std::max(widest, width);
    }
    // For example, three rows of widths 2, 5 and 1 give 3 × 5 = 15 cells.
    return rows.size() * widest;
}

// Shared by the writer's check and by tableWorkRefusal, so both say the same.
const char *const tableWorkWhy =
    "its content lies inside too many nested tables to be laid out quickly";

std::string tooManyElementsWhy(const WebPageLimits &limits) {
    return "it has more than " + std::to_string(limits.maximumElements) + " elements and words";
}

std::string tooManyCellsWhy(const WebPageLimits &limits) {
    return "its tables have more than " + std::to_string(limits.maximumTableCells) + " cells";
}

// Whether the style text gives some element a table's display (table, inline-table, table-row,
// table-cell...).
bool makesTables(std::string_view css) {
    // Lowercasing first lets "DISPLAY : Table-Cell" match as well.
    std::string lower(css);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The text alone is read, not the CSS grammar: each "display" is followed past spaces and
    // colons. table-row, table-cell and the other table values all start with "table".
    for (std::size_t at = 0; (at = lower.find("display", at)) != std::string::npos;) {
        at += 7;
        std::size_t value = at;
        while (value < lower.size() &&
               (std::isspace(static_cast<unsigned char>(lower[value])) || lower[value] == ':')) {
            ++value;
        }
        const std::string_view rest = std::string_view(lower).substr(value);
        if (rest.starts_with("table") || rest.starts_with("inline-table")) {
            return true;
        }
    }
    return false;
}

// The largest grid the element could have if style made it a table, its children (and their
// children) rows and theirs cells: the rows times the widest row, and every column a cell with
// rows to span could carry down.
std::uint64_t possibleGridCells(const GumboElement &element, int maximumSpan) {
    // Each child and each grandchild is taken as a row, with its element children as the cells.
    // Columns of every cell that spans down are added to the widest row as a bound. For example,
    // two children with three plain cells each give 2 + 6 = 8 rows, a widest row of 3, and 24
    // cells.
    std::uint64_t rows = 0;
    std::uint64_t widest = 0;
    std::uint64_t carried = 0;
    const auto asRow = [&](const GumboElement &row) {
        ++rows;
        std::uint64_t width = 0;
        for (unsigned index = 0; index < row.children.length; ++index) {
            if (const GumboElement *cell = elementOf(row.children.data[index])) {
                const auto columns =
                    static_cast<std::uint64_t>(spanAttribute(*cell, "colspan", maximumSpan));
                width += columns;
                if (spanAttribute(*cell, "rowspan", maximumSpan) > 1) {
                    carried += columns;
                }
            }
        }
        widest = std::max(widest, width);
    };
    for (unsigned index = 0; index < element.children.length; ++index) {
        if (const GumboElement *child = elementOf(element.children.data[index])) {
            asRow(*child);
            for (unsigned inner = 0; inner < child->children.length; ++inner) {
                if (const GumboElement *grandchild = elementOf(child->children.data[inner])) {
                    asRow(*grandchild);
                }
            }
        }
    }
    return rows * (widest + carried);
}

// Writes the gumbo tree back out as HTML while counting. Afterwards output holds the text, why
// holds the reason for a failure, and the public fields and accessors hold the totals for the
// later checks.
class Writer {
public:
    Writer(const WebPageLimits &limits) : _limits(limits) {}

    // False when the tree passes a limit; why says which.
    bool write(const GumboNode &node, int depth) {
        switch (node.type) {
        case GUMBO_NODE_DOCUMENT:
            writeDoctype(node.v.document);
            // The document's children lie at depth 0, the same depth as the document itself.
            return writeChildren(node.v.document.children, depth, false);
        case GUMBO_NODE_ELEMENT:
            return writeElement(node.v.element, depth);
        case GUMBO_NODE_TEXT:
        case GUMBO_NODE_CDATA:
        case GUMBO_NODE_WHITESPACE:
            // litehtml makes an element of every word and every space between words.
            if (!count(pieces(node.v.text.text), depth)) {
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
    std::size_t tags = 0;
    StyleUse styleUse;
    std::vector<GeneratedTextRule> declarations;
    ElementCounts elementCounts;
    std::vector<GeneratedTextRule> generatedTextRules;

private:
    // When either identifier is present, both are written, so an empty public identifier still
    // gives PUBLIC "" "...".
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
        // litehtml goes through the words and spaces among an element's children as well.
        std::uint64_t childElements = 0;
        for (unsigned index = 0; index < children.length; ++index) {
            const auto &child = *static_cast<const GumboNode *>(children.data[index]);
            // Elements count one each, text and white space their pieces, and CDATA and comments
            // nothing. The running total's maximum is the total for this parent.
            childElements += child.type == GUMBO_NODE_ELEMENT ? 1
                             : child.type == GUMBO_NODE_TEXT || child.type == GUMBO_NODE_WHITESPACE
                                 ? pieces(child.v.text.text)
                                 : 0;
            elementCounts.mostChildren = std::max(elementCounts.mostChildren, childElements);
            // In raw-text parents, text goes out unescaped. Every other child still goes through
            // write, so comments stay dropped.
            if (raw && child.type == GUMBO_NODE_TEXT) {
                output += child.v.text.text;
            } else if (!write(child, depth)) {
                return false;
            }
        }
        return true;
    }

    bool writeElement(const GumboElement &element, int depth) {
        // The root element at depth 0 is at depth 1, so maximumDepth is the count of nested
        // elements allowed.
        if (depth + 1 > _limits.maximumDepth) {
            why = "its elements nest deeper than " + std::to_string(_limits.maximumDepth);
            return false;
        }
        // The element counts at its parent's depth, as words do.
        if (!count(1, depth)) {
            return false;
        }
        // Counted before the name check, so an element dropped below for its name still counts.
        ++tags;
        elementCounts.deepest =
            std::max(elementCounts.deepest, static_cast<std::uint64_t>(depth) + 1);
        if (element.attributes.length > _limits.maximumAttributes) {
            why = "an element of it has more than " + std::to_string(_limits.maximumAttributes) +
                  " attributes";
            return false;
        }
        const std::string name = tagName(element);
        const bool html = element.tag_namespace == GUMBO_NAMESPACE_HTML;
        countForStyle(name, element);
        // Saved so that the weight a table adds reaches only its descendants. It is restored when
        // the element ends.
        const std::uint64_t outerTableWeight = _tableWeight;
        if (html && element.tag == GUMBO_TAG_TABLE) {
            if (!countCells(element)) {
                return false;
            }
            // Held just past the limit, so that it cannot overflow however deep tables nest.
            _tableWeight =
                std::min(_tableWeight * tableLayoutGrowth, _limits.maximumTableLayoutWork + 1);
        }
        // What litehtml is to read of a style element: its text as a sheet without comments.
        std::optional<std::string> styleSheet;
        // Matched by tag regardless of namespace, so a style inside svg is read as a sheet too.
        // Its limits are checked on the full text, before comments are taken out.
        if (element.tag == GUMBO_TAG_STYLE) {
            styleSheet = styleElementText(element);
            if (!countStyle(*styleSheet)) {
                return false;
            }
            *styleSheet = styleSheetWithoutComments(*styleSheet);
        }
        // An inline style with a table display marks the page. The page's possible grids are then
        // checked in pageWithinLimits.
        if (const GumboAttribute *style = gumbo_get_attribute(&element.attributes, "style");
            style != nullptr && makesTables(style->value)) {
            _styleMakesTables = true;
        }
        // Every element's bound is taken, because style may make any of them a table.
        _largestPossibleGrid =
            std::max(_largestPossibleGrid, possibleGridCells(element, _limits.maximumSpan));
        // The attributes go with the element, and the children are written at the element's own
        // depth.
        if (!isPlainName(name)) {
            // Not read back as itself: its content stays, in the parent.
            return writeChildren(element.children, depth, false);
        }
        output += '<' + name;
        for (unsigned index = 0; index < element.attributes.length; ++index) {
            const auto &attribute =
                *static_cast<const GumboAttribute *>(element.attributes.data[index]);
            const std::string_view attributeName = attribute.name;
            // Attributes with unusual names are skipped, while the rest of the element is kept.
            if (!isPlainName(attributeName)) {
                continue;
            }
            output += ' ';
            output += attributeName;
            output += "=\"";
            if (attributeName == "colspan" || attributeName == "rowspan") {
                // Written clamped, so that the reparse and litehtml see the bounded span:
                // colspan="100000" becomes the maximum.
                writeText(clampedSpan(attribute.value, _limits.maximumSpan), true);
            } else {
                writeText(attribute.value, true);
            }
            output += '"';
        }
        output += '>';
        // Void elements get neither content nor an end tag.
        if (isVoidElement(name)) {
            return true;
        }
        // The parser drops a newline right after these start tags.
        if (name == "pre" || name == "textarea" || name == "listing") {
            // Because the reparse drops one newline after the start tag, this one is the newline
            // dropped, and a newline that begins the content itself survives.
            output += '\n';
        }
        // Text goes out as it stands only where the parser reads it back undecoded; anywhere
        // else (noscript, title, style in svg...) an entity in it would become markup.
        const bool undecoded = html && isUndecodedTextElement(name);
        // The sheet stands in for all the style element's children: elements inside are not
        // written.
        if (styleSheet) {
            // Its one text: litehtml makes the sheet of every text inside, elements' too.
            if (undecoded) {
                output += *styleSheet;
            } else {
                writeText(*styleSheet, false);
            }
        } else if (!writeChildren(element.children, depth + 1, undecoded)) {
            return false;
        }
        // Early returns skip this restore, but the whole write fails on them anyway.
        _tableWeight = outerTableWeight;
        output += "</" + name + '>';
        return true;
    }

    bool countCells(const GumboElement &table) {
        // The total is kept across all the page's tables, not per table.
        _tableCells += gridCells(table, _limits.maximumSpan);
        if (_tableCells > _limits.maximumTableCells) {
            why =
                "its tables have more than " + std::to_string(_limits.maximumTableCells) + " cells";
            return false;
        }
        return true;
    }

    // litehtml reads a style element as a style sheet, whatever its namespace: the text of
    // everything inside, in order, that of elements within it too (in svg a style element may
    // hold elements).
    static std::string styleElementText(const GumboElement &style) {
        // Walks depth-first with its own stack, so a deeply nested style cannot deepen the call
        // stack. Each entry is a child list with the index of the next child to visit. next is
        // advanced before emplace_back, because the reference it binds may not survive the push.
        std::string text;
        std::vector<std::pair<const GumboVector *, unsigned>> open{{&style.children, 0}};
        while (!open.empty()) {
            auto &[children, next] = open.back();
            if (next == children->length) {
                open.pop_back();
                continue;
            }
            const auto &child = *static_cast<const GumboNode *>(children->data[next++]);
            if (child.type == GUMBO_NODE_TEXT || child.type == GUMBO_NODE_WHITESPACE ||
                child.type == GUMBO_NODE_CDATA) {
                text += child.v.text.text;
            } else if (child.type == GUMBO_NODE_ELEMENT) {
                open.emplace_back(&child.v.element.children, 0);
            }
        }
        return text;
    }

    bool countStyle(std::string_view text) {
        // A sheet beyond a limit stops the whole page with that sheet's sentence.
        Outcome<StyleSheetCost> cost = styleSheetWithinLimits(text, _limits);
        if (!cost) {
            why = cost.error();
            return false;
        }
        // The third figure stays zero here. The applied bytes and matching work are filled in once
        // the whole page is read.
        styleUse += StyleUse{cost.value().selectorParts, cost.value().bytesRead, 0};
        std::move(cost.value().declarations.begin(), cost.value().declarations.end(),
                  std::back_inserter(declarations));
        _styleMakesTables = _styleMakesTables || cost.value().makesTables;
        std::move(cost.value().generatedText.begin(), cost.value().generatedText.end(),
                  std::back_inserter(generatedTextRules));
        return true;
    }

    // What selectors of generated text may match.
    void countForStyle(const std::string &name, const GumboElement &element) {
        // A missing attribute gives an empty view.
        const auto attribute = [&element](const char *attributeName) {
            const GumboAttribute *found = gumbo_get_attribute(&element.attributes, attributeName);
            return found != nullptr ? std::string_view(found->value) : std::string_view();
        };
        elementCounts.add(name, attribute("id"), attribute("class"));
        for (unsigned index = 0; index < element.attributes.length; ++index) {
            const auto &held = *static_cast<const GumboAttribute *>(element.attributes.data[index]);
            // Tracks the longest value of any attribute on any element.
            elementCounts.longestAttribute =
                std::max<std::uint64_t>(elementCounts.longestAttribute, std::strlen(held.value));
        }
    }

    // & is always escaped, so entities in the text are not decoded twice. In double-quoted
    // attributes, only " needs escaping besides &. In text, < and > are escaped. For example, text
    // "a<b & c" becomes "a&lt;b &amp; c".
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

    // Elements or words at that depth.
    bool count(std::size_t elements, int depth) {
        // Three budgets grow together: the count of elements and words, the sum of their depths,
        // and their table weights. For example, 10 words at depth 50 add 500 to the layout work.
        _elements += elements;
        if (_elements > _limits.maximumElements) {
            why = tooManyElementsWhy(_limits);
            return false;
        }
        _layoutWork += elements * static_cast<std::uint64_t>(depth);
        if (_layoutWork > _limits.maximumLayoutWork) {
            why = "its words lie too deep inside its elements to be laid out quickly";
            return false;
        }
        _tableLayoutWork += elements * _tableWeight;
        if (_tableLayoutWork > _limits.maximumTableLayoutWork) {
            why = tableWorkWhy;
            return false;
        }
        return true;
    }

    // The runs of white space and of other characters in the text.
    static std::size_t pieces(std::string_view text) {
        // Each change between space and non-space begins a new run, so "  ab cd" has 4 and "" has
        // 0.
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

public:
    std::size_t elements() const { return _elements; }
    // Whether the largest grid any element could have is within the limit.
    bool possibleGridsWithinLimit() const {
        return _largestPossibleGrid <= _limits.maximumTableCells;
    }
    bool styleMakesTables() const { return _styleMakesTables; }

private:
    const WebPageLimits &_limits;
    std::size_t _elements = 0;
    std::uint64_t _tableCells = 0;
    // What each element or word counts for in the tables around it.
    std::uint64_t _tableWeight = 1;
    std::uint64_t _tableLayoutWork = 0;
    std::uint64_t _layoutWork = 0;
    std::uint64_t _largestPossibleGrid = 0;
    bool _styleMakesTables = false;
};

// Wraps a reason into the sentence shown to the reader.
std::string notShown(const std::string &why) {
    return "The page cannot be shown: " + why + ".";
}

// The tree of a parse within the limits' budget, written out and checked; a failure says why.
Outcome<Writer> writtenWithin(std::string_view html, GumboOptions options,
                              const WebPageLimits &limits) {
    // The byte and time budgets bound gumbo's own work; seconds given as a double become a
    // steady_clock duration.
    const BudgetedHtmlParse parse(
        html, options,
        {limits.maximumParseBytes, std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(limits.maximumParseSeconds))});
    if (parse.output() == nullptr) {
        // %g prints the limit as set, such as 2.5.
        char seconds[32];
        std::snprintf(seconds, sizeof seconds, "%g", limits.maximumParseSeconds);
        // The reason is "time" when the parse ran out of time; anything else is taken as memory.
        // The byte limit is shown in whole MiB, rounded down, so 52428800 bytes read as 50.
        return Failure{notShown(parse.why() == "time"
                                    ? std::string("reading it takes longer than ") + seconds + " s"
                                    : "reading it needs more than " +
                                          std::to_string(limits.maximumParseBytes >> 20) + " MiB")};
    }
    Writer writer(limits);
    // Writing from the document node at depth 0 applies all the writer's counts to the tree.
    if (!writer.write(*parse.output()->document, 0)) {
        return Failure{notShown(writer.why)};
    }
    return writer;
}

} // namespace

Outcome<CheckedPage> pageWithinLimits(std::string_view html, const WebPageLimits &limits) {
    // Checked first, so an oversized page is never scanned or parsed.
    if (html.size() > limits.maximumPageBytes) {
        return Failure{"The page is larger than " + std::to_string(limits.maximumPageBytes) +
                       " bytes."};
    }
    // The scan only estimates depth, so it is given four times the real limit; the writer enforces
    // the exact limit. For example, a maximumDepth of 100 lets the scan go to 400.
    const int depthCeiling = limits.maximumDepth * estimateFactor;
    const HtmlTagScan scan = scanTags(html, depthCeiling, limits.maximumOpenFormattingElements);
    if (scan.depth > depthCeiling) {
        return Failure{
            notShown("its elements nest deeper than " + std::to_string(limits.maximumDepth))};
    }
    if (scan.mostAttributes > limits.maximumAttributes) {
        return Failure{notShown("an element of it has more than " +
                                std::to_string(limits.maximumAttributes) + " attributes")};
    }
    if (scan.mostOpenFormatting > limits.maximumOpenFormattingElements) {
        return Failure{notShown("it leaves more than " +
                                std::to_string(limits.maximumOpenFormattingElements) +
                                " formatting elements open")};
    }
    // With max_errors at 0, gumbo keeps no error records on the first parse.
    GumboOptions quiet = kGumboDefaultOptions;
    quiet.max_errors = 0;
    Outcome<Writer> written = writtenWithin(html, quiet, limits);
    if (!written) {
        return Failure{written.error()};
    }
    // litehtml parses with gumbo's default options: the same tree, the same allocations.
    Outcome<Writer> checked = writtenWithin(written.value().output, kGumboDefaultOptions, limits);
    if (!checked) {
        return Failure{checked.error()};
    }
    const Writer &read = checked.value();
    StyleUse style = read.styleUse;
    // Both figures need the counts of the whole tree, so they are computed only now.
    style.appliedBytes = appliedDeclarationBytes(read.declarations, read.elementCounts);
    style.matchingWork = selectorMatchingWork(read.declarations, read.elementCounts);
    if (std::optional<std::string> refusal = styleUseRefusal(style, read.tags, limits)) {
        return Failure{*refusal};
    }
    // The grid bound matters only when some style can turn elements into tables.
    if (read.styleMakesTables() && !read.possibleGridsWithinLimit()) {
        return Failure{tooManyCells(limits)};
    }
    const GeneratedText generated = generatedTextFor(read.generatedTextRules, read.elementCounts);
    if (std::optional<std::string> refusal =
            generatedTextRefusal(read.elements(), generated, limits)) {
        return Failure{*refusal};
    }
    // The text returned is the first writer's output, which is exactly what the second parse read.
    // The figures come from that second parse.
    return CheckedPage{std::move(written.value().output),
                       read.tags,
                       style,
                       read.possibleGridsWithinLimit(),
                       read.elements(),
                       read.elementCounts,
                       generated};
}

std::optional<std::string> generatedTextRefusal(std::uint64_t elementsAndWords,
                                                const GeneratedText &made,
                                                const WebPageLimits &limits) {
    // For example, 9,990 elements and words plus 20 generated pieces fail a limit of 10,000.
    if (elementsAndWords + made.pieces > limits.maximumElements) {
        return notShown(tooManyElementsWhy(limits));
    }
    if (made.bytes > limits.maximumGeneratedTextBytes) {
        return notShown("its style makes more than " +
                        std::to_string(limits.maximumGeneratedTextBytes) + " bytes of text");
    }
    return std::nullopt;
}

std::string tooManyCells(const WebPageLimits &limits) {
    return notShown(tooManyCellsWhy(limits));
}

std::string tableWorkRefusal() {
    return notShown(tableWorkWhy);
}

Outcome<StyleSheetCost> styleSheetWithinLimits(std::string_view css, const WebPageLimits &limits) {
    // The size is checked before the sheet is scanned at all.
    if (css.size() > limits.maximumStyleSheetBytes) {
        return Failure{notShown("one of its style sheets is larger than " +
                                std::to_string(limits.maximumStyleSheetBytes) + " bytes")};
    }
    StyleSheetScan scan = scanStyleSheet(css);
    if (scan.blocks > limits.maximumStyleRules) {
        return Failure{notShown("one of its style sheets has more than " +
                                std::to_string(limits.maximumStyleRules) + " rules")};
    }
    if (scan.mostCompoundsAndCombinators > limits.maximumSelectorLength) {
        return Failure{notShown("a selector of its style has more than " +
                                std::to_string(limits.maximumSelectorLength) +
                                " compound selectors and combinators")};
    }
    if (scan.mostFunctions > limits.maximumSelectorFunctions) {
        return Failure{notShown("a selector of its style has more than " +
                                std::to_string(limits.maximumSelectorFunctions) +
                                " functional pseudo-classes")};
    }
    // With no elements, the work check reduces to the selector parts against maximumStyleWork, and
    // the applied bytes start at zero.
    if (std::optional<std::string> refusal =
            styleUseRefusal({scan.selectorParts, scan.bytesRead, 0}, 0, limits)) {
        return Failure{*refusal};
    }
    return StyleSheetCost{scan.selectorParts, scan.bytesRead, std::move(scan.declarations),
                          makesTables(css), generatedTextRules(css)};
}

std::optional<std::string> styleUseRefusal(const StyleUse &use, std::size_t elements,
                                           const WebPageLimits &limits) {
    if (use.selectorParts > limits.maximumSelectorParts) {
        return notShown("its style sheets' selectors have more than " +
                        std::to_string(limits.maximumSelectorParts) + " parts");
    }
    // Dividing first proves that selectorParts × elements stays within maximumStyleWork, so the
    // product cannot overflow and the subtraction cannot wrap. For example, with a budget of 1000
    // and 10 elements, 50 parts pass (50 ≤ 100), leaving 500; a matching work of 600 then fails.
    if (use.selectorParts > limits.maximumStyleWork / std::max<std::size_t>(elements, 1) ||
        use.matchingWork > limits.maximumStyleWork - use.selectorParts * elements) {
        return styleWorkRefusal;
    }
    if (use.bytesRead > limits.maximumStyleBytesRead) {
        return notShown("reading its style sheets takes more than " +
                        std::to_string(limits.maximumStyleBytesRead) + " bytes");
    }
    if (use.appliedBytes > limits.maximumAppliedStyleBytes) {
        return notShown("its style gives its elements more than " +
                        std::to_string(limits.maximumAppliedStyleBytes) + " bytes of declarations");
    }
    return std::nullopt;
}

// Already a full sentence, given as it stands by styleUseRefusal, with no notShown around it.
const char *const styleWorkRefusal =
    "The page cannot be shown: matching its style to its elements takes too long.";

const char *const floatWorkRefusal =
    "The page cannot be shown: laying out its floating elements takes too long.";

} // namespace platform::web
