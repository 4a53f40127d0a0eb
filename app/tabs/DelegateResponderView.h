// A transparent stand-in for a view that lives elsewhere (a tab's content parent in a window of
// its own): it answers hit tests with that view's answer, although it is fully transparent
// itself, and passes touches on along that view's responder chain.
#pragma once

#include "platform/ui/View.h"

#include <memory>

class DelegateResponderView : public platform::ui::View {
public:
    using View::View;

    std::shared_ptr<platform::ui::View> delegateResponder() const {
        return _delegateResponder.lock();
    }
    void setDelegateResponder(std::weak_ptr<platform::ui::View> responder) {
        _delegateResponder = std::move(responder);
    }

    // The delegate responder's hit for the point converted into its coordinates; null without
    // one.
    platform::ui::View *hitTest(platform::ui::Point point) override;
    // Where touches go on: the delegate responder's next responder (its superview), or none.
    platform::ui::View *nextResponder() const;

    void touchesBegan(const platform::ui::TouchList &touches) override;
    void touchesMoved(const platform::ui::TouchList &touches) override;
    void touchesEnded(const platform::ui::TouchList &touches) override;
    void touchesCancelled(const platform::ui::TouchList &touches) override;

private:
    std::weak_ptr<platform::ui::View> _delegateResponder;
};
