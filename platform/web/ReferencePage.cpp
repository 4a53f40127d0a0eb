// The reference page, made from a small vocabulary and a fixed sequence of choices.
#include "platform/web/ReferencePage.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace platform::web {
namespace {

// Sixty-four words, so word() draws an index from 0 to 63 and every entry can be picked.
constexpr std::array<std::string_view, 64> vocabulary = {
    "the",     "file",    "is",         "opened",    "with",   "a",        "path",
    "and",     "returns", "its",        "handle",    "when",   "options",  "are",
    "given",   "as",      "string",     "encoding",  "of",     "buffer",   "data",
    "written", "to",      "stream",     "callback",  "called", "once",     "error",
    "occurs",  "or",      "operation",  "completes", "mode",   "defaults", "directory",
    "created", "under",   "permission", "flags",     "read",   "only",     "position",
    "length",  "bytes",   "in",         "which",     "this",   "method",   "may",
    "be",      "used",    "by",         "program",   "system", "promise",  "resolved",
    "value",   "object",  "for",        "each",      "entry",  "symbolic", "link",
    "target"};

// The rules a generated manual's sheet holds, in its kinds of selectors.
constexpr std::string_view styleRules =
    "html{font-size:1rem;overflow-wrap:break-word;-webkit-font-smoothing:antialiased}"
    "body{font-family:sans-serif;margin:0;padding:0;color:#333;background:#fff}"
    "a,a:link,a:active{color:#43853d;text-decoration:none;border-radius:2px;padding:1px 3px}"
    "a:hover,a:focus{color:#fff;background-color:#43853d}"
    "h1,h2,h3,h4{font-weight:700;margin:1.5rem 0 1rem;line-height:1.2}"
    "h1{font-size:2rem}h2{font-size:1.5rem;border-top:1px solid #ccc;padding-top:1rem}"
    "h3{font-size:1.25rem}h4{font-size:1rem}"
    "p{margin:0 0 1rem;line-height:1.5}"
    "ul,ol{margin:0 0 1rem 1.5rem;padding:0}li{margin:.25rem 0}"
    "ul ul,ol ul{margin-bottom:0}"
    "#toc ul{list-style:none;margin-left:0}#toc li a{display:block}"
    "#content{max-width:60rem;padding:0 1rem}"
    "pre{background:#f2f2f2;padding:.75rem 1rem;margin:1rem 0;overflow:auto;font-size:.9rem}"
    "code,pre,tt{font-family:monospace}"
    "p code,li code,td code{background:#f0f0f0;color:#040404;padding:0 2px;border-radius:2px}"
    "pre>code{background:none;padding:0}"
    ".hljs-keyword{color:#a33}.hljs-string{color:#2a7}.hljs-comment{color:#777;font-style:italic}"
    ".hljs-number,.hljs-literal{color:#15a}.hljs-title.function_{color:#62a}"
    "span.type{color:#666;font-style:italic}"
    "table{border-collapse:collapse;margin:0 0 1rem}"
    "th,td{border:1px solid #aaa;padding:.25rem .5rem;vertical-align:top}"
    "th{background:#eee;text-align:left}"
    "tr:nth-child(2n) td{background:#fafafa}"
    "blockquote.note{border-left:4px solid #fc3;background:#fff8e0;margin:1rem 0;"
    "padding:.5rem 1rem}"
    "blockquote.note p:last-child{margin-bottom:0}"
    "section>h2 a.mark{color:#ccc;font-weight:400;margin-left:.5rem}"
    ".added{font-size:.8rem;color:#888;margin:0 0 .5rem}"
    "em{font-style:italic}strong{font-weight:700}"
    "@media (max-width:600px){#content{padding:0 .5rem}h1{font-size:1.5rem}}"
    "@media print{a{color:#000}pre{white-space:pre-wrap}}";

// A fixed sequence of choices, the same at every call.
class Choices {
public:
    // Steps a 64-bit state by multiply-and-add, which wraps modulo 2^64, then keeps its top 31
    // bits (the shift by 33) and reduces them into 0 to below - 1; below must not be zero, or the
    // remainder divides by zero.
    unsigned next(unsigned below) {
        _state = _state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(_state >> 33) % below;
    }
    // Each word costs one step of the state, so every later choice depends on how many words came
    // before.
    std::string_view word() { return vocabulary[next(vocabulary.size())]; }
    // Words between spaces; the first may start the sentence.
    std::string words(int count) {
        // For count 3 this gives "w1 w2 w3", with two spaces; for count 0 or less it gives an
        // empty string.
        std::string text;
        for (int index = 0; index < count; ++index) {
            if (index > 0) {
                text += ' ';
            }
            text += word();
        }
        return text;
    }

private:
    // The fixed starting state makes every Choices object give the same sequence, so every call of
    // referencePage builds the same page.
    std::uint64_t _state = 0x2545f4914f6cdd1dULL;
};

// Builds one section from the shared Choices; every word and number it draws moves the sequence on
// for all later sections.
std::string section(int number, Choices &choices) {
    // For number 3 the id is "s3", the id the table of contents and the heading's own mark link
    // to.
    const std::string id = "s" + std::to_string(number);
    const std::string name = std::string(choices.word()) + "." + std::string(choices.word());
    // The heading's name is two drawn words joined by a dot, and the added-in line reads "v3.0.0"
    // for number 3.
    std::string text = "<section><h2 id=\"" + id + "\"><code>" + name +
                       "(path[, options])</code><a class=\"mark\" href=\"#" + id +
                       "\">#</a></h2>\n<p class=\"added\">Added in: v" + std::to_string(number) +
                       ".0.0</p>\n<ul>\n";
    // Four parameter items, each drawing one word for its name and six for its description, with a
    // link back to this section's own heading.
    for (int parameter = 0; parameter < 4; ++parameter) {
        text += "<li><code>" + std::string(choices.word()) +
                "</code> <span class=\"type\">&lt;string&gt;</span> | <a href=\"#" + id +
                "\"><span class=\"type\">&lt;Buffer&gt;</span></a> " + choices.words(6) + "</li>\n";
    }
    text += "</ul>\n";
    // next(number + 1) picks a section from 0 to number, so each paragraph links only to this
    // section or an earlier one; for section 0 it is always "#s0", and every target exists among
    // the sections referencePage makes.
    for (int paragraph = 0; paragraph < 2; ++paragraph) {
        text += "<p>" + choices.words(14) + " <code>" + std::string(choices.word()) + "</code> " +
                choices.words(10) + " <a href=\"#s" + std::to_string(choices.next(number + 1)) +
                "\">" + choices.words(2) + "</a> " + choices.words(12) + " <em>" +
                choices.words(2) + "</em> " + choices.words(8) + ".</p>\n";
    }
    // A short highlighted code block: its span classes match the hljs rules in the sheet, and its
    // number is drawn from 0 to 999.
    text += "<pre><code class=\"language-js\"><span class=\"hljs-keyword\">const</span> { " +
            std::string(choices.word()) +
            " } = <span class=\"hljs-title function_\">require</span>(<span "
            "class=\"hljs-string\">'node:" +
            std::string(choices.word()) + "'</span>);\n<span class=\"hljs-comment\">// " +
            choices.words(5) + "</span>\n" + std::string(choices.word()) +
            "(<span class=\"hljs-string\">'/tmp/" + std::string(choices.word()) +
            "'</span>, <span class=\"hljs-number\">" + std::to_string(choices.next(1000)) +
            "</span>);</code></pre>\n";
    // A header row and three drawn rows; the sheet shades every second row through nth-child(2n).
    text += "<table><tr><th>Flag</th><th>Description</th></tr>\n";
    for (int row = 0; row < 3; ++row) {
        text += "<tr><td><code>'" + std::string(choices.word()) + "'</code></td><td>" +
                choices.words(9) + "</td></tr>\n";
    }
    // The note's last paragraph loses its bottom margin through the blockquote.note p:last-child
    // rule.
    text += "</table>\n<blockquote class=\"note\"><p><strong>Note:</strong> " + choices.words(16) +
            ".</p></blockquote>\n</section>\n";
    return text;
}

} // namespace

// Builds the whole page: head and style sheet, a table of contents, then the sections in order,
// all drawn from one Choices.
std::string referencePage() {
    constexpr int sections = 10;
    Choices choices;
    std::string page = "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                       "<title>Reference</title><style>" +
                       std::string(styleRules) +
                       "</style></head>\n<body><div id=\"content\"><h1>Reference</h1>\n"
                       "<div id=\"toc\"><ul>\n";
    // The contents draw their ten words before any section, so section text depends on these
    // draws; each entry links to "#s0" through "#s9", the ids section gives.
    for (int number = 0; number < sections; ++number) {
        page += "<li><a href=\"#s" + std::to_string(number) + "\"><code>" +
                std::string(choices.word()) + "()</code></a></li>\n";
    }
    page += "</ul></div>\n";
    // Sections are made in ascending order, which the paragraph links rely on to point only at
    // sections from 0 up to the current number.
    for (int number = 0; number < sections; ++number) {
        page += section(number, choices);
    }
    return page + "</div></body></html>\n";
}

} // namespace platform::web
