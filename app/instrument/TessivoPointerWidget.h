// The needle widget: one shaded three-dimensional needle (head, shaft and tail, each a surface of
// revolution) in a viewport, turned with a short animation towards a direction. When a full
// scale is set the needle's length follows the direction's magnitude, and very small magnitudes
// fade it out. The sensor visualiser makes two over one viewport, colours them, builds them,
// turns them for every reading and fades them in and out when its mode changes.
//
// Threads: build, destroy, the fades and deletion run on the main thread; setDirection runs on
// any thread (the sensor queue). setDirection holds the needle container's node lock throughout,
// the lock the renderer and both controllers take too. The needle's red, green and blue are set
// before build and only read afterwards; setDirection writes only the alpha, which is kept apart.
//
// What build adds: under the GLContext a lighting with its light and the nine data objects of
// the three meshes; under the viewport a view with the container and the three parts. destroy
// removes all of it and unregisters both controllers, so a widget deleted while its window stays
// leaves nothing behind that is drawn or stepped.
#pragma once

#include "app/instrument/DirectionVisualizer.h"

#include "vorlund/framework/opengl/GLColorAnimationController.h"
#include "vorlund/framework/opengl/GLContainer.h"
#include "vorlund/framework/opengl/GLLighting.h"
#include "vorlund/framework/opengl/GLRotateAnimationController.h"
#include "vorlund/framework/opengl/GLView.h"
#include "vorlund/framework/widgets/MWidget.h"
#include "vorlund/metaobject/MetaStoreStruct.h"

#include <atomic>
#include <cstdint>
#include <vector>

class TessivoPointerWidget : public vorlund::MWidget, public DirectionVisualizer {
public:
    TessivoPointerWidget(const vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> &context,
                         const vorlund::opengl::GLViewport &viewport);
    // Destroys the widget first when it is still built.
    ~TessivoPointerWidget() override;

    // Puts the needle's objects into the OpenGL store and registers both controllers with the
    // window. Store errors propagate.
    void build() override;
    // The parent's destroy, then (once per build) the removal of the view, the lighting and the
    // data objects, and the controllers' registrations.
    void destroy() override;

    // Turns the needle towards (x, y, z) (the y axis pointing up the screen) over `duration`
    // seconds, and sets its length and alpha from the magnitude. Not a number anywhere, a zero
    // vector, or no needle in the store: nothing changes.
    void setDirection(float x, float y, float z, float duration) override;

    // Fade the whole needle to alpha 0 (out) or 255 (in), starting `delay` seconds from the
    // framework clock's now and lasting `duration` seconds; a duration of 0 or less applies the
    // alpha at once. Not a number: nothing. Main thread, after build.
    void fadeOut(float delay, float duration);
    void fadeIn(float delay, float duration);

    // 0xRRGGBBAA in the low 32 bits; 0 until set. Set before build; the alpha is then
    // setDirection's.
    void setNeedleColor(int64_t color);
    int64_t getNeedleColor() const;
    // The magnitude of the full needle length; 0 or less: the length does not follow the
    // magnitude. Written by the thread that calls setDirection.
    void setFullScale(float fullScale) { _fullScale = fullScale; }
    float getFullScale() const { return _fullScale; }
    // Above 0: magnitudes above it count as this value.
    void setLengthLimit(float lengthLimit) { _lengthLimit = lengthLimit; }
    float getLengthLimit() const { return _lengthLimit; }

    // The controllers, for the frame loop's registration and for tests.
    vorlund::opengl::GLRotateAnimationController &getTurnController() { return _turnController; }
    vorlund::opengl::GLColorAnimationController &getFadeController() { return _fadeController; }
    // The container that carries the needle's orientation (its class Reference before build).
    const vorlund::Reference &getContainerReference() const { return _container.getReference(); }
    // The head, shaft and tail in the store, in that order.
    const vorlund::MetaStoreStruct::NodeHandle &getPartNode(int part) const {
        return _partNodes[part];
    }

    static constexpr int head = 0;
    static constexpr int shaft = 1;
    static constexpr int tail = 2;

private:
    void fadeTo(uint32_t alpha, float delay, float duration);
    // Steps of setDirection, with the container's node held.
    void bakeRotation(vorlund::opengl::GLComponent &container);
    void setLengthAndAlpha(float magnitude);

    vorlund::opengl::GLView _view;
    vorlund::opengl::GLContainer _container;
    vorlund::opengl::GLLighting _lighting;
    vorlund::MetaStoreStruct::NodeHandle _partNodes[3];
    vorlund::opengl::GLRotateAnimationController _turnController;
    float _aspect = 0.0f;
    float _fullScale = 0.0f;
    float _lengthLimit = -1.0f;
    // 0xRRGGBB00: set before build, read by the fades on the main thread.
    uint32_t _needleRgb = 0;
    // The alpha byte, rewritten by setDirection on its own thread.
    std::atomic<uint32_t> _needleAlpha{0};
    vorlund::opengl::GLColorAnimationController _fadeController;
    // The data objects of the three meshes, removed by destroy.
    std::vector<vorlund::Reference> _dataObjects;
};
