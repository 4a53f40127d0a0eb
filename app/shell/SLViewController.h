// What the shell adds to view controllers: the controller a screen returns to.
#pragma once

#include "platform/ui/ViewController.h"

class SLViewController {
public:
    // The controller that presented this one. The fallback to the parent served platforms whose
    // controllers lack the presenting controller; ours always have it, so a controller that was
    // not presented answers null, also inside a container.
    static platform::ui::ViewController *
    parentOrPresentingViewController(const platform::ui::ViewController &controller) {
        return controller.presentingViewController();
    }
};
