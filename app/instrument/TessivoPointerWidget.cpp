// The needle's scene objects, its turn towards a direction, its length and alpha, and its fades.
#include "app/instrument/TessivoPointerWidget.h"

#include "app/instrument/RevolutionMesh.h"

#include "vorlund/MBytesCRef.h"
#include "vorlund/MDateTime.h"
#include "vorlund/framework/MClock.h"
#include "vorlund/framework/opengl/GLDrawElements.h"
#include "vorlund/framework/opengl/GLLight.h"
#include "vorlund/framework/opengl/GLWindow.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/Transaction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <numbers>

using namespace vorlund;
using namespace vorlund::opengl;

namespace {

using Matrix = std::array<float, 16>;

// (radius, y) outlines; the head's point lies at y = -0.8, down the container's y axis.
const MSimpleVector<ProfilePoint> profiles[3] = {
    {{0.0f, -0.8f}, {0.2f, -0.4f}, {0.18f, -0.38f}, {0.1f, -0.5f}},
    {{0.1f, -0.5f}, {0.1f, 0.5f}},
    {{0.1f, 0.5f}, {0.08f, 0.52f}, {0.0f, 0.42f}},
};

constexpr Matrix identity{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Below this the turning axis n × u has no usable direction: n is (anti)parallel to u.
constexpr float parallelAxis = 1e-6f;
// Axis components this small are written as 0.
constexpr float negligibleComponent = 1e-5f;
constexpr float fullLength = 0.9f;
constexpr float restingOffset = -0.045f;
constexpr uint32_t opaque = 0xff;
constexpr uint32_t faintestAlpha = 30;

MBytesCRef bytesOf(const float *values, size_t count) {
    return MBytesCRef(reinterpret_cast<const char *>(values), count * sizeof(float));
}

MBytesCRef vector4(std::initializer_list<float> values) {
    return bytesOf(values.begin(), values.size());
}

// The 16 floats of a component's matrix; the identity when it holds fewer bytes.
Matrix readMatrix(const MBytesCRef &bytes) {
    Matrix matrix = identity;
    if (bytes.size() >= sizeof(Matrix)) {
        std::memcpy(matrix.data(), bytes.data(), sizeof(Matrix));
    }
    return matrix;
}

// A unit axis perpendicular to u: the view's z axis when it is (a needle in the screen plane
// then turns in it), else u crossed with the coordinate axis least along u.
std::array<float, 3> perpendicularTo(const std::array<float, 3> &u) {
    if (std::fabs(u[2]) < negligibleComponent) {
        return {0.0f, 0.0f, 1.0f};
    }
    const float ax = std::fabs(u[0]), ay = std::fabs(u[1]), az = std::fabs(u[2]);
    const std::array<float, 3> e = ax <= ay && ax <= az   ? std::array<float, 3>{1, 0, 0}
                                   : ay <= ax && ay <= az ? std::array<float, 3>{0, 1, 0}
                                                          : std::array<float, 3>{0, 0, 1};
    const std::array<float, 3> c{u[1] * e[2] - u[2] * e[1], u[2] * e[0] - u[0] * e[2],
                                 u[0] * e[1] - u[1] * e[0]};
    const float length = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    return {c[0] / length, c[1] / length, c[2] / length};
}

float negligibleAsZero(float component) {
    return std::fabs(component) < negligibleComponent ? 0.0f : component;
}

} // namespace

TessivoPointerWidget::TessivoPointerWidget(const MSimpleSharedPointer<MApplicationContext> &context,
                                           const GLViewport &viewport)
    : MWidget(context, viewport) {}

TessivoPointerWidget::~TessivoPointerWidget() {
    if (isBuilt()) {
        destroy();
    }
}

void TessivoPointerWidget::setNeedleColor(int64_t color) {
    _needleRgb = uint32_t(color) & 0xffffff00u;
    _needleAlpha.store(uint32_t(color) & 0xffu, std::memory_order_relaxed);
}

int64_t TessivoPointerWidget::getNeedleColor() const {
    return int64_t{_needleRgb | _needleAlpha.load(std::memory_order_relaxed)};
}

void TessivoPointerWidget::build() {
    MWidget::build();
    const MSimpleSharedPointer<OpenGLDevice> device = OpenGLDevice::getOpenGLDevice(*_context);
    const MSimpleSharedPointer<MetaObjectStore> store = device->getStore();
    const Reference context = device->getContextReference();
    const bool littleEndian = device->getCapabilities().hostLittleEndian;

    _lighting.assign(GLLighting(context, 0));
    _lighting.shininess = 16;
    store->put(_lighting);
    GLLight light(_lighting.getReference(), 0);
    light.littleEndian = littleEndian;
    light.ambient = vector4({0.3f, 0.3f, 0.3f, 1.0f});
    light.diffuse = vector4({0.8f, 0.8f, 0.8f, 1.0f});
    light.specular = vector4({0.8f, 0.8f, 0.8f, 1.0f});
    light.position = vector4({1.0f, -1.0f, 1.0f, 0.0f});
    store->put(light);

    GLWindow window;
    store->get(_windowRef, window);
    _aspect = float(_viewport.height) * window.yppi / float(_viewport.width) / window.xppi;

    // The view's y axis points down the screen.
    _view.assign(GLView(getViewportRef(), 0));
    _view.left = -1.0f;
    _view.right = 1.0f;
    _view.bottom = _aspect;
    _view.top = -_aspect;
    _view.zNear = -1.0f;
    _view.zFar = 1.0f;
    _view.viewpoint = 3.0f;
    _view.lighting = _lighting.getReference();
    store->put(_view);

    _container.assign(GLContainer(_view.getReference(), 0));
    _container.matrix = bytesOf(identity.data(), identity.size());
    _container.color = 0x80;
    _container.sx = 1.17f;
    _container.sy = 1.17f;
    store->put(_container);

    // Not owned by the device: they live in the widget, which unregisters them in destroy.
    for (GLAnimationControllerImpl *controller :
         {static_cast<GLAnimationControllerImpl *>(&_turnController),
          static_cast<GLAnimationControllerImpl *>(&_fadeController)}) {
        controller->setTarget(_container.getReference());
        device->addAnimationController(
            _windowRef, MSimpleSharedPointer<GLAnimationController>::nonOwning(controller));
    }

    const MSimpleSharedPointer<MetaStoreStruct> tree = device->getStoreStruct();
    for (int part = head; part <= tail; ++part) {
        GLDrawElements mesh;
        buildRevolutionMesh(mesh, *device, profiles[part]);
        _dataObjects.insert(_dataObjects.end(), {mesh.vertices, mesh.normals, mesh.indices});
        mesh.color = getNeedleColor();
        mesh.pointSize = 5.0f;
        mesh.setPartOf(_container.getReference());
        store->put(mesh);
        if (tree) {
            _partNodes[part] = tree->getNode(mesh.getReference());
        }
    }
}

void TessivoPointerWidget::destroy() {
    const bool wasBuilt = isBuilt();
    MWidget::destroy();
    if (!wasBuilt) {
        return;
    }
    const MSimpleSharedPointer<OpenGLDevice> device = OpenGLDevice::getOpenGLDevice(*_context);
    device->removeAnimationController(
        _windowRef, MSimpleSharedPointer<GLAnimationController>::nonOwning(&_turnController));
    device->removeAnimationController(
        _windowRef, MSimpleSharedPointer<GLAnimationController>::nonOwning(&_fadeController));
    // The lighting and the data objects stand under the GLContext and would otherwise stay for
    // good. The view goes with the viewport when that is what is removed (then it is gone
    // already); a needle deleted while its viewport stays takes it along, so that no needle
    // without a widget is drawn.
    const MSimpleSharedPointer<MetaObjectStore> store = device->getStore();
    const auto transaction = store->createTransaction();
    store->remove(transaction, _view.getReference());
    store->remove(transaction, _lighting.getReference());
    for (const Reference &data : _dataObjects) {
        store->remove(transaction, data);
    }
    transaction->commit();
    _dataObjects.clear();
}

void TessivoPointerWidget::setDirection(float x, float y, float z, float duration) {
    if (std::isnan(x) || std::isnan(y) || std::isnan(z) || std::isnan(duration)) {
        return;
    }
    const MSimpleSharedPointer<OpenGLDevice> device = OpenGLDevice::getOpenGLDevice(*_context);
    const MSimpleSharedPointer<MetaStoreStruct> tree = device->getStoreStruct();
    const MetaStoreStruct::NodeHandle node =
        tree ? tree->getNode(_container.getReference()) : MetaStoreStruct::NodeHandle();
    if (!node) {
        return;
    }
    MThreadMutexLock lock(node->mutex);
    auto *container = dynamic_cast<GLComponent *>(node->object.get());
    const float h = std::sqrt(x * x + y * y + z * z);
    if (!container || h == 0.0f) {
        return;
    }
    if (duration >= 0.0f && container->rotation != 0.0f) {
        bakeRotation(*container);
    }

    // The reading's y points up the screen, the view's down.
    const std::array<float, 3> n{x / h, -y / h, z / h};
    const Matrix matrix = readMatrix(container->matrix);
    const std::array<float, 3> u{matrix[4], matrix[5], matrix[6]};
    const std::array<float, 3> a{n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2],
                                 n[0] * u[1] - n[1] * u[0]};
    const float b = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);

    setLengthAndAlpha(h);

    // The turn carries the point, -u, onto n: about n × u by the angle between them. Where n is
    // (anti)parallel to u the cross product gives no axis: no turn needs none, and a half turn
    // takes any axis perpendicular to u.
    const float cosine = n[0] * u[0] + n[1] * u[1] + n[2] * u[2];
    double angle;
    if (b >= parallelAxis) {
        container->rotAxisX = negligibleAsZero(a[0] / b);
        container->rotAxisY = negligibleAsZero(a[1] / b);
        container->rotAxisZ = negligibleAsZero(a[2] / b);
        angle = std::acos(-double(cosine)) * 360.0 / std::numbers::pi * 0.5;
    } else if (cosine > 0.0f) {
        const std::array<float, 3> axis = perpendicularTo(u);
        container->rotAxisX = axis[0];
        container->rotAxisY = axis[1];
        container->rotAxisZ = axis[2];
        angle = 180.0;
    } else {
        angle = 0.0;
    }
    _turnController.restart(duration);
    if (!std::isnan(angle)) {
        _turnController.setTargetAngle(float(angle));
    }
}

void TessivoPointerWidget::bakeRotation(GLComponent &container) {
    const float phi = container.rotation * std::numbers::pi_v<float> / 180.0f;
    const float cs = std::cos(phi), sn = std::sin(phi), k = 1.0f - cs;
    const float x = container.rotAxisX, y = container.rotAxisY, z = container.rotAxisZ;
    // The array glRotatef multiplies by.
    const Matrix r{cs + x * x * k,
                   x * y * k + z * sn,
                   x * z * k - y * sn,
                   0,
                   x * y * k - z * sn,
                   cs + y * y * k,
                   y * z * k + x * sn,
                   0,
                   x * z * k + y * sn,
                   y * z * k - x * sn,
                   cs + z * z * k,
                   0,
                   0,
                   0,
                   0,
                   1};
    const Matrix m = readMatrix(container.matrix);
    Matrix baked{};
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            float sum = 0.0f;
            for (int n = 0; n < 4; ++n) {
                sum += m[4 * i + n] * r[4 * n + j];
            }
            baked[4 * i + j] = sum;
        }
    }
    container.matrix = bytesOf(baked.data(), baked.size());
    _turnController.setTargetAngle(0.0f);
    container.rotation = 0.0f;
}

void TessivoPointerWidget::setLengthAndAlpha(float magnitude) {
    float sy[3] = {fullLength, fullLength, fullLength};
    float ty[3] = {restingOffset, restingOffset, restingOffset};
    uint32_t alpha = opaque;
    if (_fullScale > 0.0f) {
        const float m = _lengthLimit > 0.0f && magnitude > _lengthLimit ? _lengthLimit : magnitude;
        const float d = m / _fullScale;
        // The head's last ring and the tail's first stay on the shaft's ends.
        ty[head] = float(((1.0 - d) * 0.5 - 0.05f) * fullLength);
        sy[shaft] = d * fullLength;
        ty[tail] = float(((d - 1.0) * 0.5 - 0.05f) * fullLength);
        if (d < 0.1f) {
            alpha = std::max(faintestAlpha, uint32_t(d / 0.1 * 255.0));
        }
    }
    _needleAlpha.store(alpha, std::memory_order_relaxed);
    const int64_t color = getNeedleColor();
    for (int part = head; part <= tail; ++part) {
        if (auto *component = _partNodes[part]
                                  ? dynamic_cast<GLComponent *>(_partNodes[part]->object.get())
                                  : nullptr) {
            component->sy = sy[part];
            component->ty = ty[part];
            component->color = color;
        }
    }
}

void TessivoPointerWidget::fadeOut(float delay, float duration) {
    fadeTo(0x00, delay, duration);
}

void TessivoPointerWidget::fadeIn(float delay, float duration) {
    fadeTo(opaque, delay, duration);
}

void TessivoPointerWidget::fadeTo(uint32_t alpha, float delay, float duration) {
    if (std::isnan(delay) || std::isnan(duration)) {
        return;
    }
    _fadeController.setTargetColor(int64_t{_needleRgb | alpha});
    if (duration <= 0.0f) {
        _fadeController.finish(OpenGLDevice::getOpenGLDevice(*_context)->getStoreStruct());
    } else {
        _fadeController.start(MDateTime::addSeconds(MClock::nowDateTime(), delay), duration);
    }
}
