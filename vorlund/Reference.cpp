#include "vorlund/Reference.h"

#include "vorlund/MetaStoreException.h"

namespace vorlund {

Reference Reference::getTypeReference() const {
    if (modelId == -1 || type.empty()) {
        throw MetaStoreException(MetaStoreException::classReferenceRequired, "vorlund/Reference", 137);
    }
    return Reference(modelId, type, 0);
}

} // namespace vorlund
