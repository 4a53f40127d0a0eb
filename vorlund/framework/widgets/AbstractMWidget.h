// The interface of every widget: an object that owns the contents of one GLViewport.
#pragma once

#include "vorlund/Reference.h"

namespace vorlund {

class MWidget;

class AbstractMWidget {
public:
    virtual ~AbstractMWidget() = default;

    virtual bool isBuilt() const = 0;
    // Creates the widget's scene objects and listeners.
    virtual void build() = 0;
    // Removes them again; may run more than once.
    virtual void destroy() = 0;
    // The own Reference of the widget's viewport.
    virtual const Reference &getViewportRef() const = 0;
    // The widget whose destroy this widget's destroy runs first; null clears it.
    virtual void setParentWidget(MWidget *widget) = 0;
};

} // namespace vorlund
