// The sensor tabs' allocator.
#include "app/tabs/GenericApplicationTabViewAllocator.h"

#include "app/tabs/ApplicationView.h"

std::shared_ptr<platform::ui::View> GenericApplicationTabViewAllocator::allocInitView() {
    // A set view allocator's views get no delegate from here.
    if (const ViewAllocator allocator = viewAllocator()) {
        return allocator();
    }
    auto view = std::make_shared<ApplicationView>();
    // Without a shared_ptr owner weak_from_this is empty: the view then has no delegate and makes
    // no application, rolling its window back.
    view->setDelegate(weak_from_this());
    return view;
}

vorlund::MApplication *GenericApplicationTabViewAllocator::createApplication(
    vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> context, vorlund::Reference window,
    platform::ui::View *object) {
    // The creator is copied under the property's lock and called outside it.
    const ApplicationCreator creator = applicationCreator();
    return creator ? creator(std::move(context), std::move(window), object) : nullptr;
}
