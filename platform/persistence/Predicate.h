// A condition on the attributes of stored objects, made from a format and its arguments:
//
//   condition   := disjunction
//   disjunction := conjunction { (OR | "||") conjunction }
//   conjunction := negation { (AND | "&&") negation }
//   negation    := (NOT | "!") negation | "(" condition ")" | comparison
//   comparison  := key operator operand
//   key         := %K (the next argument, text) | a name
//   operator    := = | == | != | <> | < | <= | =< | > | >= | =>
//   operand     := %@ (the next argument, any value; the empty value is nil) | nil | a number
//                | a quoted text | TRUE | YES | FALSE | NO
//
// Keywords are case-insensitive. Anything else is refused with a sentence saying where. Keys
// stay names until the condition is turned into SQL for an entity: then each must be an
// attribute of the entity, and every value is bound as a parameter, never written into the
// text.
#pragma once

#include "platform/Outcome.h"
#include "platform/persistence/AttributeValue.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::persistence {

class EntityDescription;

class Predicate {
public:
    enum class Kind { comparison, conjunction, disjunction, negation };
    enum class Operator { equal, notEqual, less, lessOrEqual, greater, greaterOrEqual };

    static Outcome<std::shared_ptr<const Predicate>>
    parse(std::string_view format, const std::vector<AttributeValue> &arguments = {});
    // Both conditions, the first one first.
    static std::shared_ptr<const Predicate> both(std::shared_ptr<const Predicate> first,
                                                 std::shared_ptr<const Predicate> second);

    Kind kind() const { return _kind; }
    // Of a comparison.
    const std::string &key() const { return _key; }
    Operator comparison() const { return _operator; }
    const AttributeValue &value() const { return _value; }
    // Of a conjunction, a disjunction (two or more) or a negation (one).
    const std::vector<std::shared_ptr<const Predicate>> &operands() const { return _operands; }

    // A format that parses back to the same condition (texts quoted, nil for the empty value).
    std::string description() const;
    // The condition over the entity's columns with a "?" for each value, appended in order to
    // bindings; or why not (a key that is no attribute of the entity, an order with nil).
    Outcome<std::string> sql(const EntityDescription &entity,
                             std::vector<AttributeValue> &bindings) const;
    // Whether an object with the values the lookup gives by key meets the condition, judged as
    // the store judges its rows: values in the order of compareAttributeValues; a comparison of
    // nil with a value (but != and the comparisons with nil) is unknown, as is NOT of it, and an
    // unknown outcome does not meet the condition.
    bool
    evaluate(const std::function<const AttributeValue &(const std::string &key)> &valueOf) const;

private:
    friend class PredicateParser;
    // True, false or unknown (nothing).
    std::optional<bool>
    judge(const std::function<const AttributeValue &(const std::string &key)> &valueOf) const;
    Predicate() = default;

    Kind _kind = Kind::comparison;
    std::string _key;
    Operator _operator = Operator::equal;
    AttributeValue _value;
    std::vector<std::shared_ptr<const Predicate>> _operands;
};

} // namespace platform::persistence
