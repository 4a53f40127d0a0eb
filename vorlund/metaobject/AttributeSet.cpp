/*
 * Named values live in a hashtable that is made only on the first `setAttribute`, so an empty set
 * owns no table. A copy fills its own new table entry by entry.
 */
#include "vorlund/metaobject/AttributeSet.h"

namespace vorlund {

AttributeSet::AttributeSet(const MSimpleSharedPointer<AttributeSet> &source) {
    // An empty handle, a copy of itself, or a source with no table gives a set with no table.
    if (!source || source.get() == this || !source->_attributes) {
        return;
    }
    _attributes = std::make_unique<MSimpleHashtable<MIdentifierCRef, MValue>>();
    for (const auto &entry : *source->_attributes) {
        setAttribute(entry.key, entry.value);
    }
}

void AttributeSet::setAttribute(const MIdentifierCRef &name, const MValue &value) {
    if (!_attributes) {
        _attributes = std::make_unique<MSimpleHashtable<MIdentifierCRef, MValue>>();
    }
    (*_attributes)[name] = value;
}

MValue AttributeSet::getAttribute(const MIdentifierCRef &name) const {
    if (_attributes) {
        if (const MValue *value = _attributes->findValue(name)) {
            return *value;
        }
    }
    return MValue();
}

} // namespace vorlund
