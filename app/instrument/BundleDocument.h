// The instrument's documents in the bundle (skins, fonts), read into the OpenGL store.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/Reference.h"
#include "vorlund/framework/MApplicationContext.h"

namespace vorlund {
class MetaObjectStore;
}

struct BundleDocument {
    // Reads the document under `parent` in one transaction, whole or not at all: a document
    // that cannot be read, is not well-formed, that the store's model refuses or that would make
    // a frame take more draws than a scene may (opengl::SceneDocument) is rolled back
    // and leaves as UnreadableBundleDocument, naming it and why. A document the bundle lacks
    // is skipped.
    static void read(vorlund::MApplicationContext &context,
                     const vorlund::MSimpleSharedPointer<vorlund::MetaObjectStore> &store,
                     const wchar_t *file, const vorlund::Reference &parent);
};
