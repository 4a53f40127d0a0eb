// The scene both instrument applications build in their window: the fonts, the head-up-display
// strip at the top with its skin, the instrument viewport holding the sensor visualiser and, when
// a skin brought the background texture, a background viewport behind everything. The two
// applications differ only in the presentation they ask of the visualiser.
#pragma once

#include "app/resources/BundleNames.h"
#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/MUniqueId.h"
#include "vorlund/Reference.h"
#include "vorlund/framework/MApplicationContext.h"

#include <cstdint>

namespace vorlund {
class MetaObject;
class MetaObjectStore;
namespace opengl {
class MGLUpdateListener;
class OpenGLDevice;
} // namespace opengl
} // namespace vorlund

struct InstrumentScene {
    // The fonts, read once per process into the GLContext unless already there.
    static constexpr const wchar_t *firstFontFile = BundleNames::Document::readOutFont;
    static constexpr const wchar_t *secondFontFile = BundleNames::Document::hintFont;
    static constexpr const wchar_t *headUpSkinFile = BundleNames::Document::headUpSkin;

    static vorlund::Reference firstFont();
    static vorlund::Reference secondFont();
    // Made by the application, under its object.
    static vorlund::Reference headUpViewport();
    static vorlund::Reference backgroundTexture();

    // Everything after `running` is set: the depth buffer, the fonts, the head-up display (unless
    // another window's is in the store), the instrument viewport with a visualiser built for the
    // presentation flags, the background. `application` hears the head-up viewport's changes,
    // without a count; its objectChanged is called once the viewport is placed.
    static void build(const vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> &context,
                      const vorlund::Reference &object, const vorlund::Reference &window,
                      vorlund::opengl::MGLUpdateListener &application, bool showsMagneticField,
                      bool showsAcceleration);
    // Undoes the head-up viewport registration of `build`.
    static void release(const vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> &context,
                        vorlund::opengl::MGLUpdateListener &application);
    // For a change of the head-up viewport: the hint text's x scale for its width, so that the
    // text keeps its physical size. Other objects change nothing.
    static void keepHintScale(vorlund::opengl::OpenGLDevice &device,
                              const vorlund::MetaObject &changed, const vorlund::Reference &window);

    // Pixels at the window's density: yppi × points / 163, truncated.
    static int32_t densityPixels(float yppi, int32_t points);
    // The hint text's x scale on a head-up viewport `width` pixels wide.
    static float hintScale(float yppi, int32_t width);
};
