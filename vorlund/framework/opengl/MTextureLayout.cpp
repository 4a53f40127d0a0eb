// Pixel-for-pixel texture placement in a viewport.
#include "vorlund/framework/opengl/MTextureLayout.h"

#include "vorlund/MetaStoreException.h"
#include "vorlund/framework/opengl/GLCanvas.h"
#include "vorlund/framework/opengl/GLTexture.h"
#include "vorlund/framework/opengl/GLView.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/Transaction.h"
#include "vorlund/models/GLDrawModelVocabulary.h"

namespace vorlund::opengl {

namespace {

namespace gl = GLDrawModelVocabulary;

constexpr int32_t triangleStrip = 5;

// The offset that starts (-1), centres (0) or ends (1) a texture scaled by `scale`.
float alignedOffset(int32_t alignment, float scale, float offset) {
    switch (alignment) {
    case -1:
        return 0.0f;
    case 0:
        return (1.0f - scale) * 0.5f;
    case 1:
        return 1.0f - scale;
    default:
        return offset;
    }
}

} // namespace

// A negative size sets its follow flag here for good, so every later takeSize may overwrite that
// axis. The size stays negative until then, and layOut's size check skips scaling while it does.
MTextureLayout::MTextureLayout(const Reference &texture, int32_t hAlign, int32_t vAlign,
                               float textureWidth, float textureHeight)
    : _texture(texture), _hAlign(hAlign), _vAlign(vAlign), _textureWidth(textureWidth),
      _textureHeight(textureHeight), _followsWidth(textureWidth < 0.0f),
      _followsHeight(textureHeight < 0.0f) {
    // The quad draws the four shared vertices and texture coordinates by reference. Its parent
    // view and its texture are set only at the first placement in layOut.
    _quad.primitiveType = triangleStrip;
    _quad.count = 4;
    _quad.color = -1;
    _quad.vertices = Reference(gl::GLVertices::type, quadVertices);
    _quad.texCoords = Reference(gl::GLTexCoords::type, quadTexCoords);
}

void MTextureLayout::objectChanged(OpenGLDevice &device, const MetaObject &object,
                                   const MetaObject &) {
    // A call for the texture only updates the followed size. It lays out again only after a first
    // placement, reading the viewport's current state from the store because this call does not
    // carry it.
    if (const auto *texture = dynamic_cast<const GLTexture *>(&object)) {
        takeSize(*texture);
        if (!_viewport.isObject()) {
            return; // the first placement scales
        }
        const MetaObjectStore::ObjectHandle stored = device.getStore()->get(_viewport);
        if (const auto *viewport = dynamic_cast<const GLCanvas *>(stored.get())) {
            layOut(device, *viewport);
        }
    } else if (const auto *viewport = dynamic_cast<const GLCanvas *>(&object)) {
        layOut(device, *viewport);
    }
}

void MTextureLayout::objectRemoved(OpenGLDevice &device, const MetaObject &object) {
    // _viewport names an object only after a first placement, so removals before that do nothing.
    // removeFrom matches entries by pointer, so a new non-owning wrapper of this finds the
    // registration.
    if (_viewport.isObject() && object.getReference() == _viewport) {
        device.removeUpdateListener(_texture, OpenGLDevice::UpdateListener::nonOwning(this));
    }
}

// Only followed axes change. A size given to the constructor is never replaced.
void MTextureLayout::takeSize(const GLTexture &texture) {
    // A texture whose image is not loaded yet has no size: keep waiting for it.
    if (_followsWidth && texture.width > 0) {
        _textureWidth = static_cast<float>(texture.width);
    }
    if (_followsHeight && texture.height > 0) {
        _textureHeight = static_cast<float>(texture.height);
    }
}

void MTextureLayout::layOut(OpenGLDevice &device, const GLCanvas &viewport) {
    const MSimpleSharedPointer<MetaObjectStore> store = device.getStore();
    const MetaObjectStore::TransactionHandle transaction = store->createTransaction();
    // Later placements read the quad back inside this transaction and keep its stored state. Only
    // the scale and offset below are overwritten. A quad that is gone ends the call without a
    // commit.
    if (_quad.getReference().isObject()) {
        const MetaObjectStore::ObjectHandle stored = store->get(transaction, _quad.getReference());
        const auto *storedQuad = dynamic_cast<const GLDrawArrays *>(stored.get());
        if (!storedQuad) {
            return; // the quad left the store (with its viewport): nothing to place any more
        }
        _quad.assign(*storedQuad);
    } else {
        const MetaObjectStore::ObjectHandle textureObject = store->get(_texture);
        const auto *texture = dynamic_cast<const GLTexture *>(textureObject.get());
        if (!texture) {
            throw MetaStoreException(MStringCRef(L"texture not in store"),
                                     "vorlund/framework/opengl/OpenGLLayout", 329);
        }
        takeSize(*texture);
        // The view spans -0.5 to 0.5, the same range as the quad's vertices, so the quad covers
        // the whole viewport. Top and bottom are given in the reverse order of left and right.
        GLView view(viewport.getReference(), 0);
        view.left = -0.5f;
        view.right = 0.5f;
        view.bottom = 0.5f;
        view.top = -0.5f;
        store->put(transaction, view);
        _quad.setPartOf(view.getReference());
        _quad.texture = _texture;
        // The viewport is recorded only after the texture check. A throw therefore leaves the
        // layout unplaced, and the next call tries the first placement again.
        _viewport = viewport.getReference();
    }
    // Without a size there is no pixel-for-pixel scale (and no division by zero): the quad keeps
    // its scale until the size is known.
    if (_textureWidth > 0.0f && _textureHeight > 0.0f) {
        // Example: viewport 800 by 600 and texture 400 by 300 give tsx = tsy = 2. Texture
        // coordinates then run 0 to 2 across 800 pixels, so each texture width covers 400 pixels,
        // which is one texture pixel per viewport pixel.
        _quad.tsx = static_cast<float>(viewport.width) / _textureWidth;
        _quad.tsy = static_cast<float>(viewport.height) / _textureHeight;
        _quad.ttx = alignedOffset(_hAlign, _quad.tsx, _quad.ttx);
        _quad.tty = alignedOffset(_vAlign, _quad.tsy, _quad.tty);
    }
    // On the first placement the view and the quad are committed together in one transaction.
    store->put(transaction, _quad);
    transaction->commit();
}

} // namespace vorlund::opengl
