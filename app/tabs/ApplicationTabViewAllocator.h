// Where a tab's content views come from: the tab asks for a new one at every appearance.
#pragma once

#include "platform/ui/View.h"

#include <memory>

class ApplicationTabViewAllocator {
public:
    virtual ~ApplicationTabViewAllocator() = default;

    // The tab's content view; the caller holds it.
    virtual std::shared_ptr<platform::ui::View> allocInitView() = 0;
};
