// A controller of one view: loads it on first use, is told when it appears and disappears,
// answers the orientation and status-bar questions, and presents other controllers.
//
// Appearance follows the platform's order. Containers (tab bar, navigation) pass their own
// appearance on to the child they show and bracket a switch between children as: the new
// child's view loads, the old one will disappear, the new one will appear, the old one did
// disappear, the new one did appear. A full-screen presentation covers the presenting
// controller (it will and did disappear around the presented one's appearing); a popover
// covers nothing. Controllers are shared (std::make_shared). Main thread only.
//
// Sections: view | appearance | orientation and status bar | relations | presentation
#pragma once

#include "platform/ui/InterfaceOrientation.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarItem.h"
#include "platform/ui/View.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform::ui {

class NavigationController;
class TabBarController;

class ViewController : public std::enable_shared_from_this<ViewController> {
public:
    enum class PresentationStyle { fullScreen, popover };

    ViewController() = default;
    ViewController(const ViewController &) = delete;
    ViewController &operator=(const ViewController &) = delete;
    virtual ~ViewController();

    // --- view
    // Loads the view on first use (loadView, then viewDidLoad).
    const std::shared_ptr<View> &view();
    bool isViewLoaded() const { return _view != nullptr; }

    // --- appearance
    // Whether the controller's view is on screen or on its way there.
    bool isAppearing() const {
        return _appearance == Appearance::appearing || _appearance == Appearance::appeared;
    }
    // Begins appearing or disappearing; a controller already on that way is left alone.
    void beginAppearanceTransition(bool appearing, bool animated);
    // Ends the transition begun last; nothing when none is under way.
    void endAppearanceTransition();

    // --- orientation and status bar
    // The window's interface orientation; portrait for a controller whose view is in none.
    InterfaceOrientation interfaceOrientation() const;
    // The rotation steps, told to this controller and then the children it shows and what it
    // presents: before the rotation, inside its animation, and after it.
    void tellWillRotate(InterfaceOrientation target, double duration);
    void tellWillAnimateRotation(InterfaceOrientation target, double duration);
    void tellDidRotate(InterfaceOrientation previous);
    // The memory warning, to this controller and then those it shows and presents.
    void tellDidReceiveMemoryWarning();
    virtual unsigned supportedInterfaceOrientations() const {
        return orientationMaskAllButUpsideDown;
    }
    virtual int preferredStatusBarStyle() const { return 0; }
    virtual bool prefersStatusBarHidden() const { return false; }

    // --- relations
    ViewController *parentViewController() const { return _parent; }
    // The nearest navigation or tab bar controller up the parents.
    NavigationController *navigationController() const;
    TabBarController *tabBarController() const;
    const std::string &title() const { return _title; }
    void setTitle(std::string title) { _title = std::move(title); }
    NavigationItem &navigationItem() { return _navigationItem; }
    const NavigationItem &navigationItem() const { return _navigationItem; }
    TabBarItem &tabBarItem() { return _tabBarItem; }
    const TabBarItem &tabBarItem() const { return _tabBarItem; }

    // --- presentation
    // Shows controller over this one's window, covering everything. Animated, on a window
    // with a view animator, a full-screen one comes up from below (and goes back down when
    // dismissed), and the did callbacks and then completion come when it arrives. A controller
    // presents one other at a time: a second request is refused.
    bool presentViewController(const std::shared_ptr<ViewController> &controller,
                               PresentationStyle style, bool animated,
                               std::function<void()> completion = {});
    void dismissViewController(bool animated, std::function<void()> completion = {});
    static constexpr double presentationDuration = 0.3;
    ViewController *presentedViewController() const { return _presented.get(); }
    ViewController *presentingViewController() const { return _presenting; }

protected:
    virtual void loadView();
    virtual void viewDidLoad() {}
    virtual void viewWillAppear(bool animated) { (void)animated; }
    virtual void viewDidAppear(bool animated) { (void)animated; }
    virtual void viewWillDisappear(bool animated) { (void)animated; }
    virtual void viewDidDisappear(bool animated) { (void)animated; }
    void setView(std::shared_ptr<View> view) { _view = std::move(view); }
    virtual void willRotateToInterfaceOrientation(InterfaceOrientation target, double duration) {
        (void)target;
        (void)duration;
    }
    virtual void willAnimateRotationToInterfaceOrientation(InterfaceOrientation target,
                                                           double duration) {
        (void)target;
        (void)duration;
    }
    virtual void didRotateFromInterfaceOrientation(InterfaceOrientation previous) {
        (void)previous;
    }
    virtual void didReceiveMemoryWarning() {}

    // The children whose appearance follows this controller's own.
    virtual std::vector<ViewController *> shownChildren() const { return {}; }
    // Containers adopt and release their children.
    static void setParent(ViewController &child, ViewController *parent) { child._parent = parent; }
    // Switches a container from showing one child to another (either may be null): loads the
    // new child's view, runs swapViews between the will and did callbacks, and tells the
    // children of their appearance only while the container itself is on screen.
    void switchChildren(ViewController *from, ViewController *to, bool animated,
                        const std::function<void()> &swapViews);
    // The same with a transition that may take its time (an animation): the did callbacks
    // come when it calls finished.
    using Transition = std::function<void(std::function<void()> finished)>;
    void switchChildrenAnimated(ViewController *from, ViewController *to, bool animated,
                                const Transition &transition);

private:
    // This controller, then its shown children and what it presents, depth first.
    void forEachShown(const std::function<void(ViewController &)> &tell);

    enum class Appearance { disappeared, appearing, appeared, disappearing };

    std::shared_ptr<View> _view;
    Appearance _appearance = Appearance::disappeared;
    bool _animated = false;
    ViewController *_parent = nullptr;
    std::string _title;
    NavigationItem _navigationItem;
    TabBarItem _tabBarItem;
    std::shared_ptr<ViewController> _presented;
    PresentationStyle _presentationStyle = PresentationStyle::fullScreen;
    ViewController *_presenting = nullptr;
};

} // namespace platform::ui
