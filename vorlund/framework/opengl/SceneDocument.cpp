// A scene document read and its drawing counted.
#include "vorlund/framework/opengl/SceneDocument.h"

#include "vorlund/MetaStoreException.h"
#include "vorlund/framework/opengl/FrameDrawCount.h"
#include "vorlund/xml/MXMLReader.h"

#include <string>

namespace vorlund::opengl {

void SceneDocument::read(MBufferedInputStream *stream, const Reference &parent,
                         const MSimpleSharedPointer<MetaObjectStore> &store,
                         const MSimpleSharedPointer<Transaction> &transaction) {
    // The document's objects go into the transaction first, and the draws of a frame are then
    // counted as that transaction sees the store.
    MXMLReader::read(stream, parent, {}, store, transaction);
    // The limit itself is allowed: a count of 10000 passes and 10001 throws. The message is built
    // from UTF-8 and names the limit.
    if (FrameDrawCount::count(*store, transaction, maximumFrameDraws) > maximumFrameDraws) {
        throw MetaStoreException(
            MStringCRef::fromUtf8("one frame of the scene would take more than " +
                                  std::to_string(maximumFrameDraws) +
                                  " draws, the most a scene may take"),
            "vorlund/framework/opengl/SceneDocument", __LINE__);
    }
}

} // namespace vorlund::opengl
