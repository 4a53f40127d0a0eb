// A placeholder content view with a label at its top ("Top") and one at its bottom ("Bottom"),
// and empty hooks for an application's start and stop.
#pragma once

#include "platform/ui/View.h"

class DefaultApplicationTabView : public platform::ui::View {
public:
    explicit DefaultApplicationTabView(const platform::ui::Rect &frame = {});
    ~DefaultApplicationTabView() override;

    void startApplication() {}
    void stopApplication() {}

protected:
    void layoutSubviews() override;
};
