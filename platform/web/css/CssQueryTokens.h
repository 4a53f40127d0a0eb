// CSS's tokens of the conditions a style sheet tests (a media query list, the condition of an
// @import's supports()), by CSS Syntax 3's rules for the tokens those use: names, functions,
// numbers, dimensions, percentages and the delimiters between them. Comments and white space
// go, though a token says whether either came before it (calc() needs white space around its
// "+" and "-"); a string is one token of its own, `other`.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace platform::web {

enum class QueryTokenKind {
    ident,
    function, // a name and its "(", which a ")" closes
    number,
    dimension,
    percentage,
    colon,
    comma,
    slash,
    plus,
    minus,
    star,
    less,
    lessOrEqual,
    greater,
    greaterOrEqual,
    equal,
    open,
    close,
    other,
};

struct QueryToken {
    QueryTokenKind kind;
    // An ident's or a function's name, a dimension's unit.
    std::string_view name;
    double number = 0;
    // A number written without a point or an exponent.
    bool integer = false;
    // Where the token begins in the text.
    std::size_t start = 0;
    // White space or a comment comes before it.
    bool spaced = false;
};

// A text's tokens, with each "(" or function's ")".
struct QueryTokens {
    std::vector<QueryToken> tokens;
    // For each token that opens, the index of the ")" closing it (the number of tokens where
    // none does: it runs to the end); for the others, the number of tokens.
    std::vector<std::size_t> closing;

    bool opens(std::size_t at) const {
        return tokens[at].kind == QueryTokenKind::open ||
               tokens[at].kind == QueryTokenKind::function;
    }
};

QueryTokens queryTokensOf(std::string_view text);

// Parentheses and functions nested deeper are not read (a condition of them is unknown): people
// nest two or three, and the readers' recursion stays bounded.
constexpr int deepestQueryNesting = 32;

} // namespace platform::web
