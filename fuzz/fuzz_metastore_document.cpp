// Reads arbitrary bytes as a MetaStore document into a fresh drawing store and commits what was
// read: any input must end in a loaded store, XMLStreamException or MetaStoreException, never a
// crash, a hang or unbounded memory.
#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MBufferedInputStreamProviderBytes.h"
#include "vorlund/MetaStoreException.h"
#include "vorlund/ValueConstants.h"
#include "vorlund/metaobject/MCriterion.h"
#include "vorlund/metaobject/Transaction.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"
#include "vorlund/models/MetaModelBuilder.h"
#include "vorlund/xml/MXMLReader.h"
#include "vorlund/xml/XMLStreamException.h"

#include <cstddef>
#include <cstdint>

using namespace vorlund;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const MSimpleSharedPointer<MetaObjectStore> store(new StructMetaObjectContainerImpl());
    models::buildGLDrawModel(store);
    // The length picks how much the source delivers per read, so block refills fall
    // everywhere while every byte stays part of the document.
    MBufferedInputStream stream(new MBufferedInputStreamProviderBytes(
                                    MBytesCRef(reinterpret_cast<const char *>(data), size),
                                    static_cast<int32_t>(1 + size % 61)),
                                1024);
    const auto transaction = store->createTransaction();
    bool read = false;
    try {
        MXMLReader::read(&stream, Reference(), {}, store, transaction);
        read = true;
    } catch (const XMLStreamException &) {
    } catch (const MetaStoreException &) {
    }
    if (!read) {
        transaction->rollback();
    } else {
        try {
            transaction->commit();
        } catch (const MetaStoreException &) {
            // A commit that fails (a parent that is not stored) has undone what it applied.
        }
    }
    // Whatever was committed must be reachable by the store's queries.
    const Reference anyClass[] = {Reference(static_cast<MUniqueId>(0xb6d2815c54e35037ull),
                                            MIdentifierCRef("GLOrderedObject")),
                                  Reference(1, MIdentifierCRef("MetaObject"))};
    for (const Reference &type : anyClass) {
        store->query(Reference(), type, false, constants::matchAllCriterion, 0, -1, MStringCRef());
    }
    return 0;
}
