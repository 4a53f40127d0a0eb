// What the HTML parser does with an element of a name, as far as the page limits need to know;
// names in lower case.
#pragma once

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace platform::web {

inline bool isOneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// Elements that have no content and no end tag.
inline bool isVoidElement(std::string_view name) {
    return isOneOf(name,
                   {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta",
                    "param", "source", "track", "wbr", "basefont", "bgsound", "frame", "keygen"});
}

// HTML elements whose content the tokenizer reads as text up to their own end tag, with no
// entity decoded: written back as it stands, it reads the same.
inline bool isUndecodedTextElement(std::string_view name) {
    return isOneOf(name, {"script", "style", "xmp", "iframe", "noembed", "noframes", "plaintext"});
}

// HTML elements whose content is text only, entities decoded in some (textarea, title).
// noscript is not one: with scripting off the parser reads its content as elements.
inline bool isTextOnlyElement(std::string_view name) {
    return isUndecodedTextElement(name) || isOneOf(name, {"textarea", "title"});
}

// The parser's formatting elements: when one is left open, it reopens a copy of it in every
// block that follows.
inline bool isFormattingElement(std::string_view name) {
    return isOneOf(name, {"a", "b", "big", "code", "em", "font", "i", "nobr", "s", "small",
                          "strike", "strong", "tt", "u"});
}

// Blocks the parser does not close when a formatting element around them ends: it moves them
// out with a new copy of the formatting element inside instead.
inline bool isBlockElement(std::string_view name) {
    return isOneOf(name, {"address",  "article",    "aside",   "blockquote", "center",  "details",
                          "dialog",   "dir",        "div",     "dl",         "dd",      "dt",
                          "fieldset", "figcaption", "figure",  "footer",     "form",    "h1",
                          "h2",       "h3",         "h4",      "h5",         "h6",      "header",
                          "hgroup",   "li",         "listing", "main",       "menu",    "nav",
                          "ol",       "p",          "pre",     "section",    "summary", "table",
                          "ul",       "td",         "th",      "tr",         "tbody",   "thead",
                          "tfoot",    "caption"});
}

} // namespace platform::web
