// Reading a bundle document into the OpenGL store.
#include "app/instrument/BundleDocument.h"

#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/Transaction.h"
#include "vorlund/xml/MXMLReader.h"

void BundleDocument::read(vorlund::MApplicationContext &context,
                          const vorlund::MSimpleSharedPointer<vorlund::MetaObjectStore> &store,
                          const wchar_t *file, const vorlund::Reference &parent) {
    const auto stream = context.openResource(vorlund::MStringCRef(file));
    if (!stream) {
        return;
    }
    const auto transaction = store->createTransaction();
    try {
        vorlund::MXMLReader::read(stream.get(), parent, {}, store, transaction);
    } catch (...) {
        transaction->rollback();
        throw;
    }
    transaction->commit();
}
