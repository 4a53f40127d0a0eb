// The OpenGL device: driver life cycle, the GLContext lookup, the registries and the dispatch of
// store notifications, touches and animation steps to them.
#include "vorlund/framework/opengl/OpenGLDevice.h"

#include "vorlund/MetaStoreException.h"
#include "vorlund/ValueConstants.h"
#include "vorlund/framework/MApplicationContext.h"
#include "vorlund/framework/MClock.h"
#include "vorlund/framework/opengl/GLCanvas.h"
#include "vorlund/framework/opengl/GLViewport.h"
#include "vorlund/metaobject/MCriterion.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/Transaction.h"
#include "vorlund/models/GLDrawModelVocabulary.h"

#include <cassert>

namespace vorlund::opengl {

namespace {

namespace gl = GLDrawModelVocabulary;

// The children order of each class in the tree mirror.
MetaStoreStruct::OrderingTable sceneOrderings() {
    // Most scene classes order their children by the shared order attribute. Toolbar buttons order
    // by their index and viewports by z. The vocabulary names are converted from UTF-8 once per
    // call.
    const MStringCRef order = MStringCRef::fromUtf8(gl::GLOrderedObject::orderAttribute.view());
    MetaStoreStruct::OrderingTable orderings;
    for (const Reference *type :
         {&gl::GLOrderedObject::type, &gl::GLView::type, &gl::GLComponent::type,
          &gl::GLProxyComponent::type, &gl::GLContainer::type, &gl::GLPrimitive::type,
          &gl::GLDrawArrays::type, &gl::GLDrawElements::type}) {
        orderings[*type] = order;
    }
    orderings[gl::GLToolbarButton::type] =
        MStringCRef::fromUtf8(gl::GLToolbarButton::indexAttribute.view());
    orderings[gl::GLViewport::type] = MStringCRef::fromUtf8(gl::GLViewport::zAttribute.view());
    return orderings;
}

// Runs one listener call; whatever a listener throws ends that call only, as the store drops
// what its own listeners throw.
template <class Call> void callDroppingErrors(const Call &call) {
    // Everything is swallowed, so the listener loops in this file keep calling the remaining
    // listeners and the objects that follow.
    try {
        call();
    } catch (...) {
    }
}

} // namespace

OpenGLDevice::OpenGLDevice(const MSimpleSharedPointer<MApplicationContext> &context)
    : MDevice(context) {}

OpenGLDevice::~OpenGLDevice() {
    _storeStruct.reset();
}

void OpenGLDevice::setStore(const MSimpleSharedPointer<MetaObjectStore> &newStore) {
    // Passing the current store again skips the accessor's setStore.
    if (newStore != _store) {
        TypedStoreAccessor::setStore(newStore);
    }
}

void OpenGLDevice::enableDriver() {
    if (_driverEnabled) {
        return;
    }
    if (!_store) {
        throw MetaStoreException(MStringCRef(L"store required to enable driver"),
                                 OpenGLDevice::exceptionSource, 1909);
    }
    // Everything that can fail comes before the flag, so that a failed enable can be retried.
    const Reference &root = getContextReference();
    // The tree mirror is rooted at the GLContext, and getContextReference can throw. Both steps
    // come before any listener is registered and before the flag is set.
    _storeStruct = MSimpleSharedPointer<MetaStoreStruct>(
        new MetaStoreStruct(_store, MSimpleSharedPointer<Transaction>(), root, sceneOrderings()));
    // Both are registered as non-owning, so disableDriver removes both before it releases the
    // mirror.
    _store->addStoreListener(MSimpleSharedPointer<StoreListener>::nonOwning(_storeStruct.get()));
    _store->addStoreListener(MSimpleSharedPointer<StoreListener>::nonOwning(this));
    _driverEnabled = true;
}

void OpenGLDevice::disableDriver() {
    if (!_driverEnabled) {
        return;
    }
    // Without a store there is nothing to unregister. The mirror is still released and the flag
    // cleared.
    if (_store) {
        _store->removeStoreListener(MSimpleSharedPointer<StoreListener>::nonOwning(this));
        _store->removeStoreListener(
            MSimpleSharedPointer<StoreListener>::nonOwning(_storeStruct.get()));
    }
    _storeStruct.reset();
    _driverEnabled = false;
}

MSimpleSharedPointer<MetaStoreStruct> OpenGLDevice::getStoreStruct() const {
    return _storeStruct;
}

void OpenGLDevice::beginUpdate() {
    // Calls nest. After two beginUpdate calls, one endUpdate returns true, and the second returns
    // false.
    ++_updateCounter;
}

bool OpenGLDevice::endUpdate() {
    --_updateCounter;
    return isUpdating();
}

bool OpenGLDevice::isUpdating() const {
    return _updateCounter > 0;
}

const Reference &OpenGLDevice::getContextReference() {
    // Once a context with a type and a nonzero instance id has been found, it is returned without
    // querying again.
    if (!_contextReference.type.empty() && _contextReference.instanceId != 0) {
        return _contextReference;
    }
    if (!_store) {
        throw MetaStoreException(MStringCRef(L"no store assigned"), OpenGLDevice::exceptionSource,
                                 2661);
    }
    const MetaObjectList contexts =
        _store->query(Reference(), gl::GLContext::type, false, constants::matchAllCriterion, 0, -1,
                      MStringCRef());
    if (!contexts || contexts->empty()) {
        throw MetaStoreException(MStringCRef(L"no context in store"), OpenGLDevice::exceptionSource,
                                 2671);
    }
    // When the store holds several GLContext objects, the first result of the query is used.
    _contextReference = (*contexts)[0]->getReference();
    return _contextReference;
}

MSimpleSharedPointer<OpenGLDevice> &OpenGLDevice::openGLDeviceHolder() {
    // Never destroyed: no device is torn down during static destruction.
    static auto *const holder = new MSimpleSharedPointer<OpenGLDevice>();
    return *holder;
}

MSimpleSharedPointer<OpenGLDevice> OpenGLDevice::getOpenGLDevice(MApplicationContext &context) {
    // The context is asked to create the device only while the holder is empty. The holder is
    // returned afterwards either way.
    if (!openGLDeviceHolder()) {
        context.createOpenGLDevice();
    }
    return openGLDeviceHolder();
}

template <class T>
void OpenGLDevice::addTo(MThreadMutex &mutex, Registry<T> &registry, const Reference &key,
                         const T &element) {
    // Entries are keyed by instance id alone. Adding the same element twice appends it twice, so
    // it is called twice per dispatch.
    MThreadMutexLock lock(mutex);
    registry[key.instanceId].append(element);
}

template <class T>
void OpenGLDevice::removeFrom(MThreadMutex &mutex, Registry<T> &registry, const Reference &key,
                              const T &element) {
    // Released after the lock: the last count of a listener may run its destructor, which may
    // call back into the device.
    MSimpleVector<T> removed;
    MThreadMutexLock lock(mutex);
    MSimpleVector<T> *list = registry.findValue(key.instanceId);
    if (!list) {
        return;
    }
    // The loop runs backwards so that erasing does not shift entries not yet visited. Every entry
    // with the same pointer is removed, duplicates included.
    for (uint32_t index = list->size(); index-- > 0;) {
        if ((*list)[index].get() == element.get()) {
            removed.append((*list)[index]);
            list->erase(index);
        }
    }
}

template <class T>
MSimpleVector<T> OpenGLDevice::copyOf(MThreadMutex &mutex, const Registry<T> &registry,
                                      MUniqueId key) {
    // The copy lets a caller loop over a snapshot. Elements added or removed during the calls
    // affect only later dispatches.
    MThreadMutexLock lock(mutex);
    const MSimpleVector<T> *list = registry.findValue(key);
    return list ? *list : MSimpleVector<T>();
}

template <class T>
MSimpleVector<T> OpenGLDevice::takeList(MThreadMutex &mutex, Registry<T> &registry, MUniqueId key) {
    // The list is swapped out and its key removed. Callers here discard the result, so its
    // elements are released after the lock is gone.
    MSimpleVector<T> taken;
    MThreadMutexLock lock(mutex);
    if (MSimpleVector<T> *list = registry.findValue(key)) {
        taken.swap(*list);
        registry.remove(key);
    }
    return taken;
}

void OpenGLDevice::addAnimationController(const Reference &window,
                                          const AnimationController &controller) {
    addTo(_animationMutex, _animationControllers, window, controller);
}

void OpenGLDevice::removeAnimationController(const Reference &window,
                                             const AnimationController &controller) {
    removeFrom(_animationMutex, _animationControllers, window, controller);
}

void OpenGLDevice::addMultiTouchInputListener(const Reference &window,
                                              const MultiTouchListener &listener) {
    addTo(_multiTouchMutex, _multiTouchListeners, window, listener);
}

void OpenGLDevice::removeMultiTouchInputListener(const Reference &window,
                                                 const MultiTouchListener &listener) {
    removeFrom(_multiTouchMutex, _multiTouchListeners, window, listener);
}

void OpenGLDevice::addUpdateListener(const Reference &object, const UpdateListener &listener) {
    addTo(_updateListenerMutex, _updateListeners, object, listener);
}

void OpenGLDevice::removeUpdateListener(const Reference &object, const UpdateListener &listener) {
    removeFrom(_updateListenerMutex, _updateListeners, object, listener);
}

void OpenGLDevice::setViewportInputListener(const MetaObject &canvas,
                                            MViewportInputListener *listener) {
    // One listener per canvas, keyed by instance id, and not owned. Setting another replaces the
    // first.
    _viewportListeners[canvas.getInstanceId()] = listener;
}

bool OpenGLDevice::removeViewportInputListener(const MetaObject &canvas) {
    return _viewportListeners.remove(canvas.getInstanceId());
}

void OpenGLDevice::stepAnimations(const MetaObject &window, const MDateTime &frameTime) {
    // Controllers step while the animation mutex is held. getStoreStruct is empty while the driver
    // is disabled.
    MThreadMutexLock lock(_animationMutex);
    const MSimpleVector<AnimationController> controllers =
        copyOf(_animationMutex, _animationControllers, window.getInstanceId());
    for (const AnimationController &controller : controllers) {
        controller->step(getStoreStruct(), window, frameTime);
    }
}

void OpenGLDevice::stepAnimations(const MetaObject &window) {
    stepAnimations(window, MClock::nowDateTime());
}

void OpenGLDevice::fireMultiTouchEvent(const MetaObject &window,
                                       const MSimpleVector<MPosInput> &touches,
                                       const int32_t &eventType, const int32_t &touchCount) {
    // Listeners run while the touch mutex is held, as MMultiTouchInputListener states.
    MThreadMutexLock lock(_multiTouchMutex);
    const MSimpleVector<MultiTouchListener> listeners =
        copyOf(_multiTouchMutex, _multiTouchListeners, window.getInstanceId());
    for (const MultiTouchListener &listener : listeners) {
        listener->multiTouchEvent(window, touches, eventType, touchCount);
    }
}

void OpenGLDevice::fireViewportTouch(const MetaObject &window, const MPosInput &touch,
                                     const int32_t &eventType) {
    // Only touches that begin are routed to viewports. Nothing happens without a viewport listener
    // or a tree mirror.
    if (eventType != MMultiTouchInputListener::touchesBegan || _viewportListeners.empty() ||
        !_storeStruct) {
        return;
    }
    const MetaStoreStruct::NodeHandle node = _storeStruct->getNode(window.getReference());
    if (!node) {
        return;
    }
    MThreadMutexLock lock(node->mutex);
    dispatchViewportTouch(window, touch, eventType, node, 0, 0);
}

void OpenGLDevice::dispatchViewportTouch(const MetaObject &window, const MPosInput &touch,
                                         const int32_t &eventType,
                                         const MetaStoreStruct::NodeHandle &node, int32_t offsetX,
                                         int32_t offsetY) {
    MThreadMutexLock lock(node->mutex);
    const auto *canvas = dynamic_cast<const GLCanvas *>(node->object.get());
    if (MViewportInputListener *const *listener =
            canvas ? _viewportListeners.findValue(canvas->getInstanceId()) : nullptr) {
        // The offsets add up the x and y of every enclosing viewport. Example: a touch at 150.7
        // with an offset of 100 gives dx = 50.
        const auto dx = static_cast<int32_t>(touch.x - static_cast<float>(offsetX));
        const auto dy = static_cast<int32_t>(touch.y - static_cast<float>(offsetY));
        if (dx >= 0 && dy >= 0 && dx < canvas->width && dy < canvas->height) {
            MPosInput canvasTouch = touch;
            canvasTouch.x = static_cast<float>(dx);
            canvasTouch.y = static_cast<float>(dy);
            (*listener)->viewportTouched(*canvas, touch, canvasTouch, eventType);
        }
    }
    const MetaStoreStructNode::Children children = node->children;
    for (const MetaStoreStruct::NodeHandle &child : *children) {
        MThreadMutexLock childLock(child->mutex);
        const MSimpleSharedPointer<MetaObject> object = child->object;
        const auto *viewport = dynamic_cast<const GLViewport *>(object.get());
        // The walk descends only into children whose type is exactly GLViewport. Offsets
        // accumulate, so a viewport at x 20 inside one at x 100 is tested with offset 120.
        if (viewport && object->getReference().sameType(gl::GLViewport::type)) {
            dispatchViewportTouch(window, touch, eventType, child, offsetX + viewport->x,
                                  offsetY + viewport->y);
        }
    }
}

void OpenGLDevice::objectsAdded(const MSimpleSharedPointer<MetaObjectStore> &,
                                const MetaObjectList &, const MSimpleSharedPointer<Context> &) {}

void OpenGLDevice::objectsChanged(const MSimpleSharedPointer<MetaObjectStore> &,
                                  const MetaObjectList &newObjects,
                                  const MetaObjectList &oldObjects,
                                  const MSimpleSharedPointer<Context> &) {
    // The two lists pair up index by index.
    assert(newObjects->size() == oldObjects->size());
    for (uint32_t index = 0; index < newObjects->size(); ++index) {
        const MetaObject &newObject = *(*newObjects)[index];
        const MetaObject &oldObject = *(*oldObjects)[index];
        // Listeners are looked up by the changed object's instance id and called from a snapshot.
        const MSimpleVector<UpdateListener> listeners =
            copyOf(_updateListenerMutex, _updateListeners, newObject.getInstanceId());
        for (const UpdateListener &listener : listeners) {
            callDroppingErrors([&] { listener->objectChanged(*this, newObject, oldObject); });
        }
    }
}

void OpenGLDevice::objectsRemoved(const MSimpleSharedPointer<MetaObjectStore> &,
                                  const MetaObjectList &objects,
                                  const MSimpleSharedPointer<Context> &) {
    for (const MSimpleSharedPointer<MetaObject> &object : *objects) {
        const MUniqueId id = object->getInstanceId();
        // Only a removed window takes its animation controllers with it.
        if (object->getReference().sameType(gl::GLWindow::type)) {
            takeList(_animationMutex, _animationControllers, id);
        }
        const MSimpleVector<UpdateListener> listeners =
            copyOf(_updateListenerMutex, _updateListeners, id);
        // Listeners hear of the removal before their registrations are dropped just below.
        for (const UpdateListener &listener : listeners) {
            callDroppingErrors([&] { listener->objectRemoved(*this, *object); });
        }
        // The object's registrations end with it: its identifier never comes back, and the
        // lists would otherwise keep every listener of every removed scene for good.
        takeList(_updateListenerMutex, _updateListeners, id);
        takeList(_multiTouchMutex, _multiTouchListeners, id);
        // The viewport listener, glyph index and data bytes of the object go too. The data bytes
        // are keyed by the full reference, not the instance id.
        _viewportListeners.remove(id);
        {
            MThreadMutexLock lock(_glyphIndexMutex);
            _glyphIndexes.erase(id);
        }
        MThreadMutexLock lock(_dataBytesMutex);
        _dataBytes.remove(object->getReference());
    }
}

} // namespace vorlund::opengl
