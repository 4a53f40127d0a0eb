// One tab of the tab bar: the root controller of the tab's navigation controller. It asks its
// allocator for a new content view at every appearance, places it in a view of its own (the
// content parent, an InternalParentView) and hands it out again when the tab goes, so that a
// scene window and its application live only while their tab shows. It also carries the tab's
// full screen with its overlays, the interface orientation it allows and writes for the sensor
// remapping, and an optional camera picture behind the content.
//
// The operations are spread over one source file per concern: ApplicationTabViewController.cpp
// (state, views, appearance), ...FullScreen.cpp (full screen and overlays), ...Orientation.cpp
// (interface orientation) and ...Camera.cpp (camera background).
//
// Properties marked atomic may be read and written from any thread; everything else belongs to
// the main thread.
//
// Sections: construction | properties | content | full screen | orientation | camera
#pragma once

#include "app/tabs/ApplicationTabViewAllocator.h"
#include "app/tabs/AtomicProperty.h"
#include "app/tabs/InternalParentView.h"
#include "app/tabs/TabCamera.h"
#include "platform/ui/Point.h"
#include "platform/ui/Rect.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <functional>
#include <memory>

class ApplicationTabViewController : public platform::ui::ViewController {
public:
    using AppearanceBlock = std::function<void(bool animated)>;

    // --- construction
    // The state after construction as the property list below gives it, the default full-screen
    // overlay (a button with "toggleNormal.png" 10 points from the top and right edges of the
    // main screen that toggles full screen) and no extended layout under the bars.
    ApplicationTabViewController();
    ~ApplicationTabViewController() override;

    // --- properties (in the order of their declaration on the platform)
    std::shared_ptr<ApplicationTabViewAllocator> tabViewAllocator() const {
        return _tabViewAllocator.get();
    } // atomic
    void setTabViewAllocator(std::shared_ptr<ApplicationTabViewAllocator> allocator) {
        _tabViewAllocator.set(std::move(allocator));
    }
    std::shared_ptr<platform::ui::View> cameraOverlay() const { return _cameraOverlay.get(); }
    void setCameraOverlay(std::shared_ptr<platform::ui::View> view) {
        _cameraOverlay.set(std::move(view));
    } // atomic
    std::shared_ptr<platform::ui::View> fullScreenOverlay() const {
        return _fullScreenOverlay.get();
    } // atomic
    void setFullScreenOverlay(std::shared_ptr<platform::ui::View> view) {
        _fullScreenOverlay.set(std::move(view));
    }
    std::shared_ptr<platform::ui::View> normalScreenOverlay() const {
        return _normalScreenOverlay.get();
    } // atomic
    void setNormalScreenOverlay(std::shared_ptr<platform::ui::View> view) {
        _normalScreenOverlay.set(std::move(view));
    }
    // The camera state may be read from any thread (TabCamera keeps it under one lock).
    bool cameraMode() const { return _camera->cameraMode(); }
    void setCameraMode(bool mode); // camera
    bool cameraPause() const { return _camera->cameraPause(); }
    void setCameraPause(bool pause) { _camera->setCameraPause(pause); }
    bool adjustSensorValuesToInterfaceOrientation() const {
        return _adjustSensorValuesToInterfaceOrientation;
    }
    void setAdjustSensorValuesToInterfaceOrientation(bool adjust) {
        _adjustSensorValuesToInterfaceOrientation = adjust;
    }
    bool hasFixedInterfaceOrientation() const { return _hasFixedInterfaceOrientation; }
    void setHasFixedInterfaceOrientation(bool fixed) { _hasFixedInterfaceOrientation = fixed; }
    bool globalView() const { return _globalView; }
    void setGlobalView(bool global) { _globalView = global; }
    bool earlyReleaseContent() const { return _earlyReleaseContent; }
    void setEarlyReleaseContent(bool early) { _earlyReleaseContent = early; }
    std::shared_ptr<platform::ui::View> contentView() const { return _contentView.get(); }
    void setContentView(std::shared_ptr<platform::ui::View> view) {
        _contentView.set(std::move(view));
    }                                                                                  // atomic
    AppearanceBlock viewWillAppearBlock() const { return _viewWillAppearBlock.get(); } // atomic
    void setViewWillAppearBlock(AppearanceBlock block) {
        _viewWillAppearBlock.set(std::move(block));
    }
    AppearanceBlock viewWillDisappearBlock() const { return _viewWillDisappearBlock.get(); }
    void setViewWillDisappearBlock(AppearanceBlock block) { // atomic
        _viewWillDisappearBlock.set(std::move(block));
    }
    const platform::ui::Rect &prevFrame() const { return _prevFrame; }
    void setPrevFrame(const platform::ui::Rect &frame) { _prevFrame = frame; }
    const std::shared_ptr<platform::ui::View> &prevParentView() const { return _prevParentView; }
    void setPrevParentView(std::shared_ptr<platform::ui::View> view) {
        _prevParentView = std::move(view);
    }
    bool fullscreen() const { return _fullscreen; }
    void setFullscreen(bool fullscreen) { _fullscreen = fullscreen; }
    std::shared_ptr<platform::camera::VideoPreviewLayer> previewLayer() const {
        return _camera->previewLayer();
    }
    std::shared_ptr<platform::camera::CaptureDeviceInput> videoInput() const {
        return _camera->videoInput();
    }
    std::shared_ptr<platform::camera::CaptureDevice> videoDevice() const {
        return _camera->videoDevice();
    }
    std::shared_ptr<platform::camera::CaptureSession> captureSession() const {
        return _camera->captureSession();
    }
    float videoRatio() const { return _camera->videoRatio(); }
    void setVideoRatio(float ratio) { _camera->setVideoRatio(ratio); }
    // Null until the view is loaded.
    std::shared_ptr<InternalParentView> contentParentView() const {
        return _contentParentView.get();
    } // atomic
    // Null until the view is loaded: the key window, or the tab's own window. A view loaded
    // before the program's window became key (the tab shown at launch, or the one restored from
    // the last run) takes the key window the first time it is asked here.
    platform::ui::Window *parentWindow() const;

    // --- content
    // Replaces the content view by a new one from the allocator, in place; sender is ignored.
    void reload(const void *sender = nullptr);

    // --- full screen
    bool isFullScreen() const { return _fullscreen; }
    void toggleFullScreen();
    void toggleFullScreenAnimated(bool animated);
    // After a hit test on the content parent at point (ignored): wakes the overlay in full
    // screen.
    void checkOverlays(platform::ui::Point point);
    void displayOverlays();
    void displayOverlaysEnd();
    void hideOverlays();
    void hideOverlaysEnd();
    // Where the content parent goes in the parent window before platform version 8.
    platform::ui::Point convertForthPositionAbsoluteOf(const platform::ui::View &view) const;
    platform::ui::Point convertBackPositionAbsoluteOf(const platform::ui::View &view) const;
    int preferredStatusBarStyle() const override;

    // --- orientation
    // Writes the interface-orientation preference for orientation (a platform value).
    void updateInterfaceOrientation(int orientation);
    unsigned supportedInterfaceOrientations() const override;
    // Whether the device is held in an upright orientation other than the interface's.
    bool needRotateOrientation() const;
    // Asks the platform to re-check the orientation when needRotateOrientation says so.
    void recheckOrientation();

    // --- camera
    void enableCamera();
    void disableCamera();
    void layoutPreviewLayer();
    void readjustPreviewlayer();

protected:
    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidDisappear(bool animated) override;
    void didReceiveMemoryWarning() override;
    void willRotateToInterfaceOrientation(platform::ui::InterfaceOrientation target,
                                          double duration) override;
    void willAnimateRotationToInterfaceOrientation(platform::ui::InterfaceOrientation target,
                                                   double duration) override;
    void didRotateFromInterfaceOrientation(platform::ui::InterfaceOrientation previous) override;

private:
    // The area of the tab (the controller's view) in the parent window's coordinates, where the
    // content parent goes when it lives in the tab's own window.
    platform::ui::Rect tabAreaInParentWindow();
    // Runs the changes in a view animation of the parent window's animator (at once without
    // one).
    void animateInParentWindow(double duration, const std::function<void()> &changes);

    // Takes the content view out of its superview, ends its scene when it is an application
    // view, and lets it go.
    void releaseContentView();
    // The tab's camera, whose start places the preview through this controller while it lives.
    std::shared_ptr<TabCamera> makeCamera();

    // The controller as far as callbacks that may outlive it (the overlay button's action) can
    // reach it: empty once the controller is gone.
    std::shared_ptr<ApplicationTabViewController *> _self;

    AtomicProperty<std::shared_ptr<ApplicationTabViewAllocator>> _tabViewAllocator;
    AtomicProperty<std::shared_ptr<platform::ui::View>> _cameraOverlay;
    AtomicProperty<std::shared_ptr<platform::ui::View>> _fullScreenOverlay;
    AtomicProperty<std::shared_ptr<platform::ui::View>> _normalScreenOverlay;
    bool _adjustSensorValuesToInterfaceOrientation = false;
    bool _hasFixedInterfaceOrientation = false;
    bool _globalView = false;
    bool _earlyReleaseContent = false;
    AtomicProperty<std::shared_ptr<platform::ui::View>> _contentView;
    AtomicProperty<AppearanceBlock> _viewWillAppearBlock;
    AtomicProperty<AppearanceBlock> _viewWillDisappearBlock;
    platform::ui::Rect _prevFrame;
    std::shared_ptr<platform::ui::View> _prevParentView;
    bool _fullscreen = false;
    // The camera state and its start and stop, shared with the blocks the camera queue holds.
    std::shared_ptr<TabCamera> _camera;
    AtomicProperty<std::shared_ptr<InternalParentView>> _contentParentView;
    // Found late for a view loaded while no window was key (see parentWindow()).
    mutable platform::ui::Window *_parentWindow = nullptr;
    // The tab's own window (own-window mode from platform version 8), while there is one.
    std::unique_ptr<platform::ui::Window> _ownWindow;
};
