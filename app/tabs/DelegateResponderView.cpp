// The transparent stand-in: hit tests and touches go to the view it stands for.
#include "app/tabs/DelegateResponderView.h"

using platform::ui::TouchList;
using platform::ui::View;

View *DelegateResponderView::hitTest(platform::ui::Point point) {
    const std::shared_ptr<View> responder = delegateResponder();
    if (!responder) {
        return nullptr;
    }
    // Through the window: the stand-in and the view it stands for may lie in different trees.
    const platform::ui::Point inWindow = convertPointTo(point, nullptr);
    return responder->hitTest(responder->convertPointFrom(inWindow, nullptr));
}

View *DelegateResponderView::nextResponder() const {
    const std::shared_ptr<View> responder = delegateResponder();
    return responder ? responder->superview() : nullptr;
}

void DelegateResponderView::touchesBegan(const TouchList &touches) {
    if (View *next = nextResponder()) {
        next->touchesBegan(touches);
    }
}

void DelegateResponderView::touchesMoved(const TouchList &touches) {
    if (View *next = nextResponder()) {
        next->touchesMoved(touches);
    }
}

void DelegateResponderView::touchesEnded(const TouchList &touches) {
    if (View *next = nextResponder()) {
        next->touchesEnded(touches);
    }
}

void DelegateResponderView::touchesCancelled(const TouchList &touches) {
    if (View *next = nextResponder()) {
        next->touchesCancelled(touches);
    }
}
