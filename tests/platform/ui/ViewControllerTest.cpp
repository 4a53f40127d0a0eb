#include "platform/ui/ViewController.h"

#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/ViewAnimator.h"
#include "platform/ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform::ui;

namespace {

using Log = std::vector<std::string>;

// A controller that writes its callbacks into a shared log and answers the orientation and
// status-bar questions as told.
class RecordingController : public ViewController {
public:
    RecordingController(std::string name, Log &log, unsigned orientations = orientationMaskAll,
                        int statusBarStyle = 0)
        : _name(std::move(name)), _log(log), _orientations(orientations),
          _statusBarStyle(statusBarStyle) {}

    unsigned supportedInterfaceOrientations() const override { return _orientations; }
    int preferredStatusBarStyle() const override { return _statusBarStyle; }

protected:
    void viewDidLoad() override { record("load"); }
    void viewWillAppear(bool) override { record("willAppear"); }
    void viewDidAppear(bool) override { record("didAppear"); }
    void viewWillDisappear(bool) override { record("willDisappear"); }
    void viewDidDisappear(bool) override { record("didDisappear"); }

private:
    void record(const char *event) { _log.push_back(_name + " " + event); }

    std::string _name;
    Log &_log;
    unsigned _orientations;
    int _statusBarStyle;
};

class ViewControllerTest : public ::testing::Test {
public: // the cases' steps make controllers and write to the log
    std::shared_ptr<RecordingController> controller(const char *name,
                                                    unsigned orientations = orientationMaskAll,
                                                    int statusBarStyle = 0) {
        return std::make_shared<RecordingController>(name, _log, orientations, statusBarStyle);
    }

    Window _window{{320, 480}, 1, nullptr};
    Log _log;
};

TEST_F(ViewControllerTest, LoadsItsViewOnceOnFirstUse) {
    auto a = controller("A");
    EXPECT_FALSE(a->isViewLoaded());
    const View *view = a->view().get();
    EXPECT_EQ(a->view().get(), view);
    EXPECT_EQ(_log, (Log{"A load"}));
}

// Each case puts a root controller in the window, then runs a step whose callbacks must come
// in the platform's order.
TEST_F(ViewControllerTest, AppearanceCallbacksComeInThePlatformsOrder) {
    const Log switchAToB = {"B load", "A willDisappear", "B willAppear", "A didDisappear",
                            "B didAppear"};
    const struct {
        const char *name;
        std::function<std::shared_ptr<ViewController>(ViewControllerTest &)> root;
        std::function<void(ViewController &root, ViewControllerTest &)> step;
        Log expected;
    } cases[] = {
        {"tab switch",
         [](ViewControllerTest &test) {
             auto tabs = std::make_shared<TabBarController>();
             tabs->setViewControllers({test.controller("A"), test.controller("B")});
             return tabs;
         },
         [](ViewController &root, ViewControllerTest &) {
             static_cast<TabBarController &>(root).setSelectedIndex(1);
         },
         switchAToB},
        {"push",
         [](ViewControllerTest &test) {
             return std::make_shared<NavigationController>(test.controller("A"));
         },
         [](ViewController &root, ViewControllerTest &test) {
             static_cast<NavigationController &>(root).pushViewController(test.controller("B"),
                                                                          true);
         },
         switchAToB},
        {"pop",
         [](ViewControllerTest &test) {
             auto navigation = std::make_shared<NavigationController>(test.controller("A"));
             navigation->pushViewController(test.controller("B"), false);
             return navigation;
         },
         [](ViewController &root, ViewControllerTest &) {
             static_cast<NavigationController &>(root).popViewController(true);
         },
         // A was pushed over before it ever showed, so its view loads only now.
         {"A load", "B willDisappear", "A willAppear", "B didDisappear", "A didAppear"}},
        {"full-screen modal",
         [](ViewControllerTest &test) { return test.controller("A"); },
         [](ViewController &root, ViewControllerTest &test) {
             root.presentViewController(test.controller("B"),
                                        ViewController::PresentationStyle::fullScreen, true);
             test._log.push_back("--");
             root.dismissViewController(true);
         },
         {"B load", "A willDisappear", "B willAppear", "B didAppear", "A didDisappear", "--",
          "B willDisappear", "A willAppear", "A didAppear", "B didDisappear"}},
        {"popover",
         [](ViewControllerTest &test) { return test.controller("A"); },
         [](ViewController &root, ViewControllerTest &test) {
             root.presentViewController(test.controller("B"),
                                        ViewController::PresentationStyle::popover, true);
             test._log.push_back("--");
             root.dismissViewController(true);
         },
         {"B load", "B willAppear", "B didAppear", "--", "B willDisappear", "B didDisappear"}},
    };
    for (const auto &testCase : cases) {
        SCOPED_TRACE(testCase.name);
        std::shared_ptr<ViewController> root = testCase.root(*this);
        _window.setRootViewController(root);
        _log.clear();
        testCase.step(*root, *this);
        EXPECT_EQ(_log, testCase.expected);
        _window.setRootViewController(nullptr);
    }
}

TEST_F(ViewControllerTest, AContainerOffScreenTellsItsChildrenNothing) {
    auto navigation = std::make_shared<NavigationController>(controller("A"));
    navigation->pushViewController(controller("B"), false);
    EXPECT_EQ(_log, (Log{"B load"}));
    _log.clear();
    _window.setRootViewController(navigation);
    EXPECT_EQ(_log, (Log{"B willAppear", "B didAppear"}));
    EXPECT_EQ(navigation->view()->subviews().front(), navigation->topViewController()->view());
}

TEST_F(ViewControllerTest, ASelectedIndexOutsideTheTabsIsIgnored) {
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({controller("A"), controller("B")});
    _window.setRootViewController(tabs);
    tabs->setSelectedIndex(1);
    _log.clear();
    for (int index : {-1, -2, 2, 7}) {
        tabs->setSelectedIndex(index);
        EXPECT_EQ(tabs->selectedIndex(), 1) << index;
    }
    EXPECT_TRUE(_log.empty());
}

TEST_F(ViewControllerTest, TheLastOfFiveOrMoreShownTabsIsMoreBeyondFive) {
    auto tabs = std::make_shared<TabBarController>();
    std::vector<std::shared_ptr<ViewController>> children;
    for (const char *name : {"1", "2", "3", "4", "5", "6"}) {
        children.push_back(controller(name));
        children.back()->tabBarItem().title = name;
    }
    tabs->setViewControllers({children.begin(), children.begin() + 5});
    EXPECT_EQ(tabs->shownTitles(), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    tabs->setViewControllers(children);
    EXPECT_EQ(tabs->shownTitles(), (std::vector<std::string>{"1", "2", "3", "4", "More"}));
}

// Beyond five tabs a tap on "More" lists the tabs without a place; choosing one there shows
// it, and "More" stays highlighted while it shows.
TEST_F(ViewControllerTest, TheMoreListShowsTheTabsWithoutAPlace) {
    auto tabs = std::make_shared<TabBarController>();
    std::vector<std::shared_ptr<ViewController>> children;
    for (const char *name : {"1", "2", "3", "4", "5", "6"}) {
        children.push_back(controller(name));
        children.back()->tabBarItem().title = name;
    }
    tabs->setViewControllers(children);
    _window.setRootViewController(tabs);
    _log.clear();
    auto tap = [this](Point point) {
        _window.handleTouches(Touch::Phase::began, {{1, point}}, 0);
        _window.handleTouches(Touch::Phase::ended, {{1, point}}, 0.1);
        _window.rootView()->layoutIfNeeded();
    };
    tap({300, 470}); // the fifth place: "More"
    ASSERT_TRUE(tabs->isShowingMoreList());
    EXPECT_EQ(_log, (Log{"1 willDisappear", "1 didDisappear"}));
    EXPECT_TRUE(tabs->tabBar()->places().back().highlighted);
    tap({100, 22 + 44}); // the list's second row: tab "6"
    EXPECT_EQ(tabs->selectedIndex(), 5);
    EXPECT_FALSE(tabs->isShowingMoreList());
    EXPECT_EQ(_log,
              (Log{"1 willDisappear", "1 didDisappear", "6 load", "6 willAppear", "6 didAppear"}));
    EXPECT_TRUE(tabs->tabBar()->places().back().highlighted);
    tap({300, 470});
    EXPECT_TRUE(tabs->isShowingMoreList());
    EXPECT_EQ(_log.back(), "6 didDisappear");
    _window.setRootViewController(nullptr);
}

// The containers answer for the controller they show: orientations from the visible one (the
// top, or what it presents), the status bar from the top one; nothing shown allows portrait.
TEST_F(ViewControllerTest, ContainersAnswerForTheControllerTheyShow) {
    auto emptyTabs = std::make_shared<TabBarController>();
    EXPECT_EQ(emptyTabs->supportedInterfaceOrientations(), 2u);
    NavigationController emptyStack;
    EXPECT_EQ(emptyStack.supportedInterfaceOrientations(), 2u);
    EXPECT_EQ(emptyStack.preferredStatusBarStyle(), 0);

    auto top = controller("top", orientationMaskLandscape, 1);
    auto navigation = std::make_shared<NavigationController>(top);
    EXPECT_EQ(navigation->supportedInterfaceOrientations(), orientationMaskLandscape);
    EXPECT_EQ(navigation->preferredStatusBarStyle(), 1);
    _window.setRootViewController(navigation);
    top->presentViewController(controller("presented", orientationMaskPortrait, 0),
                               ViewController::PresentationStyle::fullScreen, false);
    EXPECT_EQ(navigation->supportedInterfaceOrientations(), orientationMaskPortrait);
    EXPECT_EQ(navigation->preferredStatusBarStyle(), 1);

    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({controller("A", orientationMaskAllButUpsideDown),
                              controller("B", orientationMaskPortraitUpsideDown)});
    tabs->setSelectedIndex(1);
    EXPECT_EQ(tabs->supportedInterfaceOrientations(), orientationMaskPortraitUpsideDown);
}

TEST_F(ViewControllerTest, ControllersKnowTheirContainers) {
    auto child = controller("A");
    auto navigation = std::make_shared<NavigationController>(child);
    auto tabs = std::make_shared<TabBarController>();
    ASSERT_TRUE(tabs->setViewControllers({navigation}));
    EXPECT_EQ(child->navigationController(), navigation.get());
    EXPECT_EQ(child->tabBarController(), tabs.get());
    // A controller has one container at a time.
    EXPECT_FALSE(std::make_shared<NavigationController>()->pushViewController(child, false));
    EXPECT_FALSE(navigation->popViewController(false)); // the root stays
}

// On a window with a view animator, an animated push slides B in from the right while A
// moves a third of the way left; the did callbacks and the did-show handler come when the
// slide arrives, and A's view then leaves. A pop slides back the other way.
TEST_F(ViewControllerTest, AnimatedPushAndPopSlideOnTheWindowsAnimator) {
    double now = 0;
    ViewAnimator animator([&now] { return now; });
    _window.setAnimator(&animator);
    auto a = controller("A");
    auto navigation = std::make_shared<NavigationController>(a);
    _window.setRootViewController(navigation);
    Log shown;
    navigation->setDidShow(
        [&shown](ViewController &controller, bool) { shown.push_back(controller.title()); });
    auto b = controller("B");
    b->setTitle("B");
    a->setTitle("A");
    _log.clear();

    struct Step {
        double time;
        double aShownAt; // the left edges shown
        double bShownAt;
        Log log;
    };
    auto check = [&](const Step &step) {
        SCOPED_TRACE(step.time);
        now = step.time;
        _window.renderFrame(now);
        EXPECT_NEAR(a->view()->presentedFrame().origin.x, step.aShownAt, 1e-9);
        EXPECT_NEAR(b->view()->presentedFrame().origin.x, step.bShownAt, 1e-9);
        EXPECT_EQ(_log, step.log);
    };
    const Log pushWill = {"B load", "A willDisappear", "B willAppear"};
    const Log pushDone = {"B load", "A willDisappear", "B willAppear", "A didDisappear",
                          "B didAppear"};
    ASSERT_TRUE(navigation->pushViewController(b, true));
    EXPECT_EQ(b->view()->frame().origin.x, 0); // the target at once
    check({0, 0, 320, pushWill});
    // Linear halfway would be 160; the default curve is on it at half the time.
    const double half = ViewAnimator::ease(ViewAnimator::Curve::easeInOut, 0.5);
    check({NavigationController::transitionDuration / 2, -320.0 / 3 * half, 320 - 320 * half,
           pushWill});
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(a->view()->superview(), navigation->view().get());
    check({1, 0, 0, pushDone});
    EXPECT_EQ(shown, (Log{"B"}));
    EXPECT_EQ(a->view()->superview(), nullptr);

    _log.clear();
    ASSERT_TRUE(navigation->popViewController(true));
    now = 1;
    check({1, -320.0 / 3, 0, {"B willDisappear", "A willAppear"}});
    // While it slides out, the popped view stays above the one coming back.
    const auto &subviews = navigation->view()->subviews();
    EXPECT_LT(std::find(subviews.begin(), subviews.end(), a->view()),
              std::find(subviews.begin(), subviews.end(), b->view()));
    check({2, 0, 0, {"B willDisappear", "A willAppear", "B didDisappear", "A didAppear"}});
    EXPECT_EQ(b->view()->superview(), nullptr);
    EXPECT_EQ(shown, (Log{"B", "A"}));
    _window.setRootViewController(nullptr);
}

// A pop while the push still slides (a tap on the pushed screen as it comes in) or a push of the
// popped screen while the pop slides brings the screen below back: it stays in the navigation
// when the slide cut short ends, and shows once the new slide arrives; the other one leaves.
TEST_F(ViewControllerTest, TurningBackDuringASlideKeepsTheScreenThatComesBack) {
    double now = 0;
    ViewAnimator animator([&now] { return now; });
    _window.setAnimator(&animator);
    for (const bool pushFirst : {true, false}) {
        SCOPED_TRACE(pushFirst ? "pop during the push" : "push during the pop");
        auto a = controller("A");
        auto b = controller("B");
        auto navigation = std::make_shared<NavigationController>(a);
        if (!pushFirst) {
            navigation->pushViewController(b, false);
        }
        _window.setRootViewController(navigation);
        now = 0;
        _window.renderFrame(now);
        ASSERT_TRUE(pushFirst ? navigation->pushViewController(b, true)
                              : navigation->popViewController(true) != nullptr);
        now = NavigationController::transitionDuration / 2;
        _window.renderFrame(now);
        ASSERT_TRUE(pushFirst ? navigation->popViewController(true) != nullptr
                              : navigation->pushViewController(b, true));
        now = 2;
        _window.renderFrame(now);
        const std::shared_ptr<ViewController> &back = pushFirst ? a : b;
        const std::shared_ptr<ViewController> &gone = pushFirst ? b : a;
        EXPECT_EQ(navigation->topViewController(), back.get());
        EXPECT_EQ(back->view()->superview(), navigation->view().get());
        EXPECT_EQ(back->view()->presentedFrame(), (Rect{{0, 44}, {320, 436}}));
        EXPECT_EQ(gone->view()->superview(), nullptr);
        EXPECT_TRUE(back->isAppearing());
        EXPECT_FALSE(gone->isAppearing());
        _window.setRootViewController(nullptr);
    }
}

// Animated on a window with a view animator, a full-screen screen comes up from below and
// goes back down; the did callbacks and the completion come when it arrives.
TEST_F(ViewControllerTest, AnAnimatedModalScreenCoversVerticallyThenCompletes) {
    double now = 0;
    ViewAnimator animator([&now] { return now; });
    _window.setAnimator(&animator);
    auto a = controller("A");
    _window.setRootViewController(a);
    auto b = controller("B");
    _log.clear();
    ASSERT_TRUE(a->presentViewController(b, ViewController::PresentationStyle::fullScreen, true,
                                         [this] { _log.push_back("presented"); }));
    _window.renderFrame(now);
    EXPECT_EQ(b->view()->presentedFrame().origin.y, 480);
    EXPECT_EQ(_log, (Log{"B load", "A willDisappear", "B willAppear"}));
    now = 1;
    _window.renderFrame(now);
    EXPECT_EQ(b->view()->presentedFrame().origin.y, 0);
    EXPECT_EQ(_log, (Log{"B load", "A willDisappear", "B willAppear", "B didAppear",
                         "A didDisappear", "presented"}));
    _log.clear();
    a->dismissViewController(true, [this] { _log.push_back("dismissed"); });
    EXPECT_EQ(_log, (Log{"B willDisappear", "A willAppear"}));
    EXPECT_EQ(b->view()->superview(), _window.rootView().get()); // still sliding down
    now = 2;
    _window.renderFrame(now);
    EXPECT_EQ(_log, (Log{"B willDisappear", "A willAppear", "A didAppear", "B didDisappear",
                         "dismissed"}));
    EXPECT_EQ(b->view()->superview(), nullptr);
    EXPECT_EQ(a->presentedViewController(), nullptr);
    _window.setRootViewController(nullptr);
}

} // namespace
