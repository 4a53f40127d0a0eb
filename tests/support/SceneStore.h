// A drawing store for tests: an in-memory store with the GLDrawModel and one GLContext, and
// helpers that put a scene object under a parent in one commit, viewports, data arrays and
// textures among them.
#pragma once

#include "vorlund/framework/opengl/GLContext.h"
#include "vorlund/framework/opengl/GLTexture.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/metaobject/Context.h"
#include "vorlund/metaobject/Transaction.h"
#include "vorlund/metaobject/impl/StructMetaObjectContainerImpl.h"
#include "vorlund/models/MetaModelBuilder.h"

#include <cstdint>
#include <vector>

namespace testsupport {

class SceneStore {
public:
    SceneStore() {
        vorlund::models::buildGLDrawModel(store);
        vorlund::opengl::GLContext context(vorlund::Reference(), 0);
        store->put(context);
        contextReference = context.getReference();
    }

    // Puts a new object of class T under the parent, after `setUp` has changed it, in a
    // transaction with the given attributes (none when empty); returns the stored state.
    template <class T, class SetUp = void (*)(T &)>
    T add(
        const vorlund::Reference &parent, SetUp setUp = [](T &) {},
        const vorlund::MSimpleSharedPointer<vorlund::Context> &attributes = {}) {
        T object(parent, 0);
        setUp(object);
        const auto transaction =
            attributes ? store->createTransaction(attributes) : store->createTransaction();
        store->put(transaction, object);
        transaction->commit();
        return object;
    }

    // A viewport at (x, y) of the parent, of the size (below 1: relative to the parent's) and
    // background colour (0xRRGGBBAA) given.
    vorlund::Reference addViewport(const vorlund::Reference &parent, int32_t x, int32_t y,
                                   int32_t width, int32_t height, uint32_t color) {
        return add<vorlund::opengl::GLViewport>(parent,
                                                [&](vorlund::opengl::GLViewport &viewport) {
                                                    viewport.x = x;
                                                    viewport.y = y;
                                                    viewport.width = width;
                                                    viewport.height = height;
                                                    viewport.backgroundColor = color;
                                                })
            .getReference();
    }

    // A data object under the GLContext holding the values as they are in memory.
    template <class Data, class Value>
    vorlund::Reference addData(const std::vector<Value> &values, bool littleEndian = true) {
        return add<Data>(contextReference,
                         [&](Data &d) {
                             d.data =
                                 vorlund::MBytesCRef(reinterpret_cast<const char *>(values.data()),
                                                     values.size() * sizeof(Value));
                             d.littleEndian = littleEndian;
                             d.sampleSize = sizeof(Value);
                         })
            .getReference();
    }

    // A texture (or font, T) of the given pixels, sampled at the nearest texel; `setUp` changes
    // it further.
    template <class T = vorlund::opengl::GLTexture, class SetUp = void (*)(T &)>
    vorlund::Reference addTexture(
        int32_t pixelFormat, int32_t width, int32_t height, const std::vector<uint8_t> &pixels,
        SetUp setUp = [](T &) {}) {
        return add<T>(contextReference,
                      [&](T &t) {
                          t.data = vorlund::MBytesCRef(
                              reinterpret_cast<const char *>(pixels.data()), pixels.size());
                          t.pixelFormat = pixelFormat;
                          t.width = width;
                          t.height = height;
                          t.minFilter = 0;
                          t.magFilter = 0;
                          setUp(t);
                      })
            .getReference();
    }

    // The stored state of an object of class T.
    template <class T> T get(const vorlund::Reference &reference) {
        T object;
        store->get(reference, object);
        return object;
    }

    // Changes the stored object in one commit.
    template <class T, class Change>
    void change(const vorlund::Reference &reference, Change change) {
        T object = get<T>(reference);
        change(object);
        store->put(object);
    }

    vorlund::MSimpleSharedPointer<vorlund::MetaObjectStore> store{
        new vorlund::StructMetaObjectContainerImpl()};
    vorlund::Reference contextReference;
};

} // namespace testsupport
