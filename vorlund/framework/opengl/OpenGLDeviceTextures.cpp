// Textures per GL context: uploaded once from their bytes or from a bundle image, padded to
// powers of two where the GL implementation needs it (with the coordinates of every primitive
// that shows them scaled to the used part), and generated textures drawn into through a
// framebuffer of their own whenever a drawing is due.
//
// Scaled coordinates are kept with the context's render state, not added to the store: an
// addition while a frame is drawn would lock the store's root node under the window's node, the
// reverse of the tree's parent-before-child order, and would re-point the skin's primitives.
//
// Sections:
//   [Sizes and parameters]  GL size, filters and wrapping, mipmaps
//   [Upload]                loadTexture, uploadTexture
//   [Primitive textures]    getPrimitiveTexture, getScaledTexCoords
//   [Generated textures]    renderGenTexture
//   [Release]               releaseContextObjects
//
// A skin is a file: a texture whose bytes do not hold width x height pixels, or that names an
// object of another class, counts as absent; nothing is uploaded from missing data.
#include "vorlund/framework/opengl/OpenGLDevice.h"

#include "vorlund/MetaStoreException.h"
#include "vorlund/framework/MApplicationContext.h"
#include "vorlund/framework/opengl/GLEnableState.h"
#include "vorlund/framework/opengl/GLGenTexture.h"
#include "vorlund/framework/opengl/GLPrimitive.h"
#include "vorlund/framework/opengl/GLTexture.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/framework/opengl/TextureOpacity.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/models/GLDrawModelVocabulary.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vorlund::opengl {

namespace {

namespace gl = GLDrawModelVocabulary;

// The GL enum is passed both as the internal format and as the data format of glTexImage2D, and
// bytesPerPixel is used to check that a texture's bytes hold width x height pixels and to size the
// padding buffer.
struct PixelFormat {
    GLenum format;
    int32_t bytesPerPixel;
};

// The GL format of a pixelFormat attribute; throws for any value but 0 to 3.
PixelFormat pixelFormatOf(int32_t pixelFormat) {
    // Indexed by the pixelFormat attribute: 0 RGBA, 1 luminance and alpha, 2 luminance, 3 alpha,
    // in the same order as the 4, 2, 1, 1 byte table of everyPixelOpaque.
    static constexpr PixelFormat formats[] = {
        {GL_RGBA, 4}, {GL_LUMINANCE_ALPHA, 2}, {GL_LUMINANCE, 1}, {GL_ALPHA, 1}};
    // The range is checked before indexing, so an unknown format reaches uploadTexture and
    // renderGenTexture as an exception instead of a false or empty result.
    if (pixelFormat < 0 || pixelFormat > 3) {
        throw MetaStoreException(MStringCRef(L"unknown pixel format"),
                                 OpenGLDevice::exceptionSource, 777);
    }
    return formats[pixelFormat];
}

// The smallest power of two not below value: 300 gives 512, 256 stays 256, and 1 or anything below
// it gives 1.
int64_t nextPowerOfTwo(int64_t value) {
    int64_t power = 1;
    while (power < value) {
        power *= 2;
    }
    return power;
}

// Texture uploads read rows as tightly packed as the bytes are stored, not padded to GL's
// default of 4 bytes, which would read past the end of 1- and 2-byte formats.
void setTightRows() {
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

} // namespace

// [Sizes and parameters] ---------------------------------------------------------------------

OpenGLDevice::TextureSize OpenGLDevice::glTextureSize(int64_t width, int64_t height,
                                                      const GLTexture &texture,
                                                      const Capabilities &capabilities) {
    // With only limited support for sizes that are not powers of two, a texture keeps its size
    // only if it needs no mipmaps (minFilter 0 or 1) and clamps on both axes (wrap 0). For
    // example, a 300x200 texture with wrapS 1 (repeat) becomes 512x256.
    const bool limitedFits = capabilities.limitedNpotTexturesSupported && texture.minFilter < 2 &&
                             texture.wrapS == 0 && texture.wrapT == 0;
    if (capabilities.npotTexturesSupported || limitedFits) {
        return {width, height};
    }
    return {nextPowerOfTwo(width), nextPowerOfTwo(height)};
}

// Acts on the texture bound to GL_TEXTURE_2D, so callers bind first. It may lower
// texture.minFilter in the texture object itself, and later calls to glTextureSize then see the
// lowered filter.
void OpenGLDevice::setTextureParameters(GLTexture &texture) {
    static constexpr GLint minFilters[] = {GL_NEAREST,
                                           GL_LINEAR,
                                           GL_NEAREST_MIPMAP_NEAREST,
                                           GL_LINEAR_MIPMAP_NEAREST,
                                           GL_NEAREST_MIPMAP_LINEAR,
                                           GL_LINEAR_MIPMAP_LINEAR};
    // Filters 2 to 5 sample mipmaps. Without generation, the filter is lowered to linear so that
    // the texture needs only level 0.
    if (!_capabilities.mipmapGenerationSupported && texture.minFilter >= 2) {
        texture.minFilter = 1;
    }
    // A value outside 0 to 5 is set as GL_LINEAR, but the attribute is not rewritten.
    const GLint minFilter = texture.minFilter >= 0 && texture.minFilter <= 5
                                ? minFilters[texture.minFilter]
                                : GL_LINEAR;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, minFilter);
    // magFilter 0 is nearest and any other value is linear. For each wrap, 1 repeats and any other
    // value clamps to the edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER,
                    texture.magFilter == 0 ? GL_NEAREST : GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S,
                    texture.wrapS == 1 ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T,
                    texture.wrapT == 1 ? GL_REPEAT : GL_CLAMP_TO_EDGE);
    // The texture environment belongs to the active texture unit, not to the bound texture, so
    // this also sets it for whatever is drawn next with that unit.
    glTexEnvf(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
    const GLfloat noColor[] = {0.0f, 0.0f, 0.0f, 0.0f};
    glTexEnvfv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, noColor);
}

// Runs with the texture bound, right after its level 0 is filled. Filters 0 and 1 need no mipmaps.
void OpenGLDevice::generateMipmaps(OpenGLDeviceContextMetaData &metaData, GLTexture &texture) {
    if (texture.minFilter <= 1) {
        return;
    }
    bool failed = metaData.glExtensions.glGenerateMipmapOES == nullptr;
    if (!failed) {
        // Errors of earlier calls are not the generation's.
        for (int pending = 0; pending < 8 && glGetError() != GL_NO_ERROR; ++pending) {
        }
        metaData.glExtensions.glGenerateMipmapOES(GL_TEXTURE_2D);
        // Only an error raised by the generation itself counts as a failure. The drain above stops
        // after eight reads.
        failed = glGetError() != GL_NO_ERROR;
    }
    if (failed) {
        // _capabilities belongs to the device. After one failure, every later texture of this
        // device is filtered linearly, and the texture at hand has its parameters set again so
        // that it no longer needs mipmap levels.
        _capabilities.mipmapGenerationSupported = false;
        setTextureParameters(texture);
    }
}

// [Upload] -----------------------------------------------------------------------------------

bool OpenGLDevice::uploadTexture(const MSimpleSharedPointer<MApplicationContext> &context,
                                 OpenGLDeviceContextMetaData &metaData, GLTexture &texture,
                                 unsigned int &name, bool padded, TextureSize &size) {
    // Empty data means the texture names an image by url. The context decodes it at the context's
    // scale factor, and the decoded bytes and size are written into the texture and put into the
    // store, so later uploads read them from there. Without a context, the image is empty and
    // nothing is uploaded.
    if (texture.data->empty()) {
        int32_t width = 0, height = 0;
        const MBytesCRef image =
            context ? context->loadImage(texture.pixelFormat, texture.url, width, height,
                                         metaData.scaleFactor.x, metaData.scaleFactor.y)
                    : MBytesCRef();
        if (image->empty()) {
            return false; // no such image: nothing to upload
        }
        texture.data = image;
        texture.width = width;
        texture.height = height;
        _store->put(texture);
    }
    // May throw for an unknown format, and does so before any GL call.
    const PixelFormat format = pixelFormatOf(texture.pixelFormat);
    // Computed in 64 bits so that large sizes do not overflow. A 10x10 RGBA texture needs 400
    // bytes: with 399 bytes the function returns false, and name is left as it came in.
    const int64_t bytes =
        int64_t{texture.width} * int64_t{texture.height} * int64_t{format.bytesPerPixel};
    if (texture.width < 1 || texture.height < 1 ||
        static_cast<int64_t>(texture.data->size()) < bytes) {
        return false;
    }
    // getPrimitiveTexture asks for padding and loadTexture does not, so a texture loaded through
    // loadTexture keeps its own size.
    size = padded ? glTextureSize(texture.width, texture.height, texture, _capabilities)
                  : TextureSize{texture.width, texture.height};
    // The limit is checked against the GL size. With a limit of 1024, a 600-pixel width padded to
    // 1024 passes, but an 1100-pixel width padded to 2048 fails.
    if (size.width > _capabilities.maximumTextureSize ||
        size.height > _capabilities.maximumTextureSize) {
        return false;
    }
    // A name the caller already holds is reused. A new one is generated only when the caller has
    // none.
    if (name == noTextureName) {
        glGenTextures(1, &name);
    }
    glBindTexture(GL_TEXTURE_2D, name);
    // The parameters and the row alignment are set on the bound texture before its image is given.
    setTextureParameters(texture);
    setTightRows();
    const auto width = static_cast<GLsizei>(size.width);
    const auto height = static_cast<GLsizei>(size.height);
    // The exact size is uploaded in one call. A padded size first fills the whole texture with
    // zeros: 300x200 RGBA padded to 512x256 allocates 512 x 256 x 4 = 524288 bytes, after which
    // the image is written at (0, 0).
    if (size == TextureSize{texture.width, texture.height}) {
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.format), width, height, 0,
                     format.format, GL_UNSIGNED_BYTE, texture.data->data());
    } else {
        // The image in the corner, the rest transparent black.
        const std::vector<char> zeros(static_cast<size_t>(size.width * size.height) *
                                      static_cast<size_t>(format.bytesPerPixel));
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.format), width, height, 0,
                     format.format, GL_UNSIGNED_BYTE, zeros.data());
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, texture.width, texture.height, format.format,
                        GL_UNSIGNED_BYTE, texture.data->data());
    }
    // Recorded only after a successful upload, so that loadTexture and getPrimitiveTexture find
    // the name next time.
    metaData.textureRef2Id[texture.getReference()] = name;
    // Padding is transparent, and filtering mixes it into the image's edge.
    const bool unpadded = size == TextureSize{texture.width, texture.height};
    // The entry is removed in every other case, so a texture uploaded again with transparent
    // pixels or with padding loses an earlier opaque mark.
    if (unpadded && everyPixelOpaque(texture.pixelFormat, texture.data->data(),
                                     static_cast<size_t>(texture.width) *
                                         static_cast<size_t>(texture.height))) {
        metaData.opaqueTextures[texture.getReference()] = true;
    } else {
        metaData.opaqueTextures.remove(texture.getReference());
    }
    // Generation derives the levels from level 0 of the bound texture, so it has to follow the
    // upload.
    generateMipmaps(metaData, texture);
    return true;
}

// Returns the GL name, or -1 when the reference is not an object, there is no store, the object is
// not a GLTexture, or the upload fails.
int64_t OpenGLDevice::loadTexture(const MSimpleSharedPointer<MApplicationContext> &context,
                                  OpenGLDeviceContextMetaData &metaData,
                                  const Reference &reference) {
    if (!reference.isObject() || !_store) {
        return -1;
    }
    unsigned int name = noTextureName;
    if (const unsigned int *known = metaData.textureRef2Id.findValue(reference)) {
        name = *known;
        // A recorded name that GL no longer knows as a texture is uploaded again under the same
        // name.
        if (glIsTexture(name)) {
            return name;
        }
    }
    const MetaObjectStore::ObjectHandle object = _store->get(reference);
    auto *texture = dynamic_cast<GLTexture *>(object.get());
    TextureSize size;
    if (!texture || !uploadTexture(context, metaData, *texture, name, false, size)) {
        return -1;
    }
    return name;
}

// [Primitive textures] -----------------------------------------------------------------------

MBytesCRef
OpenGLDevice::getPrimitiveTexture(const MSimpleSharedPointer<MApplicationContext> &context,
                                  OpenGLDeviceContextMetaData &metaData, unsigned int &name,
                                  const GLPrimitive &primitive) {
    // Returns the texture coordinates to draw with and sets name to the GL texture. Empty bytes
    // mean the primitive shows no texture. The mutex stays locked through lookup, upload and the
    // drawing of generated textures.
    if (!primitive.texture.isObject() || !_store) {
        return MBytesCRef();
    }
    MThreadMutexLock lock(_dataBytesMutex);
    // renderGenTexture records each generated texture's refresh value here. A value other than 0
    // sends the texture to be drawn again even though its name is known. Plain textures have no
    // entry.
    const int *refreshState = metaData.genTextureRef2RefreshState.findValue(primitive.texture);
    const bool drawingDue = refreshState && *refreshState != 0;
    // Reset so that every early return leaves noTextureName unless a name was recorded.
    name = noTextureName;
    if (const unsigned int *known = metaData.textureRef2Id.findValue(primitive.texture)) {
        name = *known;
        if (glIsTexture(name) && !drawingDue) {
            // Only padded textures have an entry, holding the fraction of the texture that the
            // image covers.
            const MPos *used = metaData.paddedTextures.findValue(primitive.texture);
            return used ? getScaledTexCoords(metaData, primitive, *used)
                        : getDataBytes(primitive.texCoords);
        }
    }
    const MetaObjectStore::ObjectHandle object = _store->get(primitive.texture);
    // Both the reference type and the class have to match before a texture is drawn as a generated
    // one.
    if (object && object->getReference().sameType(gl::GLGenTexture::type)) {
        if (auto *generated = dynamic_cast<GLGenTexture *>(object.get())) {
            return renderGenTexture(context, metaData, *generated, name, primitive);
        }
    }
    auto *texture = dynamic_cast<GLTexture *>(object.get());
    TextureSize size;
    if (!texture || !uploadTexture(context, metaData, *texture, name, true, size)) {
        return MBytesCRef();
    }
    // The image fills the texture, so an earlier padding entry is removed and the coordinates are
    // used unscaled.
    if (size == TextureSize{texture->width, texture->height}) {
        metaData.paddedTextures.remove(primitive.texture);
        return getDataBytes(primitive.texCoords);
    }
    // For 300x200 in 512x256, used is (0.5859375, 0.78125).
    const MPos used{static_cast<float>(texture->width) / static_cast<float>(size.width),
                    static_cast<float>(texture->height) / static_cast<float>(size.height)};
    metaData.paddedTextures[primitive.texture] = used;
    return getScaledTexCoords(metaData, primitive, used);
}

// The cache is keyed by the texCoords reference and reused only for the same fraction; any other
// fraction recomputes and overwrites the entry. The bytes are read as (s, t) pairs of GLfloat: (1,
// 1) with used (0.5859375, 0.78125) becomes (0.5859375, 0.78125), the image's corner of the padded
// texture.
MBytesCRef OpenGLDevice::getScaledTexCoords(OpenGLDeviceContextMetaData &metaData,
                                            const GLPrimitive &primitive, MPos used) {
    if (const auto *scaled = metaData.scaledTexCoords.findValue(primitive.texCoords);
        scaled && scaled->used == used) {
        return scaled->bytes;
    }
    const MBytesCRef original = getDataBytes(primitive.texCoords);
    if (original->empty()) {
        return MBytesCRef();
    }
    MSimpleVector<char> scaled(original->data(), original->data() + original->size());
    // A tail shorter than one pair is copied unchanged. memcpy reads and writes the floats without
    // assuming alignment.
    for (size_t offset = 0; offset + 2 * sizeof(GLfloat) <= scaled.size();
         offset += 2 * sizeof(GLfloat)) {
        GLfloat pair[2];
        std::memcpy(pair, scaled.data() + offset, sizeof(pair));
        pair[0] *= used.x;
        pair[1] *= used.y;
        std::memcpy(scaled.data() + offset, pair, sizeof(pair));
    }
    const MBytesCRef bytes(std::move(scaled));
    metaData.scaledTexCoords[primitive.texCoords] = {used, bytes};
    return bytes;
}

// [Generated textures] -----------------------------------------------------------------------

MBytesCRef OpenGLDevice::renderGenTexture(const MSimpleSharedPointer<MApplicationContext> &context,
                                          OpenGLDeviceContextMetaData &metaData,
                                          GLGenTexture &texture, unsigned int &name,
                                          const GLPrimitive &primitive) {
    // _genTexturePath holds the store nodes of the generated textures being drawn, innermost last.
    // It limits both recursion through textures that show each other and the nesting depth.
    const Reference reference = texture.getReference();
    const GLExtensionFunctions &functions = metaData.glExtensions;
    const MetaStoreStruct::NodeHandle node =
        _storeStruct ? _storeStruct->getNode(reference) : MetaStoreStruct::NodeHandle();
    // A texture drawn inside itself shows nothing there, and textures drawn inside each other
    // end after maximumNesting levels, as components do.
    if (!node || !functions.rendersToTextures() ||
        _genTexturePath.size() >= static_cast<size_t>(maximumNesting) ||
        std::find(_genTexturePath.begin(), _genTexturePath.end(), node.get()) !=
            _genTexturePath.end()) {
        return MBytesCRef();
    }
    const PixelFormat format = pixelFormatOf(texture.pixelFormat);
    const MPos scale = metaData.scaleFactor;
    // The size of the render target in pixels, and of its GL texture.
    const auto width = static_cast<int64_t>(static_cast<float>(texture.width) * scale.x);
    const auto height = static_cast<int64_t>(static_cast<float>(texture.height) * scale.y);
    const TextureSize size = glTextureSize(width, height, texture, _capabilities);
    // A scale or size below one pixel yields no texture at all.
    if (width < 1 || height < 1 || size.width > _capabilities.maximumTextureSize ||
        size.height > _capabilities.maximumTextureSize) {
        return MBytesCRef();
    }

    // The first drawing is told by the absence of a refresh entry. The framebuffer is made once
    // per texture and context and is reused afterwards.
    const int *refreshState = metaData.genTextureRef2RefreshState.findValue(reference);
    const bool firstDrawing = refreshState == nullptr;
    const int previousState = firstDrawing ? 0 : *refreshState;
    const unsigned int *madeFramebuffer = metaData.genTextureRef2Framebuffer.findValue(reference);
    unsigned int framebuffer = madeFramebuffer ? *madeFramebuffer : 0;
    if (!madeFramebuffer) {
        functions.glGenFramebuffersOES(1, &framebuffer);
        metaData.genTextureRef2Framebuffer[reference] = framebuffer;
    }
    functions.glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer);
    // Only the first drawing creates the storage: a depth renderbuffer at the GL size if one is
    // asked for, and a color texture whose contents stay undefined until the clear below. The
    // texture is then attached as color attachment 0.
    if (firstDrawing) {
        if (texture.depthBufferEnabled) {
            GLuint depth = 0;
            functions.glGenRenderbuffersOES(1, &depth);
            functions.glBindRenderbufferOES(GL_RENDERBUFFER_OES, depth);
            functions.glRenderbufferStorageOES(GL_RENDERBUFFER_OES, GL_DEPTH_COMPONENT16_OES,
                                               static_cast<GLsizei>(size.width),
                                               static_cast<GLsizei>(size.height));
            functions.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_DEPTH_ATTACHMENT_OES,
                                                   GL_RENDERBUFFER_OES, depth);
            metaData.genTextureRef2DepthRenderbuffer[reference] = depth;
        }
        // name may already come from textureRef2Id through getPrimitiveTexture.
        if (name == noTextureName) {
            glGenTextures(1, &name);
        }
        glBindTexture(GL_TEXTURE_2D, name);
        glTexImage2D(GL_TEXTURE_2D, 0, static_cast<GLint>(format.format),
                     static_cast<GLsizei>(size.width), static_cast<GLsizei>(size.height), 0,
                     format.format, GL_UNSIGNED_BYTE, nullptr);
        setTextureParameters(texture);
        functions.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES,
                                            GL_TEXTURE_2D, name, 0);
    }

    // Whatever happens while the texture's viewports are drawn, drawing goes on afterwards in
    // the view's framebuffer, viewport and matrices.
    struct Restore {
        // Each push below is matched by a pop in ~Restore. The destructor also runs when
        // drawViewport throws, so the path, both matrices, the view's framebuffer and the viewport
        // are restored in either case.
        OpenGLDevice &device;
        OpenGLDeviceContextMetaData &metaData;
        // Captured when restore is built, before the texture's own viewport replaces these values.
        MPos viewportScaleFactor = metaData.viewportScaleFactor;
        MPos viewportPos = metaData._glCurrentViewportPos;
        MSize viewportSize = metaData._glCurrentViewportSize;
        ~Restore() {
            device._genTexturePath.pop_back();
            glMatrixMode(GL_PROJECTION);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
            glPopMatrix();
            metaData.glExtensions.glBindFramebufferOES(GL_FRAMEBUFFER_OES,
                                                       metaData.viewFramebuffer);
            metaData.viewportScaleFactor = viewportScaleFactor;
            metaData._glCurrentViewportPos = viewportPos;
            metaData._glCurrentViewportSize = viewportSize;
            applyCurrentViewport(metaData);
        }
    };
    // The matrices are pushed and the path extended before restore exists, so that its destructor
    // never pops something that was not pushed.
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    _genTexturePath.push_back(node.get());
    {
        const Restore restore{*this, metaData};
        // The viewport spans the texture in its own units, and the scale factor maps those units
        // to the target's pixels.
        metaData.viewportScaleFactor = scale;
        metaData._glCurrentViewportPos = {0.0f, 0.0f};
        metaData._glCurrentViewportSize = {static_cast<float>(texture.width),
                                           static_cast<float>(texture.height)};
        applyCurrentViewport(metaData);
        // The current mode is still MODELVIEW, so it is the model-view matrix that starts from
        // identity.
        glLoadIdentity();
        // Cleared to transparent black with every channel writable, whatever mask an earlier draw
        // left in place. Depth is cleared only when a depth buffer is attached.
        glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | (texture.depthBufferEnabled ? GL_DEPTH_BUFFER_BIT : 0));

        // A window and a whole-area viewport, both the size of the texture, frame each child
        // viewport for drawViewport.
        GLWindow window;
        window.width = texture.width;
        window.height = texture.height;
        window.depthBufferEnabled = texture.depthBufferEnabled;
        GLViewport whole;
        whole.width = texture.width;
        whole.height = texture.height;
        // The node's mutex is held while its children are copied and drawn.
        MThreadMutexLock nodeLock(node->mutex);
        const MetaStoreStructNode::Children children = node->children;
        for (const MetaStoreStruct::NodeHandle &child : *children) {
            const MSimpleSharedPointer<MetaObject> object = child->object;
            const auto *viewport = dynamic_cast<const GLViewport *>(object.get());
            // Only children that are GLViewport in both type and class are drawn; all other
            // children are skipped.
            if (viewport && object->getReference().sameType(gl::GLViewport::type)) {
                drawViewport(context, metaData, window, &whole, *viewport, child, 0);
            }
        }
    }
    // Recorded only now, so that the texture does not show inside itself while it is drawn.
    metaData.textureRef2Id[reference] = name;
    // Stored on the first drawing or when the value changes. An entry of 0 keeps
    // getPrimitiveTexture on the recorded name until the state changes.
    if (firstDrawing || texture.refresh != previousState) {
        metaData.genTextureRef2RefreshState[reference] = texture.refresh;
    }
    // Drawing the children may have bound other textures, and generateMipmaps works on the bound
    // one.
    glBindTexture(GL_TEXTURE_2D, name);
    generateMipmaps(metaData, texture);
    // Compared in pixels: 200x100 in 256x128 gives used (0.78125, 0.78125).
    if (size == TextureSize{width, height}) {
        return getDataBytes(primitive.texCoords);
    }
    const MPos used{static_cast<float>(width) / static_cast<float>(size.width),
                    static_cast<float>(height) / static_cast<float>(size.height)};
    metaData.paddedTextures[reference] = used;
    return getScaledTexCoords(metaData, primitive, used);
}

// [Release] ----------------------------------------------------------------------------------

void OpenGLDevice::releaseContextObjects(OpenGLDeviceContextMetaData &metaData) {
    // Deletes this context's GL objects and clears every map, so that later lookups start over
    // with new names. Framebuffers and renderbuffers are deleted only when the deletion function
    // is present.
    const GLExtensionFunctions &functions = metaData.glExtensions;
    for (const auto &entry : metaData.genTextureRef2Framebuffer) {
        if (functions.glDeleteFramebuffersOES != nullptr) {
            functions.glDeleteFramebuffersOES(1, &entry.value);
        }
    }
    for (const auto &entry : metaData.genTextureRef2DepthRenderbuffer) {
        if (functions.glDeleteRenderbuffersOES != nullptr) {
            functions.glDeleteRenderbuffersOES(1, &entry.value);
        }
    }
    for (const auto &entry : metaData.textureRef2Id) {
        if (entry.value != noTextureName) {
            glDeleteTextures(1, &entry.value);
        }
    }
    // The coordinate, padding and opacity maps are cleared as well, so that no entry is left
    // referring to a deleted name.
    metaData.textureRef2Id.clear();
    metaData.genTextureRef2RefreshState.clear();
    metaData.genTextureRef2Framebuffer.clear();
    metaData.genTextureRef2DepthRenderbuffer.clear();
    metaData.scaledTexCoords.clear();
    metaData.paddedTextures.clear();
    metaData.opaqueTextures.clear();
}

} // namespace vorlund::opengl
