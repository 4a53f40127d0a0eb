// The sheet is read in order a few times over, each time once: its comments are taken out (as
// the web view gives the sheet to litehtml), its braces found and paired, then its rules and
// at-rules are walked as litehtml reads them. Every selector is read once where it first lies;
// litehtml's readings of it again are counted from that first one.
#include "platform/web/StyleSheetScan.h"

#include "platform/web/HeldCount.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <optional>
#include <string>

namespace platform::web {
namespace {

bool isSelectorSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isCombinator(char c) {
    return c == '>' || c == '+' || c == '~';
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
                // A form feed or a vertical tab may be a compound of its own to litehtml (a
                // selector of one alone is one), or part two: it counts as both.
                const bool oddSpace = c == '\f' || c == '\v';
                compoundsAndCombinators += isCombinator(c) || oddSpace ? 1 : 0;
                plain = plain && !oddSpace;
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

// Where one character lies in the text, in order: the first at or after a place and the last
// before one are found without going over the text again.
class Positions {
public:
    Positions(std::string_view text, char c) {
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] == c) {
                _at.push_back(static_cast<std::uint32_t>(at));
            }
        }
    }

    // The first in [from, to), or npos.
    std::size_t firstIn(std::size_t from, std::size_t to) const {
        const auto found = std::lower_bound(_at.begin(), _at.end(), from);
        return found != _at.end() && *found < to ? *found : std::string_view::npos;
    }

    // The last in [from, to), or npos.
    std::size_t lastIn(std::size_t from, std::size_t to) const {
        const auto after = std::lower_bound(_at.begin(), _at.end(), to);
        return after != _at.begin() && *(after - 1) >= from ? *(after - 1) : std::string_view::npos;
    }

    // Which of them lies at `at` (one must).
    std::size_t indexOf(std::size_t at) const {
        return static_cast<std::size_t>(std::lower_bound(_at.begin(), _at.end(), at) - _at.begin());
    }

    std::size_t size() const { return _at.size(); }

private:
    std::vector<std::uint32_t> _at;
};

// litehtml skips these, and no other white space, before a rule or an at-rule.
std::size_t skipRuleSpaces(std::string_view text, std::size_t from, std::size_t end) {
    while (from < end &&
           (text[from] == ' ' || text[from] == '\n' || text[from] == '\r' || text[from] == '\t')) {
        ++from;
    }
    return from;
}

bool startsWithImport(std::string_view atRule) {
    constexpr std::string_view import = "@import";
    return atRule.size() >= import.size() &&
           std::equal(import.begin(), import.end(), atRule.begin(), [](char a, char b) {
               return a == std::tolower(static_cast<unsigned char>(b));
           });
}

class Scanner {
public:
    explicit Scanner(std::string_view text)
        : _text(text), _opens(text, '{'), _closes(text, '}'),
          _openMatches(_opens.size(), std::string_view::npos) {
        // An at-rule's block runs from its "{" to where as many "}" have followed as "{".
        std::vector<std::size_t> unclosed; // which "{", in order
        std::size_t opensSeen = 0;
        for (std::size_t at = 0; at < text.size(); ++at) {
            if (text[at] == '{') {
                unclosed.push_back(opensSeen++);
            } else if (text[at] == '}' && !unclosed.empty()) {
                _openMatches[unclosed.back()] = at;
                unclosed.pop_back();
            }
        }
    }

    StyleSheetScan scan;

    // Goes through the sheet as litehtml's reading does, step by step, and each block of an
    // at-rule as a sheet of its own.
    void walk() {
        _sheets.push_back(Sheet{skipRuleSpaces(_text, 0, _text.size()), _text.size()});
        while (!_sheets.empty()) {
            Sheet &sheet = _sheets.back();
            if (sheet.at >= sheet.end) {
                _sheets.pop_back();
            } else if (_text[sheet.at] == '@') {
                atRule();
            } else {
                rule(sheet);
            }
        }
    }

private:
    // A stretch of the text read as a sheet: the whole, or an at-rule's block.
    struct Sheet {
        // Where the next rule or at-rule begins, and where the stretch ends.
        std::size_t at;
        std::size_t end;
        // The rule whose block opens last read here. A "}" before a rule's "{" makes litehtml
        // read the rule's selectors again from after the "}" (startReadingsAgain says how much
        // each such reading counts).
        std::size_t open = std::string_view::npos;
        std::size_t selectorsStart = 0;
        std::size_t firstReading = 0;
        std::size_t readingsAgain = std::string_view::npos;
        std::uint64_t partsAgain = 0;
        std::uint64_t commas = 0;
        // The commas of the selectors before `commasCounted`, where the readings again begin.
        std::size_t commasCounted = 0;
        std::uint64_t commasPassed = 0;
    };

    std::size_t matchingClose(std::size_t open) const { return _openMatches[_opens.indexOf(open)]; }

    // An at-rule runs to its first ";" or, from a "{" before that, to the "}" that closes the
    // block. litehtml reads an @media block from after the "{" to the at-rule's last "}" (to its
    // end when it has none) as a sheet of its own, on a copy of its text; the scan reads any
    // at-rule's block so.
    void atRule() {
        Sheet &sheet = _sheets.back();
        const std::size_t start = sheet.at;
        std::size_t stop = start;
        while (stop < sheet.end && _text[stop] != '{' && _text[stop] != ';') {
            ++stop;
        }
        if (startsWithImport(_text.substr(start))) {
            scan.bytesRead = heldPlus(scan.bytesRead, importCostBytes);
        }
        if (stop == sheet.end || _text[stop] == ';') {
            sheet.at = stop == sheet.end ? sheet.end : skipRuleSpaces(_text, stop + 1, sheet.end);
            return;
        }
        ++scan.blocks;
        const std::size_t close = matchingClose(stop);
        const bool closed = close < sheet.end;
        const std::size_t atRuleEnd = closed ? close + 1 : sheet.end;
        const std::size_t lastClose = _closes.lastIn(stop + 1, atRuleEnd);
        const std::size_t blockEnd = lastClose == std::string_view::npos ? atRuleEnd : lastClose;
        scan.bytesRead = heldPlus(scan.bytesRead, blockEnd - stop - 1);
        sheet.at = closed ? skipRuleSpaces(_text, close + 1, sheet.end) : sheet.end;
        _sheets.push_back(Sheet{skipRuleSpaces(_text, stop + 1, blockEnd), blockEnd});
    }

    // A rule's selectors run to the first "{", its declarations from there to the first "}".
    // When a "}" comes before the "{", litehtml takes the declarations to the end of the
    // stretch, and goes on from after that "}".
    void rule(Sheet &sheet) {
        const std::size_t open = _opens.firstIn(sheet.at, sheet.end);
        const std::size_t close = _closes.firstIn(sheet.at, sheet.end);
        if (open == std::string_view::npos || close == std::string_view::npos) {
            sheet.at = sheet.end;
            return;
        }
        const std::size_t declarationsEnd = close > open ? close : sheet.end;
        const std::string_view declarations = _text.substr(open + 1, declarationsEnd - open - 1);
        if (open == sheet.open) {
            readAgain(sheet, declarations);
        } else {
            readFirst(sheet, open, declarations);
        }
        sheet.at = skipRuleSpaces(_text, close + 1, sheet.end);
    }

    void readFirst(Sheet &sheet, std::size_t open, std::string_view declarations) {
        ++scan.blocks;
        const std::string_view selectors = _text.substr(sheet.at, open - sheet.at);
        const std::uint64_t partsBefore = scan.selectorParts;
        readRule(selectors, declarations);
        sheet.open = open;
        sheet.selectorsStart = sheet.at;
        sheet.firstReading = scan.declarations.size() - 1;
        sheet.readingsAgain = std::string_view::npos;
        sheet.partsAgain = scan.selectorParts - partsBefore;
        sheet.commas =
            static_cast<std::uint64_t>(std::count(selectors.begin(), selectors.end(), ','));
        sheet.commasCounted = sheet.at;
        sheet.commasPassed = 0;
    }

    // The selectors from sheet.at to the rule's "{" once more: their bytes, the declarations
    // for each, and the selectors themselves, which may match any element now that they begin
    // elsewhere.
    void readAgain(Sheet &sheet, std::string_view declarations) {
        for (; sheet.commasCounted < sheet.at; ++sheet.commasCounted) {
            sheet.commasPassed += _text[sheet.commasCounted] == ',' ? 1 : 0;
        }
        if (sheet.readingsAgain == std::string_view::npos) {
            startReadingsAgain(sheet, declarations);
        }
        const std::uint64_t selectors = sheet.commas - sheet.commasPassed + 1;
        scan.bytesRead =
            heldPlus(scan.bytesRead,
                     heldPlus(sheet.open - sheet.at, heldTimes(selectors, declarations.size())));
        scan.selectorParts = heldPlus(scan.selectorParts, sheet.partsAgain);
        GeneratedTextRule &again = scan.declarations[sheet.readingsAgain];
        again.bytes = std::max(again.bytes, declarations.size() + matchCostBytes);
        ++again.reads;
    }

    // What each reading again may ask at most: as the first reading where the selectors part
    // at the same commas from wherever litehtml begins, which holds without double quotes;
    // with them, a quote may pair with another one now and join selectors that were apart, and
    // each reading counts as the whole list read as one selector does.
    void startReadingsAgain(Sheet &sheet, std::string_view declarations) {
        const std::string_view list =
            _text.substr(sheet.selectorsStart, sheet.open - sheet.selectorsStart);
        std::optional<SelectorReading> whole;
        if (list.find('"') != std::string_view::npos) {
            whole.emplace(list);
            scan.mostCompoundsAndCombinators =
                std::max(scan.mostCompoundsAndCombinators, whole->compoundsAndCombinators);
            scan.mostFunctions = std::max(scan.mostFunctions, whole->functions);
            sheet.partsAgain = heldPlus(whole->parts(), sheet.commas);
        }
        GeneratedTextRule again;
        for (const GeneratedTextRule::Subject &first :
             scan.declarations[sheet.firstReading].subjects) {
            GeneratedTextRule::Subject anyElement;
            anyElement.descendantSteps = whole ? whole->descendantSteps : first.descendantSteps;
            anyElement.siblingSteps = whole ? whole->siblingSteps : first.siblingSteps;
            again.subjects.push_back(anyElement);
        }
        again.bytes = declarations.size() + matchCostBytes;
        again.reads = 0;
        sheet.readingsAgain = scan.declarations.size();
        scan.declarations.push_back(std::move(again));
    }

    void readRule(std::string_view prelude, std::string_view block) {
        // litehtml reads the declarations for every selector of the list; a comma inside double
        // quotes does not split it, but may seem to in another reading.
        const auto commas =
            static_cast<std::uint64_t>(std::count(prelude.begin(), prelude.end(), ','));
        scan.bytesRead = heldPlus(scan.bytesRead, heldTimes(commas + 1, block.size()));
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
        scan.declarations.push_back(std::move(applied));
    }

    void selector(std::string_view text, std::uint64_t quotedCommas, GeneratedTextRule &applied) {
        const SelectorReading reading(text);
        scan.selectorParts = heldPlus(scan.selectorParts, reading.parts());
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

    std::string_view _text;
    Positions _opens;
    Positions _closes;
    // For each "{" in order, the "}" that closes it (npos when none does).
    std::vector<std::size_t> _openMatches;
    std::vector<Sheet> _sheets;
};

} // namespace

std::string styleSheetWithoutComments(std::string_view css) {
    std::string text;
    text.reserve(css.size());
    for (std::size_t at = 0; at < css.size(); ++at) {
        if (css[at] == '/' && at + 1 < css.size() && css[at + 1] == '*') {
            const std::size_t end = css.find("*/", at + 2);
            if (end == std::string_view::npos) {
                break;
            }
            text += ' ';
            at = end + 1;
            continue;
        }
        text += css[at];
    }
    return text;
}

StyleSheetScan scanStyleSheet(std::string_view css) {
    if (css.size() >= std::numeric_limits<std::uint32_t>::max()) {
        // Beyond any limit on a sheet's bytes: nothing of it is read.
        StyleSheetScan beyond;
        beyond.bytesRead = mostCounted;
        beyond.selectorParts = mostCounted;
        return beyond;
    }
    const std::string text = styleSheetWithoutComments(css);
    Scanner scanner(text);
    scanner.scan.bytesRead = css.size();
    scanner.walk();
    return std::move(scanner.scan);
}

std::uint64_t appliedDeclarationBytes(const std::vector<GeneratedTextRule> &rules,
                                      const ElementCounts &elements) {
    return generatedTextFor(rules, elements).bytes;
}

std::uint64_t selectorMatchingWork(const std::vector<GeneratedTextRule> &rules,
                                   const ElementCounts &elements) {
    // The ways of taking, for each of up to so many steps, one of so many candidates further on
    // than the last: the sets of no more than that many of them.
    const auto ways = [](std::uint64_t candidates, std::uint64_t steps) {
        std::uint64_t sum = 1;
        std::uint64_t sets = 1;
        for (std::uint64_t size = 1; size <= std::min(steps, candidates); ++size) {
            const std::uint64_t more = candidates - size + 1;
            if (sets > mostCounted / more) {
                return mostCounted;
            }
            sets = sets * more / size;
            sum = std::min(mostCounted, sum + sets);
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
                heldTimes(ways(std::min(elements.deepest, matching), subject.descendantSteps),
                          ways(std::min(elements.mostChildren, matching), subject.siblingSteps));
            // Beyond the one walk past the ancestors that matching every part pays for, each
            // way goes through them (or the siblings) again.
            const std::uint64_t walk = subject.siblingSteps > 0
                                           ? std::max(elements.deepest, elements.mostChildren)
                                           : elements.deepest;
            const std::uint64_t extra =
                heldTimes(heldTimes(elements.mayBeTried(subject), paths - 1), walk + 1);
            work = heldPlus(work, heldTimes(extra, rule.reads));
        }
    }
    return work;
}

} // namespace platform::web
