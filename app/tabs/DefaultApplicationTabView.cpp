// The placeholder content view.
#include "app/tabs/DefaultApplicationTabView.h"

#include "platform/ui/AutoresizingMask.h"
#include "platform/ui/Label.h"

DefaultApplicationTabView::DefaultApplicationTabView(const platform::ui::Rect &frame)
    : View(frame) {
    setAutoresizingMask(platform::ui::flexibleWidth | platform::ui::flexibleHeight);
    setContentMode(platform::ui::ContentMode::scaleToFill);
    // Both hooks are empty, so building and destroying the view starts and stops nothing.
    startApplication();
}

DefaultApplicationTabView::~DefaultApplicationTabView() {
    stopApplication();
}

void DefaultApplicationTabView::layoutSubviews() {
    // Each layout clears every subview and adds both labels again, so repeated layouts never stack
    // labels; the loop ends only because each removal leaves subviews().
    while (!subviews().empty()) {
        subviews().back()->removeFromSuperview();
    }
    const double width = frame().size.width;
    auto label = [this](const char *text, const platform::ui::Rect &frame) {
        auto view = std::make_shared<platform::ui::Label>(frame);
        view->setText(text);
        view->setAlignment(platform::ui::Label::Alignment::centre);
        addSubview(view);
    };
    label("Top", {{0, 0}, {width, 40}});
    // The bottom label is 70 high and ends at the frame's bottom: a 480-high frame puts it at y
    // 410.
    label("Bottom", {{0, frame().size.height - 70}, {width, 70}});
}
