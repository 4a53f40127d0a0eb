// Touch locations in the coordinates of any view of the window.
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"

namespace platform::ui {

Point Touch::locationInView(const View *view) const {
    return view != nullptr ? view->convertPointFrom(_location, nullptr) : _location;
}

Point Touch::previousLocationInView(const View *view) const {
    return view != nullptr ? view->convertPointFrom(_previousLocation, nullptr) : _previousLocation;
}

} // namespace platform::ui
