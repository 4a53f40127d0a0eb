// The sheet is read twice over in order, each time once: its comments are taken out, then its
// preludes and blocks are walked, and every selector is read once where it lies.
#include "platform/web/StyleSheetScan.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace platform::web {
namespace {

// Where the count of matching work is held.
constexpr std::uint64_t most = 1'000'000'000'000'000;

bool isSelectorSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isCombinator(char c) {
    return c == '>' || c == '+' || c == '~';
}

// The text with every closed comment made one space. A comment closes at the first "*/" after
// its "/" ("/*/" is closed), the earliest litehtml may take: what it leaves visible is never
// less than litehtml does.
std::string withoutComments(std::string_view css) {
    std::string text;
    text.reserve(css.size());
    bool noMoreEnds = false;
    for (std::size_t at = 0; at < css.size(); ++at) {
        if (!noMoreEnds && css[at] == '/' && at + 1 < css.size() && css[at + 1] == '*') {
            const std::size_t end = css.find("*/", at + 1);
            if (end == std::string_view::npos) {
                noMoreEnds = true;
            } else {
                text += ' ';
                at = end + 1;
                continue;
            }
        }
        text += css[at];
    }
    return text;
}

// One selector as litehtml will split it, or wider.
class SelectorReading {
public:
    explicit SelectorReading(std::string_view selector) {
        std::size_t firstOpen = std::string_view::npos;
        std::size_t lastClose = std::string_view::npos;
        // Parentheses and brackets open at this point, and where the compound being read
        // began (npos between compounds) and at what depth.
        int depth = 0;
        std::size_t compound = std::string_view::npos;
        bool compoundAtTop = false;
        std::vector<std::string_view> compounds;
        const auto endCompound = [&](std::size_t at) {
            if (compound != std::string_view::npos && compoundAtTop && depth == 0) {
                compounds.push_back(selector.substr(compound, at - compound));
            } else if (compound != std::string_view::npos) {
                plain = false;
            }
            compound = std::string_view::npos;
        };
        // Parts and combinators are counted inside parentheses and brackets too, as if litehtml
        // split there. A run of white space between compounds is a descendant combinator.
        bool inPart = false;
        bool spaceSinceCompound = false;
        bool combinatorSinceCompound = false;
        for (std::size_t at = 0; at < selector.size(); ++at) {
            const char c = selector[at];
            if (isCombinator(c) || isSelectorSpace(c)) {
                compoundsAndCombinators += isCombinator(c) ? 1 : 0;
                siblingSteps += c == '~' ? 1 : 0;
                spaceSinceCompound = spaceSinceCompound || isSelectorSpace(c);
                combinatorSinceCompound = combinatorSinceCompound || isCombinator(c);
                inPart = false;
                if (depth == 0) {
                    endCompound(at);
                }
                continue;
            }
            if (!inPart && compoundsAndCombinators > 0 && spaceSinceCompound &&
                !combinatorSinceCompound) {
                ++descendantSteps;
            }
            spaceSinceCompound = false;
            combinatorSinceCompound = false;
            compoundsAndCombinators += inPart ? 0 : 1;
            inPart = true;
            if (compound == std::string_view::npos) {
                compound = at;
                compoundAtTop = depth == 0;
            }
            if (c == '(') {
                ++functions;
                firstOpen = std::min(firstOpen, at);
                lastClose = std::string_view::npos;
            } else if (c == ')') {
                lastClose = at;
            }
            depth += c == '(' || c == '[' ? 1 : c == ')' || c == ']' ? -1 : 0;
            plain = plain && depth >= 0 && c != '"' && c != '\'' && c != '\\';
        }
        plain = plain && depth == 0;
        endCompound(selector.size());
        // Every byte that some reading of the quotes may put inside parentheses: up to the
        // last ")", or to the end when a "(" follows it.
        if (firstOpen != std::string_view::npos) {
            bytesInFunctions =
                (lastClose == std::string_view::npos ? selector.size() : lastClose) - firstOpen;
        }
        // Only where the brackets pair up and no quote may hide one do the compounds lie where
        // they seem to; else the selector may match any element.
        if (plain && !compounds.empty()) {
            subject = subjectOf(lowerCase(compounds.back()));
            compounds.pop_back();
            subject.othersMayMatchAny = false;
            for (const std::string_view other : compounds) {
                GeneratedTextRule::Subject required = subjectOf(lowerCase(other));
                if (!required.name.empty() || !required.id.empty() || !required.classes.empty()) {
                    subject.required.push_back(std::move(required));
                } else {
                    subject.othersMayMatchAny = true;
                }
            }
        }
        subject.descendantSteps = descendantSteps;
        subject.siblingSteps = siblingSteps;
    }

    std::uint64_t parts() const {
        return compoundsAndCombinators + 5 * bytesInFunctions + functions * functions;
    }

    std::uint64_t compoundsAndCombinators = 0;
    std::uint64_t functions = 0;
    std::uint64_t bytesInFunctions = 0;
    std::uint64_t descendantSteps = 0;
    std::uint64_t siblingSteps = 0;
    bool plain = true;
    GeneratedTextRule::Subject subject;

private:
    static std::string lowerCase(std::string_view text) {
        std::string lower(text);
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        return lower;
    }
};

class Scanner {
public:
    StyleSheetScan scan;

    void rule(std::string_view prelude, std::string_view block) {
        // litehtml reads the declarations for every selector of the list; a comma inside double
        // quotes does not split it, but may seem to in another reading.
        const auto commas =
            static_cast<std::uint64_t>(std::count(prelude.begin(), prelude.end(), ','));
        scan.bytesRead += (commas + 1) * block.size();
        GeneratedTextRule applied;
        applied.bytes = block.size() + matchCostBytes;
        bool quoted = false;
        std::size_t start = 0;
        std::uint64_t quotedCommas = 0;
        for (std::size_t at = 0; at <= prelude.size(); ++at) {
            if (at < prelude.size() && prelude[at] == '"') {
                quoted = !quoted;
            }
            if (at < prelude.size() && (prelude[at] != ',' || quoted)) {
                quotedCommas += prelude[at] == ',' ? 1 : 0;
                continue;
            }
            selector(prelude.substr(start, at - start), quotedCommas, applied);
            start = at + 1;
            quotedCommas = 0;
        }
        // litehtml may read a selector of its own out of a stray "}" before the list.
        applied.subjects.insert(applied.subjects.end(),
                                std::count(prelude.begin(), prelude.end(), '}'), {});
        scan.declarations.push_back(std::move(applied));
    }

private:
    void selector(std::string_view text, std::uint64_t quotedCommas, GeneratedTextRule &applied) {
        const SelectorReading reading(text);
        scan.selectorParts += reading.parts();
        scan.mostCompoundsAndCombinators =
            std::max(scan.mostCompoundsAndCombinators, reading.compoundsAndCombinators);
        scan.mostFunctions = std::max(scan.mostFunctions, reading.functions);
        applied.subjects.push_back(reading.subject);
        // The selectors another reading of the quotes may find in it match any element.
        GeneratedTextRule::Subject anyElement;
        anyElement.descendantSteps = reading.descendantSteps;
        anyElement.siblingSteps = reading.siblingSteps;
        applied.subjects.insert(applied.subjects.end(), quotedCommas, anyElement);
    }
};

bool startsWithImport(std::string_view atRule) {
    constexpr std::string_view import = "@import";
    return atRule.size() >= import.size() &&
           std::equal(import.begin(), import.end(), atRule.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

} // namespace

StyleSheetScan scanStyleSheet(std::string_view css) {
    const std::string text = withoutComments(css);
    Scanner scanner;
    StyleSheetScan &scan = scanner.scan;
    scan.bytesRead = css.size();
    // Where the current prelude begins, and where its first character lies once it has one.
    std::size_t prelude = 0;
    std::size_t first = std::string::npos;
    // The at-rules' blocks open around (@media...). A "}" closes one; any other "}" litehtml
    // reads as part of the next selector.
    std::size_t atRuleBlocks = 0;
    const auto endAtRule = [&](std::size_t at) {
        if (startsWithImport(std::string_view(text).substr(first))) {
            scan.bytesRead += importCostBytes;
        }
        prelude = at + 1;
        first = std::string::npos;
    };
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (first == std::string::npos && !isSelectorSpace(c)) {
            first = at;
        }
        const bool atRule = first != std::string::npos && text[first] == '@';
        if (c == '{') {
            ++scan.blocks;
            if (atRule) {
                // @media and the like: the rules inside are read as any others.
                endAtRule(at);
                ++atRuleBlocks;
                continue;
            }
            const std::size_t end = std::min(text.find('}', at + 1), text.size());
            scanner.rule(std::string_view(text).substr(prelude, at - prelude),
                         std::string_view(text).substr(at + 1, end - at - 1));
            at = end;
            prelude = at + 1;
            first = std::string::npos;
        } else if (c == '}' && atRuleBlocks > 0) {
            --atRuleBlocks;
            prelude = at + 1;
            first = std::string::npos;
        } else if (c == ';' && atRule) {
            endAtRule(at);
        }
    }
    return std::move(scanner.scan);
}

std::uint64_t appliedDeclarationBytes(const std::vector<GeneratedTextRule> &rules,
                                      const ElementCounts &elements) {
    return generatedTextFor(rules, elements).bytes;
}

std::uint64_t selectorMatchingWork(const std::vector<GeneratedTextRule> &rules,
                                   const ElementCounts &elements) {
    const auto times = [](std::uint64_t a, std::uint64_t b) -> std::uint64_t {
        return a == 0 || b == 0 ? 0 : a > most / b ? most : a * b;
    };
    // The ways of taking, for each of up to so many steps, one of so many candidates further on
    // than the last: the sets of no more than that many of them.
    const auto ways = [](std::uint64_t candidates, std::uint64_t steps) {
        std::uint64_t sum = 1;
        std::uint64_t sets = 1;
        for (std::uint64_t size = 1; size <= std::min(steps, candidates); ++size) {
            const std::uint64_t more = candidates - size + 1;
            if (sets > most / more) {
                return most;
            }
            sets = sets * more / size;
            sum = std::min(most, sum + sets);
        }
        return sum;
    };
    std::uint64_t work = 0;
    for (const GeneratedTextRule &rule : rules) {
        for (const GeneratedTextRule::Subject &subject : rule.subjects) {
            // The ancestors or siblings that may match one of the other compounds.
            std::uint64_t matching = elements.all;
            if (!subject.othersMayMatchAny) {
                matching = 0;
                for (const GeneratedTextRule::Subject &other : subject.required) {
                    matching = std::min(elements.all, matching + elements.mayBeTried(other));
                }
            }
            const std::uint64_t paths =
                times(ways(std::min(elements.deepest, matching), subject.descendantSteps),
                      ways(std::min(elements.mostChildren, matching), subject.siblingSteps));
            // Beyond the one walk past the ancestors that matching every part pays for, each
            // way goes through them (or the siblings) again.
            const std::uint64_t walk = subject.siblingSteps > 0
                                           ? std::max(elements.deepest, elements.mostChildren)
                                           : elements.deepest;
            const std::uint64_t extra =
                times(times(elements.mayBeTried(subject), paths - 1), walk + 1);
            work = work + extra > most ? most : work + extra;
        }
    }
    return work;
}

} // namespace platform::web
