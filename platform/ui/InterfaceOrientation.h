// Interface orientations and the masks of those a controller supports, numbered as the
// calling code stores and compares them.
#pragma once

namespace platform::ui {

enum class InterfaceOrientation {
    portrait = 1,
    portraitUpsideDown = 2,
    landscapeRight = 3,
    landscapeLeft = 4,
};

enum InterfaceOrientationMask : unsigned {
    orientationMaskPortrait = 1u << 1,
    orientationMaskPortraitUpsideDown = 1u << 2,
    orientationMaskLandscapeRight = 1u << 3,
    orientationMaskLandscapeLeft = 1u << 4,
    orientationMaskLandscape = orientationMaskLandscapeLeft | orientationMaskLandscapeRight,
    orientationMaskAllButUpsideDown = orientationMaskPortrait | orientationMaskLandscape,
    orientationMaskAll = orientationMaskAllButUpsideDown | orientationMaskPortraitUpsideDown,
};

} // namespace platform::ui
