// The objects of the instrument's skins that the sensor visualiser finds by their fixed instance
// identifiers: the skins' markers, the read-out, the head-up displays, the icons, the button
// highlights and their textures, and the hint of the application's head-up-display skin.
#pragma once

#include "app/resources/BundleNames.h"
#include "vorlund/MUniqueId.h"
#include "vorlund/Reference.h"
#include "vorlund/framework/opengl/GLContainer.h"
#include "vorlund/framework/opengl/GLDrawArrays.h"
#include "vorlund/framework/opengl/GLText.h"
#include "vorlund/framework/opengl/GLTexture.h"
#include "vorlund/framework/opengl/GLView.h"

struct VisualizerSkin {
    // The skin files, read from the bundle unless their marker is in the OpenGL store already.
    static constexpr const wchar_t *contextSkinFile = BundleNames::Document::contextSkin;
    static constexpr const wchar_t *containerSkinFile = BundleNames::Document::containerSkin;

    static vorlund::Reference texture(uint64_t id) {
        return {vorlund::opengl::GLTexture::vocabulary.type, static_cast<vorlund::MUniqueId>(id)};
    }
    static vorlund::Reference drawArrays(uint64_t id) {
        return {vorlund::opengl::GLDrawArrays::vocabulary.type,
                static_cast<vorlund::MUniqueId>(id)};
    }
    static vorlund::Reference text(uint64_t id) {
        return {vorlund::opengl::GLText::vocabulary.type, static_cast<vorlund::MUniqueId>(id)};
    }
    static vorlund::Reference container(uint64_t id) {
        return {vorlund::opengl::GLContainer::vocabulary.type, static_cast<vorlund::MUniqueId>(id)};
    }

    // "skin_sensor_context.xml" (under the GLContext): present once the skin was read.
    static vorlund::Reference contextSkinMarker() { return texture(0xfa6436eafa39ff8bull); }
    // "skin_sensor_container.xml" (under the visualiser's viewport): the read-out, also the
    // skin's marker.
    static vorlund::Reference digitalIndicator() { return text(0xaac895a872abbcd7ull); }
    static vorlund::Reference zHud() { return drawArrays(0x98b37fb93853a441ull); }
    static vorlund::Reference xyHud() { return drawArrays(0x9c649b52192f98afull); }
    static vorlund::Reference northHud() { return drawArrays(0xd27d1aa1b39b8e2bull); }
    static vorlund::Reference unitIcon() { return drawArrays(0xc4497a01ce6ab9afull); }
    static vorlund::Reference holdIcon() { return drawArrays(0xfe8df22d9ef9fa82ull); }
    static vorlund::Reference subModeHighlight() { return drawArrays(0x84d7a47725da3014ull); }
    static vorlund::Reference modeHighlight() { return drawArrays(0xb81c2903db844d87ull); }
    static vorlund::Reference subModeFace() { return drawArrays(0x57d6d35d76f3bd91ull); }
    static vorlund::Reference modeFace() { return drawArrays(0x98f5204596a06febull); }
    // The view all of these are drawn in.
    static vorlund::Reference containerView() {
        return {vorlund::opengl::GLView::vocabulary.type,
                static_cast<vorlund::MUniqueId>(0x15380be12418bbd5ull)};
    }
    static vorlund::Reference fieldUnitTexture() { return texture(0xfa7bd40b9b4c8d92ull); }
    static vorlund::Reference angleUnitTexture() { return texture(0xccea9b7d5c3e7f00ull); }
    static vorlund::Reference accelerationUnitTexture() { return texture(0xd881d71678031fc0ull); }
    static vorlund::Reference holdOnTexture() { return texture(0xa2e192db25a92f7dull); }
    static vorlund::Reference holdOffTexture() { return texture(0xd85de4d605ae577eull); }
    // The application's head-up-display skin.
    static vorlund::Reference hintText() { return text(0xa4d911f3c11c306cull); }
    static vorlund::Reference hintGroup() { return container(0xe4a1408a2324bc56ull); }
};
