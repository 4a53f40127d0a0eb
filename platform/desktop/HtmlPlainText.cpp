// The text of the tree gumbo parses (entities come out decoded), walked without recursion so
// that no nesting can exhaust the stack.
#include "platform/desktop/HtmlPlainText.h"

#include <gumbo.h>

#include <memory>
#include <vector>

namespace platform {
namespace {

// A line ends before and after each of these elements. Table cells are not listed, so all the
// cells of one row share a single line.
bool isBlock(GumboTag tag) {
    switch (tag) {
    case GUMBO_TAG_P:
    case GUMBO_TAG_DIV:
    case GUMBO_TAG_LI:
    case GUMBO_TAG_UL:
    case GUMBO_TAG_OL:
    case GUMBO_TAG_DL:
    case GUMBO_TAG_DT:
    case GUMBO_TAG_DD:
    case GUMBO_TAG_H1:
    case GUMBO_TAG_H2:
    case GUMBO_TAG_H3:
    case GUMBO_TAG_H4:
    case GUMBO_TAG_H5:
    case GUMBO_TAG_H6:
    case GUMBO_TAG_TABLE:
    case GUMBO_TAG_TR:
    case GUMBO_TAG_BLOCKQUOTE:
    case GUMBO_TAG_PRE:
    case GUMBO_TAG_HR:
    case GUMBO_TAG_ADDRESS:
    case GUMBO_TAG_SECTION:
    case GUMBO_TAG_ARTICLE:
    case GUMBO_TAG_HEADER:
    case GUMBO_TAG_FOOTER:
        return true;
    default:
        return false;
    }
}

// The whole subtree of these elements is skipped, so a <title> inside <head> gives no text.
bool isHidden(GumboTag tag) {
    return tag == GUMBO_TAG_SCRIPT || tag == GUMBO_TAG_STYLE || tag == GUMBO_TAG_HEAD ||
           tag == GUMBO_TAG_TEMPLATE;
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Whitespace collapses into one pending space. That space is written only before the next
// non-space character, so no line ever ends in a collapsed space.
class TextWriter {
public:
    void text(std::string_view text, bool preformatted) {
        for (const char c : text) {
            if (preformatted) {
                _output += c;
                _spacePending = false;
            } else if (isSpace(c)) {
                // A space becomes pending only after a non-space character, so whitespace at the
                // start or just after a line break is dropped: "a \n  b" gives "a b", and "\n  b"
                // after a blockEnd gives "b".
                _spacePending = _spacePending || (!_output.empty() && !isSpace(_output.back()));
            } else {
                if (_spacePending) {
                    _output += ' ';
                    _spacePending = false;
                }
                _output += c;
            }
        }
    }
    // Appends the text as it stands, right after what came before.
    void append(std::string_view text) {
        _spacePending = false;
        _output += text;
    }
    void lineBreak() {
        _spacePending = false;
        // Trimming clears spaces that preformatted text or append left at the line's end.
        trimLineEnd();
        _output += '\n';
    }
    // Ends the line unless it is empty already.
    void blockEnd() {
        _spacePending = false;
        trimLineEnd();
        // Nested blocks such as <div><p>x</p></div> end the line once, with no empty line between
        // them.
        if (!_output.empty() && _output.back() != '\n') {
            _output += '\n';
        }
    }
    std::string finish() {
        // Trailing newlines from the last block go too. Since _output is moved out, call finish
        // once.
        while (!_output.empty() && isSpace(_output.back())) {
            _output.pop_back();
        }
        return std::move(_output);
    }
    std::size_t size() const { return _output.size(); }
    // The text written since `start`, used to see whether a link's text already shows its address.
    std::string since(std::size_t start) const { return _output.substr(start); }

private:
    void trimLineEnd() {
        while (!_output.empty() && (_output.back() == ' ' || _output.back() == '\t')) {
            _output.pop_back();
        }
    }

    std::string _output;
    bool _spacePending = false;
};

// The unique_ptr's deleter, so the parse tree is freed on every return.
struct OutputCleanup {
    void operator()(GumboOutput *output) const {
        gumbo_destroy_output(&kGumboDefaultOptions, output);
    }
};

} // namespace

std::string plainTextOfHtml(std::string_view html) {
    GumboOptions options = kGumboDefaultOptions;
    options.max_errors = 0;
    const std::unique_ptr<GumboOutput, OutputCleanup> parsed(
        gumbo_parse_with_options(&options, html.data(), html.size()));
    TextWriter writer;
    // Without a tree, the input comes back unchanged, markup included.
    if (!parsed) {
        return std::string(html);
    }
    // Each entry is a node to enter, or (leaving) an element whose end is due.
    struct Step {
        const GumboNode *node;
        bool leaving;
        std::size_t textStart; // where a link's text began
        // A count of enclosing <pre> elements, so text stays verbatim until the outermost one
        // closes.
        int preformatted;
    };
    std::vector<Step> steps{{parsed->root, false, 0, 0}};
    while (!steps.empty()) {
        // Copied before pop_back, which would leave a reference dangling.
        const Step step = steps.back();
        steps.pop_back();
        const GumboNode &node = *step.node;
        if (node.type == GUMBO_NODE_TEXT || node.type == GUMBO_NODE_WHITESPACE ||
            node.type == GUMBO_NODE_CDATA) {
            writer.text(node.v.text.text, step.preformatted > 0);
            continue;
        }
        // Comments and other node kinds add nothing, and nothing under them is visited.
        if (node.type != GUMBO_NODE_ELEMENT) {
            continue;
        }
        const GumboElement &element = node.v.element;
        if (step.leaving) {
            if (element.tag == GUMBO_TAG_A) {
                const GumboAttribute *href = gumbo_get_attribute(&element.attributes, "href");
                if (href && href->value[0] != '\0' &&
                    writer.since(step.textStart).find(href->value) == std::string::npos) {
                    writer.append(std::string(" <") + href->value + ">");
                }
            } else if (isBlock(element.tag)) {
                writer.blockEnd();
            }
            continue;
        }
        if (isHidden(element.tag)) {
            continue;
        }
        // Unlike blockEnd, a break is added even on an empty line, so <br><br> leaves one empty
        // line.
        if (element.tag == GUMBO_TAG_BR) {
            writer.lineBreak();
            continue;
        }
        if (isBlock(element.tag)) {
            writer.blockEnd();
        }
        const int preformatted = step.preformatted + (element.tag == GUMBO_TAG_PRE ? 1 : 0);
        // Pushed beneath the children, so it pops after all of them. writer.size() marks where the
        // element's text begins.
        steps.push_back({step.node, true, writer.size(), preformatted});
        // Children are pushed last to first so that the first pops first, keeping document order.
        // `index-- > 0` counts an unsigned down without wrapping, and no children pushes nothing.
        for (unsigned index = element.children.length; index-- > 0;) {
            steps.push_back({static_cast<const GumboNode *>(element.children.data[index]), false, 0,
                             preformatted});
        }
    }
    return writer.finish();
}

} // namespace platform
