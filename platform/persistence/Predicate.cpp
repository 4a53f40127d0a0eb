// Parsing conditions and turning them into parameterised SQL.
#include "platform/persistence/Predicate.h"

#include "platform/persistence/ManagedObjectModel.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <utility>

namespace platform::persistence {
namespace {

// Matches a word against an upper-case keyword, ignoring the word's case. For example, "and" and
// "And" match "AND", and the keyword must itself be written in upper case.
bool sameWord(std::string_view word, std::string_view keyword) {
    if (word.size() != keyword.size()) {
        return false;
    }
    for (std::size_t index = 0; index < word.size(); ++index) {
        if (std::toupper(static_cast<unsigned char>(word[index])) != keyword[index]) {
            return false;
        }
    }
    return true;
}

// Used for both SQL text and description(). For "!=", sql() writes IS NOT instead of this text.
const char *operatorText(Predicate::Operator op) {
    switch (op) {
    case Predicate::Operator::equal:
        return "=";
    case Predicate::Operator::notEqual:
        return "!=";
    case Predicate::Operator::less:
        return "<";
    case Predicate::Operator::lessOrEqual:
        return "<=";
    case Predicate::Operator::greater:
        return ">";
    case Predicate::Operator::greaterOrEqual:
        return ">=";
    }
    return "=";
}

} // namespace

// A recursive-descent parser over the format, consuming arguments as %K and %@ come.
class PredicateParser {
public:
    // Holds a reference to the arguments, so they must outlive the parser. Predicate::parse uses
    // it only within one call.
    PredicateParser(std::string_view format, const std::vector<AttributeValue> &arguments)
        : _format(format), _arguments(arguments) {}

    // The whole format must form one disjunction, followed only by spaces, and must use every
    // argument. For example, "a == %@" given two arguments fails after parsing.
    Outcome<std::shared_ptr<const Predicate>> parse() {
        auto condition = disjunction();
        if (!condition) {
            return condition;
        }
        skipSpace();
        if (_at < _format.size()) {
            return fail("unexpected text");
        }
        if (_nextArgument != _arguments.size()) {
            return Failure{"the format takes " + std::to_string(_nextArgument) + " arguments, " +
                           std::to_string(_arguments.size()) + " were given"};
        }
        return condition;
    }

private:
    using Result = Outcome<std::shared_ptr<const Predicate>>;

    // The position is reported from 1, so a failure at _at 0 reads "at character 1".
    Failure fail(const std::string &what) const {
        return Failure{what + " at character " + std::to_string(_at + 1) + " of \"" +
                       std::string(_format) + "\""};
    }
    void skipSpace() {
        while (_at < _format.size() && std::isspace(static_cast<unsigned char>(_format[_at]))) {
            ++_at;
        }
    }
    // Takes the symbol when the format goes on with it.
    bool take(std::string_view symbol) {
        // The symbol is matched as a literal prefix, with no word boundary. Keyword matching that
        // needs whole words goes through takeKeyword.
        skipSpace();
        if (_format.substr(_at, symbol.size()) == symbol) {
            _at += symbol.size();
            return true;
        }
        return false;
    }
    // Leaves _at just after the skipped spaces. The word is consumed only when the caller advances
    // _at.
    std::string_view peekWord() {
        skipSpace();
        std::size_t end = _at;
        while (end < _format.size() &&
               (std::isalnum(static_cast<unsigned char>(_format[end])) || _format[end] == '_')) {
            ++end;
        }
        return _format.substr(_at, end - _at);
    }
    // The whole word must equal the keyword. For example, "ANDROID" is not taken as "AND". A bare
    // key spelled like a keyword, such as "not", is read as the keyword; %K can name such a key.
    bool takeKeyword(std::string_view keyword) {
        const std::string_view word = peekWord();
        if (!word.empty() && sameWord(word, keyword)) {
            _at += word.size();
            return true;
        }
        return false;
    }

    // Builds one flat operand list rather than a chain of pairs. For example, "a = 1 OR b = 2 OR c
    // = 3" gives one disjunction of three, and a single operand is returned unwrapped.
    Result combination(Predicate::Kind kind, std::string_view keyword, std::string_view symbol,
                       Result (PredicateParser::*operand)()) {
        auto first = (this->*operand)();
        if (!first) {
            return first;
        }
        std::vector<std::shared_ptr<const Predicate>> operands{first.value()};
        while (takeKeyword(keyword) || take(symbol)) {
            auto next = (this->*operand)();
            if (!next) {
                return next;
            }
            operands.push_back(next.value());
        }
        if (operands.size() == 1) {
            return operands.front();
        }
        std::shared_ptr<Predicate> combined(new Predicate);
        combined->_kind = kind;
        combined->_operands = std::move(operands);
        return std::shared_ptr<const Predicate>(std::move(combined));
    }
    // Precedence runs from OR (lowest) to AND, then to NOT, parentheses and comparisons.
    Result disjunction() {
        return combination(Predicate::Kind::disjunction, "OR", "||", &PredicateParser::conjunction);
    }
    Result conjunction() {
        return combination(Predicate::Kind::conjunction, "AND", "&&", &PredicateParser::negation);
    }
    Result negation() {
        // The call is recursive, so "NOT NOT a = 1" gives two nested negations. "!=" cannot be
        // taken here, because a comparison starts with its key.
        if (takeKeyword("NOT") || take("!")) {
            auto operand = negation();
            if (!operand) {
                return operand;
            }
            std::shared_ptr<Predicate> negated(new Predicate);
            negated->_kind = Predicate::Kind::negation;
            negated->_operands = {operand.value()};
            return std::shared_ptr<const Predicate>(std::move(negated));
        }
        // A parenthesis starts again from the lowest precedence, so "(a = 1 OR b = 2) AND c = 3"
        // groups as written.
        if (take("(")) {
            auto inner = disjunction();
            if (!inner) {
                return inner;
            }
            if (!take(")")) {
                return fail("missing \")\"");
            }
            return inner;
        }
        return comparison();
    }
    Result comparison() {
        std::shared_ptr<Predicate> result(new Predicate);
        // The key from %K is not checked here. sql() checks keys against the entity, while
        // evaluate() passes them to valueOf unchecked.
        if (take("%K")) {
            const AttributeValue *argument = nextArgument();
            if (!argument || !std::holds_alternative<std::string>(*argument)) {
                return fail("%K needs a text argument naming a key");
            }
            result->_key = std::get<std::string>(*argument);
        } else {
            const std::string_view word = peekWord();
            // A bare key is a run of letters, digits and '_' that does not start with a digit. For
            // example, "2x" is refused.
            if (word.empty() || std::isdigit(static_cast<unsigned char>(word[0]))) {
                return fail("a key was expected");
            }
            result->_key = word;
            _at += word.size();
        }
        // Two-character symbols come before one-character ones, because take() matches prefixes.
        // Otherwise "a <= 3" would take "<" and then fail at "= 3".
        static constexpr std::pair<std::string_view, Predicate::Operator> operators[] = {
            {"==", Predicate::Operator::equal},
            {"!=", Predicate::Operator::notEqual},
            {"<>", Predicate::Operator::notEqual},
            {"<=", Predicate::Operator::lessOrEqual},
            {"=<", Predicate::Operator::lessOrEqual},
            {">=", Predicate::Operator::greaterOrEqual},
            {"=>", Predicate::Operator::greaterOrEqual},
            {"=", Predicate::Operator::equal},
            {"<", Predicate::Operator::less},
            {">", Predicate::Operator::greater},
        };
        bool found = false;
        for (const auto &[symbol, op] : operators) {
            if (take(symbol)) {
                result->_operator = op;
                found = true;
                break;
            }
        }
        if (!found) {
            return fail("a comparison operator was expected");
        }
        auto value = operand();
        if (!value) {
            return Failure{value.error()};
        }
        result->_value = std::move(value).value();
        return std::shared_ptr<const Predicate>(std::move(result));
    }

    // An argument from %@ is used as given, including nil or an object. sql() refuses an object
    // later.
    Outcome<AttributeValue> operand() {
        if (take("%@")) {
            const AttributeValue *argument = nextArgument();
            if (!argument) {
                return fail("%@ has no argument");
            }
            return *argument;
        }
        // Keywords are matched case-insensitively, so "nil", "yes" and "False" are accepted.
        if (takeKeyword("NIL")) {
            return AttributeValue();
        }
        if (takeKeyword("TRUE") || takeKeyword("YES")) {
            return AttributeValue(true);
        }
        if (takeKeyword("FALSE") || takeKeyword("NO")) {
            return AttributeValue(false);
        }
        skipSpace();
        if (_at < _format.size() && (_format[_at] == '"' || _format[_at] == '\'')) {
            return quoted();
        }
        return number();
    }
    // Either kind of quote may be used, and the same kind must close it. A backslash keeps the
    // next character literally, with no translation: 'it\'s' gives it's, and "a\nb" gives anb.
    Outcome<AttributeValue> quoted() {
        const char quote = _format[_at++];
        std::string text;
        while (_at < _format.size() && _format[_at] != quote) {
            if (_format[_at] == '\\' && _at + 1 < _format.size()) {
                ++_at;
            }
            text += _format[_at++];
        }
        if (_at == _format.size()) {
            return fail("a quoted text is not closed");
        }
        ++_at;
        return AttributeValue(std::move(text));
    }
    // The text is read as both an integer and a double. The integer is chosen only when it
    // consumed the same characters. For example, "42" gives int64 42, "4.5" and "1e3" give doubles
    // (the integer stops early), and "99999999999999999999" overflows int64 and gives a double.
    Outcome<AttributeValue> number() {
        const char *begin = _format.data() + _at;
        const char *end = _format.data() + _format.size();
        std::int64_t integer = 0;
        const auto asInteger = std::from_chars(begin, end, integer);
        double real = 0;
        const auto asReal = std::from_chars(begin, end, real);
        if (asReal.ec != std::errc() || asReal.ptr == begin) {
            return fail("a value was expected");
        }
        if (asInteger.ec == std::errc() && asInteger.ptr == asReal.ptr) {
            _at += std::size_t(asInteger.ptr - begin);
            return AttributeValue(integer);
        }
        _at += std::size_t(asReal.ptr - begin);
        return AttributeValue(real);
    }
    // The counter advances with each argument taken, which lets parse() compare it against the
    // number of arguments given.
    const AttributeValue *nextArgument() {
        return _nextArgument < _arguments.size() ? &_arguments[_nextArgument++] : nullptr;
    }

    std::string_view _format;
    const std::vector<AttributeValue> &_arguments;
    std::size_t _at = 0;
    std::size_t _nextArgument = 0;
};

Outcome<std::shared_ptr<const Predicate>>
Predicate::parse(std::string_view format, const std::vector<AttributeValue> &arguments) {
    return PredicateParser(format, arguments).parse();
}

// Always makes a new two-operand conjunction and never merges it into an existing one.
std::shared_ptr<const Predicate> Predicate::both(std::shared_ptr<const Predicate> first,
                                                 std::shared_ptr<const Predicate> second) {
    std::shared_ptr<Predicate> combined(new Predicate);
    combined->_kind = Kind::conjunction;
    combined->_operands = {std::move(first), std::move(second)};
    return combined;
}

// Every operand of AND and OR is parenthesised, so the text shows the grouping of the tree.
std::string Predicate::description() const {
    switch (_kind) {
    case Kind::comparison:
        return _key + " " + operatorText(_operator) + " " + attributeValueText(_value);
    case Kind::negation:
        return "NOT (" + _operands.front()->description() + ")";
    case Kind::conjunction:
    case Kind::disjunction: {
        std::string text;
        for (const auto &operand : _operands) {
            if (!text.empty()) {
                text += _kind == Kind::conjunction ? " AND " : " OR ";
            }
            text += "(" + operand->description() + ")";
        }
        return text;
    }
    }
    return {};
}

// Bindings are appended depth-first, left to right, in the same order as the "?" marks in the
// returned text, after whatever the caller already put there.
Outcome<std::string> Predicate::sql(const EntityDescription &entity,
                                    std::vector<AttributeValue> &bindings) const {
    if (_kind == Kind::comparison) {
        if (!entity.attribute(_key)) {
            return Failure{"\"" + _key + "\" is no attribute of " + entity.name()};
        }
        // The name is an identifier of the model, so quoting it is enough.
        const std::string column = "\"" + _key + "\"";
        // Nil becomes IS NULL or IS NOT NULL, with nothing bound. Ordering against nil is refused.
        if (std::holds_alternative<std::monostate>(_value)) {
            if (_operator == Operator::equal) {
                return column + " IS NULL";
            }
            if (_operator == Operator::notEqual) {
                return column + " IS NOT NULL";
            }
            return Failure{"\"" + _key + "\" cannot be ordered against nil"};
        }
        if (std::holds_alternative<ObjectPointer>(_value)) {
            return Failure{"\"" + _key + "\" cannot be compared with an object"};
        }
        bindings.push_back(_value);
        // != keeps the rows without a value, as a comparison of objects would.
        if (_operator == Operator::notEqual) {
            // With a NULL column and a value of 5, NULL != 5 is unknown and drops the row, whereas
            // NULL IS NOT 5 is true.
            return "(" + column + " IS NOT ?)";
        }
        // For the other operators a NULL column gives unknown, so the row is left out, as judge()
        // does.
        return column + " " + operatorText(_operator) + " ?";
    }
    // If the inner condition is unknown for a row, so is NOT of it, and the row stays excluded.
    if (_kind == Kind::negation) {
        auto inner = _operands.front()->sql(entity, bindings);
        if (!inner) {
            return inner;
        }
        return "NOT (" + inner.value() + ")";
    }
    // Only conjunction and disjunction remain here; each operand is parenthesised before joining.
    std::string text;
    for (const auto &operand : _operands) {
        auto inner = operand->sql(entity, bindings);
        if (!inner) {
            return inner;
        }
        if (!text.empty()) {
            text += _kind == Kind::conjunction ? " AND " : " OR ";
        }
        text += "(" + inner.value() + ")";
    }
    return text;
}

// An unknown result counts as false, as a WHERE clause excludes it.
bool Predicate::evaluate(
    const std::function<const AttributeValue &(const std::string &key)> &valueOf) const {
    return judge(valueOf).value_or(false);
}

std::optional<bool> Predicate::judge(
    const std::function<const AttributeValue &(const std::string &key)> &valueOf) const {
    // SQL's logic of three values: a comparison with nothing is unknown, and so is NOT of it;
    // AND is false when any operand is, OR true when any operand is.
    switch (_kind) {
    case Kind::negation: {
        // Negation flips a known result and keeps an unknown one unknown.
        const auto inner = _operands.front()->judge(valueOf);
        return inner ? std::optional<bool>(!*inner) : std::nullopt;
    }
    case Kind::conjunction:
    case Kind::disjunction: {
        // The decisive value is true for OR and false for AND. For example, AND of (unknown,
        // false) gives false, while AND of (unknown, true) gives unknown.
        const bool decisive = _kind == Kind::disjunction;
        bool unknown = false;
        for (const auto &operand : _operands) {
            const auto value = operand->judge(valueOf);
            // An empty optional never equals a bool, so only a known decisive value stops the loop
            // and skips the remaining operands.
            if (value == decisive) {
                return decisive;
            }
            unknown = unknown || !value;
        }
        return unknown ? std::nullopt : std::optional<bool>(!decisive);
    }
    case Kind::comparison:
        break;
    }
    // valueOf returns a reference, which must stay valid while this comparison runs.
    const AttributeValue &value = valueOf(_key);
    const bool valueNil = std::holds_alternative<std::monostate>(value);
    // For example, a nil value compared with "!= 5" gives same = false and therefore true, as IS
    // NOT does in SQL.
    if (std::holds_alternative<std::monostate>(_value) || _operator == Operator::notEqual) {
        // IS NULL, IS NOT NULL and IS NOT: always known.
        const bool same = valueNil ? std::holds_alternative<std::monostate>(_value)
                                   : !std::holds_alternative<std::monostate>(_value) &&
                                         compareAttributeValues(value, _value) == 0;
        return _operator == Operator::notEqual ? !same : same;
    }
    // An ordered or equal comparison with a missing value is unknown, as it is in SQL.
    if (valueNil) {
        return std::nullopt;
    }
    const int order = compareAttributeValues(value, _value);
    switch (_operator) {
    case Operator::equal:
        return order == 0;
    case Operator::notEqual:
        return order != 0;
    case Operator::less:
        return order < 0;
    case Operator::lessOrEqual:
        return order <= 0;
    case Operator::greater:
        return order > 0;
    case Operator::greaterOrEqual:
        return order >= 0;
    }
    return false;
}

} // namespace platform::persistence
