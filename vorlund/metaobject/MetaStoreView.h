// The root of the store hierarchy. It declares nothing of its own: every operation of a store,
// reads included, belongs to MetaObjectStore so that one interface lists them in order.
#pragma once

namespace vorlund {

class MetaStoreView {
public:
    virtual ~MetaStoreView() = default;
};

} // namespace vorlund
