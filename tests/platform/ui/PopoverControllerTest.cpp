#include "platform/ui/PopoverController.h"

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace platform::ui;

namespace {

using Log = std::vector<std::string>;

class LoggingController : public ViewController {
public:
    LoggingController(std::string name, Log &log) : _name(std::move(name)), _log(log) {}

protected:
    void viewWillAppear(bool) override { _log.push_back(_name + " willAppear"); }
    void viewDidAppear(bool) override { _log.push_back(_name + " didAppear"); }
    void viewWillDisappear(bool) override { _log.push_back(_name + " willDisappear"); }
    void viewDidDisappear(bool) override { _log.push_back(_name + " didDisappear"); }

private:
    std::string _name;
    Log &_log;
};

class CountingDelegate : public PopoverControllerDelegate {
public:
    void popoverControllerDidDismissPopover(PopoverController &) override { ++dismissed; }
    int dismissed = 0;
};

// A navigation controller in a 768 x 1024 window; its screen A has an "Info" item on the
// right of the bar, from which a 200 x 300 popover of screen P comes.
class PopoverControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto a = std::make_shared<LoggingController>("A", _log);
        a->navigationItem().rightBarButtonItem = _info;
        _window.setRootViewController(std::make_shared<NavigationController>(a));
        _popover =
            std::make_shared<PopoverController>(std::make_shared<LoggingController>("P", _log));
        _popover->setPopoverContentSize({200, 300});
        _popover->setDelegate(&_delegate);
        _log.clear();
    }
    void TearDown() override { _window.setRootViewController(nullptr); }

    void tap(Point point) {
        _window.handleTouches(Touch::Phase::began, {{1, point}}, 0);
        _window.handleTouches(Touch::Phase::ended, {{1, point}}, 0.1);
    }

    Log _log;
    Window _window{{768, 1024}, 1, nullptr};
    std::shared_ptr<BarButtonItem> _info = std::make_shared<BarButtonItem>("Info");
    std::shared_ptr<PopoverController> _popover;
    CountingDelegate _delegate;
};

TEST_F(PopoverControllerTest, ComesBelowItsItemAndATapOutsideClosesItOnce) {
    _popover->presentFromBarButtonItem(*_info, _window, true);
    // The right place of the bar spans x 576 to 768; the box is centred under it, as far as
    // the window lets it.
    const Rect box = _popover->contentViewController().view()->frameInWindow();
    EXPECT_EQ(box, (Rect{{568, NavigationController::barHeight + PopoverController::arrowGap},
                         {200, 300}}));
    // Only the popover's own screen appears: it covers nothing.
    EXPECT_EQ(_log, (Log{"P willAppear", "P didAppear"}));
    tap(box.centre());
    EXPECT_TRUE(_popover->isPopoverVisible());
    _log.clear();
    tap({100, 600});
    EXPECT_FALSE(_popover->isPopoverVisible());
    EXPECT_EQ(_delegate.dismissed, 1);
    EXPECT_EQ(_log, (Log{"P willDisappear", "P didDisappear"}));
    tap({100, 600});
    EXPECT_EQ(_delegate.dismissed, 1);
}

TEST_F(PopoverControllerTest, ClosingFromCodeTellsNobody) {
    std::weak_ptr<PopoverController> alive = _popover;
    _popover->presentFromRect({{10, 1000}, {20, 20}}, _window, false);
    // No room below the rectangle: above it.
    EXPECT_EQ(_popover->contentViewController().view()->frameInWindow().bottom(),
              1000 - PopoverController::arrowGap);
    _popover.reset();
    ASSERT_FALSE(alive.expired()) << "a shown popover keeps itself";
    alive.lock()->dismissPopoverAnimated(false);
    EXPECT_TRUE(alive.expired());
    EXPECT_EQ(_delegate.dismissed, 0);
}

} // namespace
