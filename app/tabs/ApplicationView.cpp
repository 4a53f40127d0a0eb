// The application view: the scene window of a sensor tab and the application that draws it.
#include "app/tabs/ApplicationView.h"

#include "app/tabs/ApplicationTabEnvironment.h"
#include "app/tabs/MApplicationStartedDelegate.h"
#include "platform/foundation/NotificationCenterImpl.h"
#include "platform/ui/AutoresizingMask.h"
#include "platform/ui/Screen.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/metaobject/Context.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/Transaction.h"

#include <cmath>

using namespace vorlund;

namespace {

constexpr unsigned fillSuperview = platform::ui::flexibleWidth | platform::ui::flexibleHeight;

// Set: a class name and an instance identifier.
bool isSet(const Reference &reference) {
    return reference.isObject();
}

// The store of the process-wide OpenGL device, made through the context when there is none.
MSimpleSharedPointer<MetaObjectStore> openGLStore(MApplicationContext &context) {
    return opengl::OpenGLDevice::getOpenGLDevice(context)->getStore();
}

} // namespace

ApplicationView::ApplicationView(const platform::ui::Rect &frame) : View(frame) {
    setAutoresizingMask(fillSuperview);
    setContentMode(platform::ui::ContentMode::scaleToFill);
}

ApplicationView::~ApplicationView() {
    destroy();
}

float ApplicationView::screenDensity(platform::DeviceIdiom idiom,
                                     const platform::ui::Screen *screen) {
    const float scale = screen ? static_cast<float>(screen->scale()) : 1.0f;
    if (idiom == platform::DeviceIdiom::pad) {
        return 132.0f * scale;
    }
    // The portrait width of the screen in points.
    const double width = screen ? screen->nativeBounds().width / screen->scale() : 0.0;
    return width < 414 ? 163.0f * scale : 153.872f * scale;
}

void ApplicationView::layoutSubviews() {
    if (!isSet(_glWindowRef)) {
        createWindowAndApplication();
    }
}

void ApplicationView::createWindowAndApplication() {
    // The host view is registered under a handle that the OpenGL device looks up, so the
    // transaction carries a number that can only ever find a live host view.
    _parentView = opengl::OpenGLHostViewImpl::create(
        bounds(), platform::NotificationCenterImpl::defaultCenter());
    _parentView->setAutoresizingMask(fillSuperview);
    _parentView->setContentMode(platform::ui::ContentMode::scaleToFill);
    insertSubview(_parentView, 0);

    const MSimpleSharedPointer<MApplicationContext> context(new IPhoneApplicationContext);
    const MSimpleSharedPointer<MetaObjectStore> store = openGLStore(*context);
    MSimpleSharedPointer<Context> attributes(new Context());
    _parentView->registration().putInto(*attributes);
    const MetaObjectStore::TransactionHandle transaction = store->createTransaction(attributes);

    opengl::OpenGLDevice &device = *opengl::OpenGLDevice::getOpenGLDevice(*context);
    opengl::GLWindow window(device.getContextReference(), 0);
    const platform::ui::Size size = _parentView->bounds().size;
    window.width = static_cast<int32_t>(std::trunc(size.width));
    window.height = static_cast<int32_t>(std::trunc(size.height));
    const float density =
        screenDensity(platform::deviceIdiom(), ApplicationTabEnvironment::current().screen);
    window.xppi = density;
    window.yppi = density;
    window.opaque = _opaqueApplication;
    store->put(transaction, window);
    _glWindowRef = window.getReference();

    const std::shared_ptr<MApplicationViewDelegate> delegate = _delegate.lock();
    _mApplication = delegate ? delegate->createApplication(context, _glWindowRef, this) : nullptr;
    if (_mApplication == nullptr) {
        // Released uncommitted, the transaction rolls back: the window never enters the store.
        return;
    }
    transaction->commit();
    _mApplication->start();
    if (auto *started = dynamic_cast<MApplicationStartedDelegate *>(delegate.get())) {
        started->applicationStarted(_mApplication, context, _glWindowRef, this);
    }
}

void ApplicationView::destroy() {
    if (isSet(_glWindowRef)) {
        const MSimpleSharedPointer<MApplicationContext> context(new IPhoneApplicationContext);
        openGLStore(*context)->remove(_glWindowRef);
        _glWindowRef = Reference();
    }
    _parentView.reset();
}
