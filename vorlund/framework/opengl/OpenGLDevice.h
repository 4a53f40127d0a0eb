// The device that owns the OpenGL store: its tree mirror, through which every reader and
// in-place writer finds and locks scene objects, and the registries through which the rest of
// the program follows the scene: update listeners per object, touch listeners per window, one
// viewport input listener per canvas and animation controllers per window. The device listens
// to its own store and turns the store's notifications into calls of those listeners.
//
// Locks: each guarded registry has a recursive mutex of its own, held around each change and
// each copy of a list, never while listeners run (except the touch mutex, which the touch
// dispatch holds while touch listeners run, and the animation mutex, held while controllers
// step). Listeners are called from counted copies of their lists, so they may register,
// unregister or delete themselves during a call.
#pragma once

#include "vorlund/MBytesCRef.h"
#include "vorlund/MDateTime.h"
#include "vorlund/MSimpleHashtable.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MSimpleVector.h"
#include "vorlund/MThreadMutex.h"
#include "vorlund/MUniqueId.h"
#include "vorlund/Reference.h"
#include "vorlund/framework/MDevice.h"
#include "vorlund/framework/opengl/GLAnimationController.h"
#include "vorlund/framework/opengl/GlyphIndex.h"
#include "vorlund/framework/opengl/MGLUpdateListener.h"
#include "vorlund/framework/opengl/MMultiTouchInputListener.h"
#include "vorlund/framework/opengl/MPosInput.h"
#include "vorlund/framework/opengl/MViewportInputListener.h"
#include "vorlund/framework/opengl/OpenGLDeviceContextMetaData.h"
#include "vorlund/metaobject/MetaStoreStruct.h"
#include "vorlund/metaobject/StoreListener.h"
#include "vorlund/metaobject/TypedStoreAccessor.h"

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vorlund::opengl {

class GLComponent;
class GLGenTexture;
class GLPrimitive;
class GLText;
class GLTextBuffer;
class GLTexture;
class GLViewport;
class GLWindow;

class OpenGLDevice : public TypedStoreAccessor, public MDevice, public StoreListener {
public:
    using UpdateListener = MSimpleSharedPointer<MGLUpdateListener>;
    using MultiTouchListener = MSimpleSharedPointer<MMultiTouchInputListener>;
    using AnimationController = MSimpleSharedPointer<GLAnimationController>;

    // The source that the device's exceptions name, whichever of its files throws them.
    static constexpr const char *exceptionSource = "vorlund/framework/opengl/OpenGLDevice";

    explicit OpenGLDevice(const MSimpleSharedPointer<MApplicationContext> &context);
    // Releases the tree mirror before the store, since the mirror guards the store's reads.
    ~OpenGLDevice() override;

    // Replaces the held store; registers nothing and enables nothing.
    void setStore(const MSimpleSharedPointer<MetaObjectStore> &newStore) override;

    // Builds the tree mirror below the store's GLContext and registers the mirror, then the
    // device, as the store's listeners, so that the mirror is current when the device's
    // callbacks run. Throws "store required to enable driver" without a store and the errors of
    // getContextReference; the driver counts as enabled only once all of that has succeeded.
    void enableDriver() override;
    // Unregisters the device and the mirror and releases the mirror.
    void disableDriver() override;

    // The tree mirror; empty while the driver is disabled.
    MSimpleSharedPointer<MetaStoreStruct> getStoreStruct() const;

    // A nesting counter for batched updates.
    void beginUpdate();
    virtual bool endUpdate();
    bool isUpdating() const;

    // The store's GLContext object, found once and then kept (also after it leaves the store).
    // Throws "no store assigned" and "no context in store".
    const Reference &getContextReference();

    // The process-wide OpenGL device: its holder is read, and when empty the context's factory
    // fills it first. Main thread only, like the other device holders.
    static MSimpleSharedPointer<OpenGLDevice> getOpenGLDevice(MApplicationContext &context);
    // The holder itself, empty at start and never destroyed; the factories fill it.
    static MSimpleSharedPointer<OpenGLDevice> &openGLDeviceHolder();

    void setAuxiliaryFlagA(bool flag) { _auxiliaryFlagA = flag; }
    bool isAuxiliaryFlagA() const { return _auxiliaryFlagA; }
    // Whether each window's view gets a 16-bit depth buffer; read when a view builds its
    // framebuffer.
    void setDepthBufferEnabled(bool enabled) { _depthBufferEnabled = enabled; }
    bool isDepthBufferEnabled() const { return _depthBufferEnabled; }
    // Two-pass (red and cyan) drawing.
    void setStereoEnabled(bool enabled) { _stereoEnabled = enabled; }
    bool isStereoEnabled() const { return _stereoEnabled; }
    void setAuxiliaryFlagB(bool flag) { _auxiliaryFlagB = flag; }
    bool isAuxiliaryFlagB() const { return _auxiliaryFlagB; }

    // Marks a generated texture for drawing again at every view's next frame.
    virtual void refreshGenTexture(const Reference &texture) = 0;

    // Registrations, keyed by the instance id of the object's Reference. Adding appends (a
    // listener added twice is called twice); removing takes out every entry of that object.
    // The device keeps a count of an owning pointer; a non-owning one is never deleted by it.
    void addAnimationController(const Reference &window, const AnimationController &controller);
    void removeAnimationController(const Reference &window, const AnimationController &controller);
    void addMultiTouchInputListener(const Reference &window, const MultiTouchListener &listener);
    void removeMultiTouchInputListener(const Reference &window, const MultiTouchListener &listener);
    void addUpdateListener(const Reference &object, const UpdateListener &listener);
    void removeUpdateListener(const Reference &object, const UpdateListener &listener);
    // One listener per canvas (window or viewport), not owned; replaces any earlier one.
    void setViewportInputListener(const MetaObject &canvas, MViewportInputListener *listener);
    bool removeViewportInputListener(const MetaObject &canvas);

    // Steps the window's animation controllers in registration order, under the animation
    // mutex; called at each drawn frame of the window, before it is drawn.
    void stepAnimations(const MetaObject &window, const MDateTime &frameTime);
    // The same at the framework clock's now.
    void stepAnimations(const MetaObject &window);
    // Calls every touch listener of the window, under the touch mutex.
    void fireMultiTouchEvent(const MetaObject &window, const MSimpleVector<MPosInput> &touches,
                             const int32_t &eventType, const int32_t &touchCount);
    // Offers a touch that begins to every viewport input listener whose canvas contains it,
    // outermost first; other event types go nowhere.
    void fireViewportTouch(const MetaObject &window, const MPosInput &touch,
                           const int32_t &eventType);

    // The renderer, on the main thread, with the view's GL context current and its framebuffer
    // bound; the caller holds the window's node.
    //
    // One frame of the window: steps its animation controllers to the framework clock's time,
    // clears it and draws its viewports (twice with stereo). (x0, y0) moves the whole window
    // in pixels. A window of zero width or height, or a device without store, draws nothing.
    void drawWindow(const MSimpleSharedPointer<MApplicationContext> &context,
                    OpenGLDeviceContextMetaData &metaData, const MetaObject &window,
                    const MetaStoreStruct::NodeHandle &windowNode, int32_t x0, int32_t y0);
    // Sets up and clears one viewport inside its parent's rectangle (none: the window) and
    // draws its content.
    void drawViewport(const MSimpleSharedPointer<MApplicationContext> &context,
                      OpenGLDeviceContextMetaData &metaData, const GLWindow &window,
                      const GLViewport *parent, const GLViewport &viewport,
                      const MetaStoreStruct::NodeHandle &viewportNode, int32_t pass);
    // The views of a viewport (lights, projection), then its nested viewports. `viewport` holds
    // the viewport's rectangle in window pixels, top-left origin.
    void drawGLView(const MSimpleSharedPointer<MApplicationContext> &context,
                    OpenGLDeviceContextMetaData &metaData, const GLWindow &window,
                    const GLViewport &viewport, const MetaStoreStruct::NodeHandle &viewportNode,
                    int32_t pass);

    // One component and, for containers and proxies, what lies under it; alpha is the opacity
    // passed down (1 at a view). A proxy whose target is already being drawn (a cycle) draws
    // nothing, and nesting ends after maximumNesting levels.
    void drawComponent(const MSimpleSharedPointer<MApplicationContext> &context,
                       OpenGLDeviceContextMetaData &metaData,
                       const MetaStoreStruct::NodeHandle &componentNode, float alpha,
                       int32_t nesting);
    static constexpr int32_t maximumNesting = 64;
    // The GL state of one primitive before its draw call, whose vertices run up to (not
    // including) `vertexCount`. Arrays that are missing or too short for that count are switched
    // off; false when that leaves no vertices to draw.
    bool applyPrimitiveState(const MSimpleSharedPointer<MApplicationContext> &context,
                             OpenGLDeviceContextMetaData &metaData, const GLPrimitive &primitive,
                             float alpha, int32_t vertexCount);
    // The bytes of a GLData object in the host's byte order, kept until the object leaves the
    // store; empty when the Reference names no data object. An object stored in the other byte
    // order is swapped once, into a new payload, and put back into the store.
    MBytesCRef getDataBytes(const Reference &data);

    // What the renderer found out about the GL implementation at its first frame.
    struct Capabilities {
        bool capabilitiesProbed = false;
        bool npotTexturesSupported = false;
        bool limitedNpotTexturesSupported = false;
        bool mipmapGenerationSupported = false;
        bool straightAlpha = false;
        bool hostLittleEndian = true;
        // The largest texture side the GL implementation takes.
        int32_t maximumTextureSize = 0;
    };
    const Capabilities &getCapabilities() const { return _capabilities; }

    // Textures, per GL context (the metadata's tables).
    //
    // Stands for "no texture name yet" while one is looked up or made.
    static constexpr unsigned int noTextureName = 99999965;
    // The instance id of a `vertices` Reference that asks for nine-patch vertices.
    static constexpr MUniqueId ninePatchVertices = static_cast<MUniqueId>(0xf28c99bf5bd3c51aULL);
    // The size of the GL texture that holds a texture of width x height: the same where the GL
    // implementation takes it, else each side raised to a power of two (the image then sits in
    // the corner at texture coordinate (0, 0)).
    struct TextureSize {
        int64_t width = 0;
        int64_t height = 0;
        friend bool operator==(const TextureSize &, const TextureSize &) = default;
    };
    static TextureSize glTextureSize(int64_t width, int64_t height, const GLTexture &texture,
                                     const Capabilities &capabilities);
    // The GL texture of a texture object (a font's glyph atlas) at its own size, uploaded at its
    // first use, its image loaded through the context when it has no bytes; -1 when the
    // Reference names no texture or the texture cannot be made. Throws "unknown pixel format".
    int64_t loadTexture(const MSimpleSharedPointer<MApplicationContext> &context,
                        OpenGLDeviceContextMetaData &metaData, const Reference &texture);
    // The texture coordinates to draw the primitive's texture with (scaled to the used part of a
    // padded texture), its GL name written to `name`; empty when the primitive has no usable
    // texture. Generated textures are drawn into here when a drawing is due. Throws "unknown
    // pixel format".
    MBytesCRef getPrimitiveTexture(const MSimpleSharedPointer<MApplicationContext> &context,
                                   OpenGLDeviceContextMetaData &metaData, unsigned int &name,
                                   const GLPrimitive &primitive);
    // Deletes the textures, framebuffers and renderbuffers the tables name and empties the
    // tables, so that the render state starts again as a new view's would. The metadata's
    // context must be current.
    static void releaseContextObjects(OpenGLDeviceContextMetaData &metaData);
    // Filters, wrapping and the texture environment of the texture bound to GL_TEXTURE_2D. A
    // mipmap filter that the device cannot generate for becomes linear, in `texture` too.
    void setTextureParameters(GLTexture &texture);
    // Mipmap generation needs OpenGL ES 1.1 or later, read from the version text's
    // "OpenGL ES-CM 1.x" (or "-CL") prefix; a text without that prefix counts as 1.0.
    static bool versionGeneratesMipmaps(const char *version);

    // The store's notifications. Update listeners hear of changes and removals, never of
    // additions; an exception of one listener is dropped there and the others are still called.
    void objectsAdded(const MSimpleSharedPointer<MetaObjectStore> &store,
                      const MetaObjectList &objects,
                      const MSimpleSharedPointer<Context> &context) override;
    void objectsChanged(const MSimpleSharedPointer<MetaObjectStore> &store,
                        const MetaObjectList &newObjects, const MetaObjectList &oldObjects,
                        const MSimpleSharedPointer<Context> &context) override;
    // Drops a removed window's animation controllers, tells each removed object's update
    // listeners (descendants before ancestors, as the store reports them) and then drops that
    // object's registrations: its update listeners, its touch listeners and its viewport input
    // listener, and its kept data bytes.
    void objectsRemoved(const MSimpleSharedPointer<MetaObjectStore> &store,
                        const MetaObjectList &objects,
                        const MSimpleSharedPointer<Context> &context) override;

private:
    template <class T> using Registry = MSimpleHashtable<MUniqueId, MSimpleVector<T>>;

    template <class T>
    static void addTo(MThreadMutex &mutex, Registry<T> &registry, const Reference &key,
                      const T &element);
    template <class T>
    static void removeFrom(MThreadMutex &mutex, Registry<T> &registry, const Reference &key,
                           const T &element);
    // A counted copy of the list under the key (empty when there is none).
    template <class T>
    static MSimpleVector<T> copyOf(MThreadMutex &mutex, const Registry<T> &registry, MUniqueId key);

    // Erases the key's entry and hands its list to the caller, who releases it (and with it the
    // counts the registry held) after the mutex.
    template <class T>
    static MSimpleVector<T> takeList(MThreadMutex &mutex, Registry<T> &registry, MUniqueId key);

    void probeCapabilities();
    // Colour (premultiplied by the effective alpha) and blend function of a component. What
    // the component draws is opaque when it shows an opaque texture without colours per vertex:
    // then at full effective alpha, with the premultiplied blend function, blending would leave
    // only the component's own colours, and it is drawn with blending off.
    void applyColorAndBlend(OpenGLDeviceContextMetaData &metaData, const GLComponent &component,
                            float alpha, bool drawsOpaque);
    // Uploads a texture into `name` (made when it is noTextureName), padded to the GL size when
    // `padded`; false, with nothing uploaded, when the texture has no image or its bytes do not
    // hold width x height pixels.
    bool uploadTexture(const MSimpleSharedPointer<MApplicationContext> &context,
                       OpenGLDeviceContextMetaData &metaData, GLTexture &texture,
                       unsigned int &name, bool padded, TextureSize &size);
    void generateMipmaps(OpenGLDeviceContextMetaData &metaData, GLTexture &texture);
    MBytesCRef renderGenTexture(const MSimpleSharedPointer<MApplicationContext> &context,
                                OpenGLDeviceContextMetaData &metaData, GLGenTexture &texture,
                                unsigned int &name, const GLPrimitive &primitive);
    // The primitive's coordinates scaled by `used`, made once per coordinate object and kept
    // with the render state.
    MBytesCRef getScaledTexCoords(OpenGLDeviceContextMetaData &metaData,
                                  const GLPrimitive &primitive, MPos used);
    // The 4 x 4 grid of a nine-patch quad, in the metadata's vertex buffer; false without it.
    bool setNinePatchVertices(OpenGLDeviceContextMetaData &metaData, const GLPrimitive &primitive,
                              const MBytesCRef &texCoords);
    // A text in its font, laid out in lines and aligned on its origin.
    void drawText(const MSimpleSharedPointer<MApplicationContext> &context,
                  OpenGLDeviceContextMetaData &metaData, const GLText &text, float alpha);

    void drawComponents(const MSimpleSharedPointer<MApplicationContext> &context,
                        OpenGLDeviceContextMetaData &metaData,
                        const MetaStoreStruct::NodeHandle &viewNode);
    // Switches the lights of a view's lighting on (at most eight) and the rest off.
    void setUpLights(OpenGLDeviceContextMetaData &metaData, const Reference &lighting);

    void dispatchViewportTouch(const MetaObject &window, const MPosInput &touch,
                               const int32_t &eventType, const MetaStoreStruct::NodeHandle &node,
                               int32_t offsetX, int32_t offsetY);

    MSimpleSharedPointer<MetaStoreStruct> _storeStruct;
    bool _auxiliaryFlagA = true;
    bool _depthBufferEnabled = false;
    bool _stereoEnabled = false;
    bool _auxiliaryFlagB = false;
    int32_t _updateCounter = 0;
    Reference _contextReference;

    MThreadMutex _updateListenerMutex;
    Registry<UpdateListener> _updateListeners;
    MThreadMutex _multiTouchMutex;
    Registry<MultiTouchListener> _multiTouchListeners;
    // Changed and read on the main thread only.
    MSimpleHashtable<MUniqueId, MViewportInputListener *> _viewportListeners;
    MThreadMutex _animationMutex;
    Registry<AnimationController> _animationControllers;
    Capabilities _capabilities;
    // The component nodes being drawn, outermost first (main thread only).
    std::vector<const MetaStoreStructNode *> _drawPath;
    // The generated textures being drawn into, outermost first: one that shows itself inside
    // itself is not drawn into again, nor one nested maximumNesting deep (main thread only).
    std::vector<const MetaStoreStructNode *> _genTexturePath;
    // The glyph of each character of the text being laid out, reused from text to text.
    std::vector<int32_t> _glyphs;
    // The glyph index of a font (by instance id) for its characters text, built again when the
    // font holds another text and dropped when the font leaves the store.
    std::shared_ptr<const GlyphIndex> glyphIndexOf(const GLTextBuffer &font);
    MThreadMutex _glyphIndexMutex;
    std::unordered_map<MUniqueId, std::shared_ptr<const GlyphIndex>> _glyphIndexes;
    MThreadMutex _dataBytesMutex;
    MSimpleHashtable<Reference, MBytesCRef> _dataBytes;
};

} // namespace vorlund::opengl
