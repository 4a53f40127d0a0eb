// The frames of a window on a display, driven by its run loop on a clock the test steps: a
// frame comes after each change to what a view draws, none while nothing changes, and frames
// that keep coming (a running display link) come no more often than the display refreshes,
// however soon or late the surface's present returns.
#include "platform/ui/Window.h"

#include "platform/foundation/RunLoop.h"
#include "platform/gl/ForwardingGLSurface.h"
#include "platform/gl/OffscreenGLSurface.h"
#include "platform/ui/BarView.h"
#include "platform/ui/Button.h"
#include "platform/ui/DisplayLink.h"
#include "platform/ui/GLView.h"
#include "platform/ui/Label.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"
#include "platform/web/FileAddress.h"
#include "platform/web/WebView.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace platform::ui;

namespace {

// An offscreen surface that stands for a display's: it has a refresh rate, and lets the test
// decide how long a present takes.
class DisplaySurface final : public platform::ForwardingGLSurface {
public:
    DisplaySurface(std::unique_ptr<platform::GLSurface> surface, double refreshRate,
                   std::function<void()> presenting)
        : ForwardingGLSurface(std::move(surface)), _refreshRate(refreshRate),
          _presenting(std::move(presenting)) {}

    int presents() const { return _presents; }

    double displayRefreshRate() const override { return _refreshRate; }
    platform::Outcome<void> present() override {
        ++_presents;
        if (_presenting) {
            _presenting();
        }
        return ForwardingGLSurface::present();
    }

private:
    double _refreshRate;
    std::function<void()> _presenting;
    int _presents = 0;
};

class WindowFramesTest : public testing::Test {
protected:
    // A window of the given surface's kind, its frames started on the stepped loop. By default
    // the display refreshes at every turn, so that pacing holds back no frame.
    void open(double refreshRate = 1000, std::function<void()> presenting = nullptr) {
        auto offscreen = platform::OffscreenGLSurface::open(200, 200);
        ASSERT_TRUE(offscreen) << offscreen.error();
        auto surface = std::make_unique<DisplaySurface>(std::move(offscreen).value(), refreshRate,
                                                        std::move(presenting));
        _surface = surface.get();
        _window = std::make_unique<Window>(Size{200, 200}, 1, std::move(surface));
        _window->startFrames(_loop);
    }

    // Turns of the loop, the clock a millisecond on before each; the frames they drew.
    int turns(int count) {
        const int before = _surface->presents();
        for (int turn = 0; turn < count; ++turn) {
            _time += 0.001;
            _loop.runOnce();
        }
        return _surface->presents() - before;
    }
    // Turns, a millisecond of the clock before each, until the clock has gone on by the
    // seconds; the frames they drew.
    int framesWithin(double seconds) {
        const int before = _surface->presents();
        for (const double end = _time + seconds; _time + 0.001 < end;) {
            _time += 0.001;
            _loop.runOnce();
        }
        return _surface->presents() - before;
    }

    double _time = 100;
    platform::RunLoop _loop{[this] { return _time; }};
    DisplaySurface *_surface = nullptr;
    std::unique_ptr<Window> _window;
};

// The views a change acts on, in the window from the start.
struct Scene {
    std::shared_ptr<View> plain = std::make_shared<View>(Rect{{10, 10}, {50, 50}});
    std::shared_ptr<View> extra = std::make_shared<View>(Rect{{0, 0}, {5, 5}});
    std::shared_ptr<Label> label = std::make_shared<Label>(Rect{{0, 60}, {100, 20}});
    std::shared_ptr<Button> button = std::make_shared<Button>(Rect{{0, 80}, {100, 30}});
    std::shared_ptr<Switch> toggle = std::make_shared<Switch>();
    std::shared_ptr<TextField> field = std::make_shared<TextField>(Rect{{0, 120}, {100, 30}});
    std::shared_ptr<BarView> bar = std::make_shared<BarView>(Rect{{0, 150}, {200, 44}});
    std::shared_ptr<TableView> table = std::make_shared<TableView>(Rect{{0, 0}, {200, 200}});

    void addTo(View &root) {
        for (const std::shared_ptr<View> &view :
             std::vector<std::shared_ptr<View>>{plain, label, button, toggle, field, bar, table}) {
            root.addSubview(view);
        }
        plain->addSubview(extra);
        label->setText("text");
    }
};

struct Change {
    const char *name;
    std::function<void(Scene &)> apply;
};

TEST_F(WindowFramesTest, EachChangeToWhatAViewDrawsBringsOneFrameAndNoChangeNone) {
    const std::vector<Change> changes{
        {"frame",
         [](Scene &scene) {
             scene.plain->setFrame({{20, 10}, {50, 50}});
         }},
        {"size",
         [](Scene &scene) {
             scene.plain->setFrame({{10, 10}, {60, 50}});
         }},
        {"hidden", [](Scene &scene) { scene.plain->setHidden(true); }},
        {"alpha", [](Scene &scene) { scene.plain->setAlpha(0.5f); }},
        {"background",
         [](Scene &scene) {
             scene.plain->setBackgroundColour(Colour{1, 0, 0, 1});
         }},
        {"transform", [](Scene &scene) { scene.plain->setTransform(Transform::rotation(0.5)); }},
        {"scroll",
         [](Scene &scene) {
             scene.plain->setBoundsOrigin({0, 10});
         }},
        {"clipping", [](Scene &scene) { scene.plain->setClipsToBounds(true); }},
        {"subview added", [](Scene &scene) { scene.plain->addSubview(std::make_shared<View>()); }},
        {"subview removed", [](Scene &scene) { scene.extra->removeFromSuperview(); }},
        {"layout asked for", [](Scene &scene) { scene.plain->setNeedsLayout(); }},
        {"label text", [](Scene &scene) { scene.label->setText("other"); }},
        {"label colour",
         [](Scene &scene) {
             scene.label->setTextColour(Colour{1, 0, 0, 1});
         }},
        {"button title", [](Scene &scene) { scene.button->setTitle("Start"); }},
        {"button enabled", [](Scene &scene) { scene.button->setEnabled(false); }},
        {"switch", [](Scene &scene) { scene.toggle->setOn(true); }},
        {"text field", [](Scene &scene) { scene.field->setText("typed"); }},
        {"bar places", [](Scene &scene) { scene.bar->setPlaces({{.title = "Tab"}}); }},
        {"table reloaded", [](Scene &scene) { scene.table->reloadData(); }},
    };
    // Setting what a view has already changes nothing.
    const std::vector<Change> sameAgain{
        {"frame",
         [](Scene &scene) {
             scene.plain->setFrame({{10, 10}, {50, 50}});
         }},
        {"hidden", [](Scene &scene) { scene.plain->setHidden(false); }},
        {"alpha", [](Scene &scene) { scene.plain->setAlpha(1); }},
        {"label text", [](Scene &scene) { scene.label->setText("text"); }},
        {"switch", [](Scene &scene) { scene.toggle->setOn(false); }},
        {"scroll",
         [](Scene &scene) {
             scene.plain->setBoundsOrigin({0, 0});
         }},
    };
    open();
    for (const auto &[cases, frames] : {std::pair{&changes, 1}, std::pair{&sameAgain, 0}}) {
        for (const Change &change : *cases) {
            Scene scene;
            scene.addTo(*_window->rootView());
            turns(2);
            EXPECT_EQ(turns(5), 0) << change.name << ": nothing changed yet";
            change.apply(scene);
            EXPECT_EQ(turns(5), frames) << change.name;
            const std::vector<std::shared_ptr<View>> shown = _window->rootView()->subviews();
            for (const std::shared_ptr<View> &view : shown) {
                view->removeFromSuperview();
            }
        }
    }
}

// A table's data source of one section whose rows the test sets.
class Rows final : public TableViewDataSource {
public:
    int count = 3;
    int numberOfRowsInSection(TableView &, int) override { return count; }
    std::shared_ptr<TableViewCell> cellForRowAtIndexPath(TableView &, IndexPath) override {
        return std::make_shared<TableViewCell>("row");
    }
};

TEST_F(WindowFramesTest, ATabSwitchAndATableScrollEachBringAFrame) {
    open();
    Rows rows;
    rows.count = 40;
    auto list = std::make_shared<ViewController>();
    auto table = std::make_shared<TableView>(Rect{{0, 0}, {200, 150}});
    table->setDataSource(&rows);
    auto tabs = std::make_shared<TabBarController>();
    tabs->setViewControllers({std::make_shared<ViewController>(), list});
    _window->setRootViewController(tabs);
    list->view()->addSubview(table);
    turns(2);
    ASSERT_EQ(turns(5), 0);

    tabs->setSelectedIndex(1);
    EXPECT_EQ(turns(5), 1) << "the tab switch";
    table->setContentOffset({0, 100});
    EXPECT_EQ(turns(5), 1) << "the table scrolled";
    EXPECT_EQ(turns(5), 0);
    _window->setRootViewController(nullptr);
}

// The status bar's clock reads a time that moves on by itself: the bar looks at it on the main
// run loop and asks for a frame when its text is not the one drawn.
TEST_F(WindowFramesTest, TheStatusBarsClockBringsAFrameWhenItsTextChanges) {
    open();
    std::string time = "12:00";
    auto bar = std::make_shared<StatusBar>([&time] { return time; });
    _window->rootView()->addSubview(bar);
    const int clockTurns = static_cast<int>(StatusBar::clockCheckInterval * 1000) + 2;
    turns(clockTurns);
    EXPECT_EQ(turns(clockTurns * 3), 0) << "the same minute";
    time = "12:01";
    EXPECT_EQ(turns(clockTurns), 1);
    EXPECT_EQ(turns(clockTurns * 3), 0);
}

// The activity indicator turns a spoke at a time on the clock it is given (here the loop's):
// while it shows, a frame for each spoke; once it has gone, none.
TEST_F(WindowFramesTest, TheActivityIndicatorBringsAFrameForEachSpokeWhileItShows) {
    open();
    auto bar =
        std::make_shared<StatusBar>([] { return std::string("12:00"); }, [this] { return _time; });
    _window->rootView()->addSubview(bar);
    const int clockTurns = static_cast<int>(StatusBar::clockCheckInterval * 1000) + 2;
    turns(clockTurns);
    ASSERT_EQ(turns(clockTurns * 3), 0);

    bar->setNetworkActivityIndicatorVisible(true);
    EXPECT_EQ(framesWithin(StatusBar::indicatorTurn), StatusBar::indicatorSpokes + 1)
        << "the frame that shows it, then one a spoke";
    bar->setNetworkActivityIndicatorVisible(false);
    EXPECT_EQ(turns(2), 1) << "the frame without it";
    EXPECT_EQ(framesWithin(StatusBar::indicatorTurn), 0);
}

TEST_F(WindowFramesTest, AWindowShownAsALayerOfAnotherBringsThatOnesFrame) {
    open();
    Window alert({200, 200}, 1, nullptr);
    _window->setLayers({_window.get(), &alert}, nullptr);
    auto label = std::make_shared<Label>(Rect{{0, 0}, {100, 20}});
    alert.rootView()->addSubview(label);
    turns(2);
    ASSERT_EQ(turns(5), 0);
    label->setText("OK");
    EXPECT_EQ(turns(5), 1);
    _window->setLayers({}, nullptr);
}

// An OpenGL view that presents in a display link draws a frame each time; once the link
// pauses, nothing more.
TEST_F(WindowFramesTest, AnOpenGLViewsPresentsComeAsFramesUntilItsLinkPauses) {
    open();
    auto view = std::make_shared<GLView>(Rect{{0, 0}, {20, 20}});
    _window->rootView()->addSubview(view);
    DisplayLink link(*_window, [&](DisplayLink &) {
        if (!view->hasFramebuffer()) {
            ASSERT_TRUE(view->createFramebuffer(false));
        }
        ASSERT_TRUE(view->present());
    });
    EXPECT_EQ(turns(5), 5);
    link.setPaused(true);
    turns(1);
    EXPECT_EQ(turns(5), 0);
}

struct PacingCase {
    const char *name;
    double refreshRate;
    double presentTakes; // seconds of the stepped clock
    int frames;          // in 0.2 seconds
};

// With a display link running a frame is wanted at every turn: frames come at the refresh rate
// however soon a present returns, and a present that ends past the next refresh holds the next
// frame until it has ended.
TEST_F(WindowFramesTest, FramesComeAtMostAtTheRefreshRateHoweverLongAPresentTakes) {
    const PacingCase cases[] = {
        {"at once", 50, 0, 10},
        {"at once, 100 Hz", 100, 0, 20},
        {"after a little copying", 50, 0.002, 10},
        // Early: a copy (or a software renderer finishing the frame) that takes a good part of
        // the interval looks like a wait for the refresh, but is none. 60 Hz: frames at 1 ms,
        // 17.7 ms, ... 184.3 ms.
        {"after a third of the interval", 60, 0.006, 12},
        {"after most of the interval", 50, 0.015, 10},
        // Late: a missed refresh, or a copy longer than the interval. Frames 30 ms apart, the
        // seventh at 181 ms.
        {"after an interval and a half", 50, 0.03, 7},
    };
    for (const PacingCase &pacing : cases) {
        open(pacing.refreshRate, [this, takes = pacing.presentTakes] { _time += takes; });
        DisplayLink link(*_window, [](DisplayLink &) {});
        EXPECT_EQ(framesWithin(0.2), pacing.frames) << pacing.name;
        _window.reset();
    }
}

// A present that waits for the refresh paces the frames itself: each turn draws one at once.
TEST_F(WindowFramesTest, APresentThatWaitsForTheRefreshIsNotHeldBackOnTop) {
    open(50, [this] { _time += 0.02; });
    DisplayLink link(*_window, [](DisplayLink &) {});
    EXPECT_EQ(turns(10), 10);
}

// A page that arrives from another thread brings the frame that shows it.
TEST_F(WindowFramesTest, AWebPageThatArrivesBringsAFrame) {
    open();
    const std::filesystem::path page =
        std::filesystem::temp_directory_path() / ("frames-" + std::to_string(getpid()) + ".html");
    std::ofstream(page) << "<html><body><p>Arrived</p></body></html>";
    auto view = std::make_shared<platform::web::WebView>(Rect{{0, 0}, {200, 200}});
    _window->rootView()->addSubview(view);
    turns(2);
    ASSERT_EQ(turns(5), 0);
    view->loadRequest(platform::web::fileAddress(page));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    const int before = _surface->presents();
    while (view->isLoading() && std::chrono::steady_clock::now() < deadline) {
        _loop.runOnce(0.05); // waits for the fetch's result on the real clock
    }
    ASSERT_FALSE(view->isLoading());
    turns(2);
    EXPECT_GE(_surface->presents() - before, 1);
    EXPECT_EQ(turns(5), 0);
    std::filesystem::remove(page);
}

} // namespace
