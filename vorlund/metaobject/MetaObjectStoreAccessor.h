// The interface of an object that owns a store (the devices).
#pragma once

namespace vorlund {

class MetaObjectStoreAccessor {
public:
    virtual ~MetaObjectStoreAccessor() = default;
};

} // namespace vorlund
