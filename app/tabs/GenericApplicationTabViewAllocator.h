// The allocator of a sensor tab: a new ApplicationView at every appearance, whose application it
// makes with its creator. A view allocator, when set, makes the views instead. Make it with
// std::make_shared: the views it makes refer back to it without keeping it.
#pragma once

#include "app/tabs/ApplicationTabViewAllocator.h"
#include "app/tabs/AtomicProperty.h"
#include "app/tabs/MApplicationViewDelegate.h"

#include <functional>
#include <memory>

class GenericApplicationTabViewAllocator
    : public ApplicationTabViewAllocator,
      public MApplicationViewDelegate,
      public std::enable_shared_from_this<GenericApplicationTabViewAllocator> {
public:
    using ApplicationCreator = std::function<vorlund::MApplication *(
        vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> context,
        vorlund::Reference window, platform::ui::View *object)>;
    using ViewAllocator = std::function<std::shared_ptr<platform::ui::View>()>;

    ApplicationCreator applicationCreator() const { return _applicationCreator.get(); }
    void setApplicationCreator(ApplicationCreator creator) {
        _applicationCreator.set(std::move(creator));
    }
    ViewAllocator viewAllocator() const { return _viewAllocator.get(); }
    void setViewAllocator(ViewAllocator allocator) { _viewAllocator.set(std::move(allocator)); }

    // The view allocator's view; else a new ApplicationView with this allocator as delegate.
    std::shared_ptr<platform::ui::View> allocInitView() override;
    // The creator's application; null without a creator.
    vorlund::MApplication *
    createApplication(vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> context,
                      vorlund::Reference window, platform::ui::View *object) override;

private:
    AtomicProperty<ApplicationCreator> _applicationCreator;
    AtomicProperty<ViewAllocator> _viewAllocator;
};
