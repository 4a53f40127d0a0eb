/*
 * Evaluates query criteria by switching on the kind stored in each node. And, or and not nodes
 * recurse into their copied children, and comparison nodes read one attribute through the
 * MetaObject interface. An unknown kind selects nothing.
 */
#include "vorlund/metaobject/MCriterion.h"

#include "vorlund/metaobject/MetaObject.h"

namespace vorlund {

MCriterion::MCriterion(int32_t kind, const MCriterion *criteria) : _kind(kind) {
    if (criteria == nullptr) {
        return;
    }
    // Counts the criteria before the first one of kind '*', so {c1, c2, end} gives two children;
    // the marker itself is not copied.
    size_t count = 0;
    while (criteria[count]._kind != matchAll) {
        ++count;
    }
    _children.assign(criteria, criteria + count);
}

MCriterion::MCriterion(const MIdentifierCRef &attribute, char comparisonOperator,
                       const MValue &value)
    : _kind(comparison), _attribute(attribute), _operator(comparisonOperator), _value(value) {}

bool MCriterion::evaluate(const MetaObject &object) const {
    switch (_kind) {
    case matchAll:
    case alwaysTrue:
        return true;
    // An and-node without children selects every object, since the loop finds no child that fails.
    case allOf:
        for (const MCriterion &child : _children) {
            if (!child.evaluate(object)) {
                return false;
            }
        }
        return true;
    // An or-node without children selects nothing.
    case anyOf:
        for (const MCriterion &child : _children) {
            if (child.evaluate(object)) {
                return true;
            }
        }
        return false;
    case notFirst:
        // Without children the first element is the end marker, which is true.
        return !_children.empty() && !_children.front().evaluate(object);
    case comparison:
        return compareAttribute(object);
    default:
        return false;
    }
}

bool MCriterion::compareAttribute(const MetaObject &object) const {
    // An index of -1 reads as the empty value, which compares equal to everything.
    const MValue attributeValue = object.getAttribute(object.indexOfAttribute(_attribute));
    // Each operator maps the sign of compare onto a test: '{' means at most, so a result of -1 or
    // 0 selects.
    switch (_operator) {
    case '=':
        return attributeValue.compare(_value) == 0;
    case '!':
        return attributeValue.compare(_value) != 0;
    case '<':
        return attributeValue.compare(_value) < 0;
    case '>':
        return attributeValue.compare(_value) > 0;
    case '{':
        return attributeValue.compare(_value) <= 0;
    case '}':
        return attributeValue.compare(_value) >= 0;
    default:
        return false;
    }
}

} // namespace vorlund
