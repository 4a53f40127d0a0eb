// Reading a MetaStore document (a skin, a font, a scene) into the OpenGL store, bounded by what
// drawing it costs: every program reads its scene documents through here, so that a file that
// would make the renderer draw without end is refused when it is read, as an XML reader refuses
// a document whose entities expand past a bound, instead of holding the program in its first
// frame.
#pragma once

#include "vorlund/MBufferedInputStream.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/Reference.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/Transaction.h"

#include <cstdint>

namespace vorlund::opengl {

struct SceneDocument {
    // The most draws (FrameDrawCount) one frame of the store's windows may take once a document
    // is read. Time and memory grow with the draws: the software renderer makes a few hundred
    // thousand small draws a second, and the graphics driver keeps every draw of a frame
    // (commands and vertices, some 150 bytes each) until the frame is done, so that a frame of a
    // million draws takes seconds and tens of megabytes, and the next level of proxies twice
    // that. At the limit a frame takes some ten milliseconds and next to no memory of the
    // driver's. The instrument's whole frame, skins and all, takes about 55 draws, the sample
    // scene 5: the limit leaves room for scenes a hundred times larger, and refuses a scene whose
    // proxies repeat what they show more than a few thousand times.
    static constexpr int64_t maximumFrameDraws = 10000;

    // MXMLReader::read, then the count of a frame's draws of the store as the transaction sees
    // it; past maximumFrameDraws, MetaStoreException with the reason as its message (naming the
    // limit). The caller's transaction holds the document's objects, so that a refused document
    // is rolled back whole; the errors of MXMLReader::read pass through.
    static void read(MBufferedInputStream *stream, const Reference &parent,
                     const MSimpleSharedPointer<MetaObjectStore> &store,
                     const MSimpleSharedPointer<Transaction> &transaction);
};

} // namespace vorlund::opengl
