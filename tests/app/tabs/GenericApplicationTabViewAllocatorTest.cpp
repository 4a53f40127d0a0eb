// The sensor tabs' allocator: a new application view per request that asks the allocator for
// its application, the creator's application or none, and a view allocator's view as it is.
#include "app/tabs/GenericApplicationTabViewAllocator.h"

#include "app/tabs/ApplicationView.h"
#include "tests/app/tabs/TabsFixture.h"

#include <gtest/gtest.h>

#include <memory>

using namespace vorlund;

namespace {

// Tests the allocator that hands out application views. Each allocInitView call makes a new
// ApplicationView whose delegate is the allocator, so that view's first layout calls the creator
// given to setApplicationCreator with the view's own window reference. With no creator, a layout
// puts no window into the store. A view allocator's result is returned unchanged. The fixture
// holds the tab environment and the OpenGL device whose store the tests count windows in.
class GenericApplicationTabViewAllocatorTest : public ::testing::Test {
protected:
    tabstest::ScopedTabEnvironment environment{{}};
    testsupport::ScopedOpenGLDevice gl;
    std::shared_ptr<GenericApplicationTabViewAllocator> allocator =
        std::make_shared<GenericApplicationTabViewAllocator>();
};

TEST_F(GenericApplicationTabViewAllocatorTest, EachViewGetsItsApplicationFromTheCreator) {
    std::vector<std::string> log;
    std::vector<Reference> windows;
    // The creator records each window reference it receives, in call order, so the check below can
    // tie each view's layout to its own window.
    allocator->setApplicationCreator([&](MSimpleSharedPointer<MApplicationContext> context,
                                         Reference window, platform::ui::View *) {
        windows.push_back(window);
        return new tabstest::RecordingApplication(context, window, log);
    });
    const auto first = std::dynamic_pointer_cast<ApplicationView>(allocator->allocInitView());
    const auto second = std::dynamic_pointer_cast<ApplicationView>(allocator->allocInitView());
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->delegate(), allocator);
    // Layout, not allocation, is what asks the creator, so laying out the first view before the
    // second fixes the order of both lists.
    first->layoutIfNeeded();
    second->layoutIfNeeded();
    EXPECT_EQ(windows, (std::vector<Reference>{first->glWindowRef(), second->glWindowRef()}));
    EXPECT_EQ(log, (std::vector<std::string>{"start", "start"}));
    EXPECT_EQ(tabstest::windowsIn(gl.store()), 2);
}

TEST_F(GenericApplicationTabViewAllocatorTest, WithoutCreatorTheViewsDrawNothing) {
    const auto view = allocator->allocInitView();
    view->setFrame({{0, 0}, {100, 100}});
    view->layoutIfNeeded();
    EXPECT_EQ(tabstest::windowsIn(gl.store()), 0);
}

TEST_F(GenericApplicationTabViewAllocatorTest, ViewAllocatorsViewComesAsItIs) {
    const auto own = std::make_shared<ApplicationView>();
    // The lambda holds the shared pointer, so the allocator returns this same view and never sets
    // itself as its delegate.
    allocator->setViewAllocator([own] { return own; });
    EXPECT_EQ(allocator->allocInitView(), own);
    EXPECT_EQ(own->delegate(), nullptr);
}

} // namespace
