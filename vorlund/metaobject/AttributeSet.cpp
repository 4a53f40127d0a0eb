#include "vorlund/metaobject/AttributeSet.h"

namespace vorlund {

AttributeSet::AttributeSet(const MSimpleSharedPointer<AttributeSet> &source) {
    if (!source || source.get() == this || !source->attributes) {
        return;
    }
    attributes = std::make_unique<MSimpleHashtable<MIdentifierCRef, MValue>>();
    for (const auto &entry : *source->attributes) {
        setAttribute(entry.key, entry.value);
    }
}

void AttributeSet::setAttribute(const MIdentifierCRef &name, const MValue &value) {
    if (!attributes) {
        attributes = std::make_unique<MSimpleHashtable<MIdentifierCRef, MValue>>();
    }
    (*attributes)[name] = value;
}

MValue AttributeSet::getAttribute(const MIdentifierCRef &name) const {
    if (attributes) {
        if (const MValue *value = attributes->findValue(name)) {
            return *value;
        }
    }
    return MValue();
}

} // namespace vorlund
