// The transparent stand-in of a content parent in a window of its own: hit tests answered by
// the view it stands for, in that view's coordinates and in spite of its own transparency.
#include "app/tabs/DelegateResponderView.h"

#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>

using platform::ui::Rect;
using platform::ui::View;
using platform::ui::Window;

namespace {

TEST(DelegateResponderViewTest, AnswersWithTheDelegatesHitAcrossWindows) {
    Window key({320, 480}, 1, nullptr);
    Window own({320, 480}, 1, nullptr);
    // The content parent lies in the own window where the tab's area is, 64 points down.
    auto parent = std::make_shared<View>(Rect{{0, 64}, {320, 367}});
    auto content = std::make_shared<View>(Rect{{0, 0}, {320, 100}});
    parent->addSubview(content);
    own.rootView()->addSubview(parent);
    auto standIn = std::make_shared<DelegateResponderView>(Rect{{0, 64}, {320, 367}});
    standIn->setAlpha(0);
    key.rootView()->addSubview(standIn);

    EXPECT_EQ(standIn->hitTest({10, 10}), nullptr) << "no delegate responder";
    standIn->setDelegateResponder(parent);
    EXPECT_EQ(standIn->hitTest({10, 10}), content.get());
    EXPECT_EQ(standIn->hitTest({10, 200}), parent.get());
    EXPECT_EQ(standIn->nextResponder(), own.rootView().get());

    // The key window's hit test passes through the transparent stand-in to the content.
    EXPECT_EQ(key.rootView()->hitTest({10, 74}), content.get());
}

} // namespace
