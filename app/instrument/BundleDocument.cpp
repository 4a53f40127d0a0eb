// Reading a bundle document into the OpenGL store.
#include "app/instrument/BundleDocument.h"

#include "app/instrument/UnreadableBundleDocument.h"
#include "vorlund/framework/opengl/SceneDocument.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/Transaction.h"
#include "vorlund/xml/DocumentReadFailure.h"

void BundleDocument::read(vorlund::MApplicationContext &context,
                          const vorlund::MSimpleSharedPointer<vorlund::MetaObjectStore> &store,
                          const wchar_t *file, const vorlund::Reference &parent) {
    const vorlund::MStringCRef name(file);
    // A resource the context cannot open returns before any transaction starts, leaving the store
    // untouched.
    const auto stream = context.openResource(name);
    if (!stream) {
        return;
    }
    const auto transaction = store->createTransaction();
    // Rolls back, then builds the exception that names the file and carries the text
    // documentReadFailure makes from the stream and the error.
    const auto unreadable = [&](const auto &error) {
        transaction->rollback();
        return UnreadableBundleDocument(
            name.toUtf8(),
            vorlund::MStringCRef::fromUtf8(vorlund::documentReadFailure(*stream, error)),
            "app/instrument/BundleDocument", __LINE__);
    };
    try {
        vorlund::opengl::SceneDocument::read(stream.get(), parent, store, transaction);
    } catch (const vorlund::XMLStreamException &error) {
        throw unreadable(error);
    } catch (const vorlund::MetaStoreException &error) {
        throw unreadable(error);
    } catch (...) {
        transaction->rollback();
        throw;
    }
    // The commit is reached only when the read returned without throwing.
    transaction->commit();
}
