// A query criterion: a small tree of value nodes that decides whether a store query or count
// selects an object. The kind character, not a virtual call, chooses the behaviour, so a copy
// of any criterion class behaves as the original does; the subclasses only name constructors.
#pragma once

#include "vorlund/MIdentifierCRef.h"
#include "vorlund/MValue.h"
#include "vorlund/ValueConstants.h"

#include <cstdint>
#include <vector>

namespace vorlund {

class MetaObject;

class MCriterion {
public:
    enum Kind : int32_t {
        // Always true; also ends an array of criteria handed to a constructor.
        matchAll = '*',
        allOf = '+',
        anyOf = ',',
        notFirst = '-',
        alwaysTrue = '.',
        comparison = '0',
    };

    // The match-all form (kind '*').
    MCriterion() = default;
    virtual ~MCriterion() = default;
    MCriterion(const MCriterion &) = default;
    MCriterion(MCriterion &&) = default;
    MCriterion &operator=(const MCriterion &) = default;
    MCriterion &operator=(MCriterion &&) = default;

    // Whether the criterion selects the object. An object without the compared attribute counts
    // as equal to every value.
    bool evaluate(const MetaObject &object) const;

    int32_t getKind() const noexcept { return _kind; }
    const std::vector<MCriterion> &getChildren() const noexcept { return _children; }
    const MIdentifierCRef &getAttribute() const noexcept { return _attribute; }
    char getOperator() const noexcept { return _operator; }
    const MValue &getValue() const noexcept { return _value; }

protected:
    // A node of the given kind whose children are copies of the criteria in `criteria` up to the
    // first one of kind '*' (which is not a child); no children for a null array.
    MCriterion(int32_t kind, const MCriterion *criteria);
    // An attribute comparison (kind '0').
    MCriterion(const MIdentifierCRef &attribute, char comparisonOperator, const MValue &value);
    explicit MCriterion(int32_t kind) noexcept : _kind(kind) {}

private:
    bool compareAttribute(const MetaObject &object) const;

    int32_t _kind = matchAll;
    std::vector<MCriterion> _children;
    MIdentifierCRef _attribute;
    char _operator = 0;
    MValue _value;
};

namespace constants {
// Kind '*': selects every object. The whole program shares this one instance, and a store's
// count recognises it by its address: pass this very object where a store needs the match-all
// criterion; an equal copy is not accepted in its place.
inline const MCriterion matchAllCriterion;
} // namespace constants

} // namespace vorlund
