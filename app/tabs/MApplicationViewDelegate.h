// Makes the application for a new scene window of an application view.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/Reference.h"
#include "vorlund/framework/MApplicationContext.h"
#include "vorlund/framework/widgets/MApplication.h"

namespace platform::ui {
class View;
}

class MApplicationViewDelegate {
public:
    virtual ~MApplicationViewDelegate() = default;

    // A new application for the window, made with the context; null for none. object is the
    // asking view.
    virtual vorlund::MApplication *
    createApplication(vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> context,
                      vorlund::Reference window, platform::ui::View *object) = 0;
};
