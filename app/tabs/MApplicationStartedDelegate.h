// Told by an application view after the application of its window was started.
#pragma once

#include "vorlund/MSimpleSharedPointer.h"
#include "vorlund/Reference.h"
#include "vorlund/framework/MApplicationContext.h"
#include "vorlund/framework/widgets/MApplication.h"

namespace platform::ui {
class View;
}

class MApplicationStartedDelegate {
public:
    virtual ~MApplicationStartedDelegate() = default;

    virtual void
    applicationStarted(vorlund::MApplication *application,
                       vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> context,
                       vorlund::Reference window, platform::ui::View *object) = 0;
};
