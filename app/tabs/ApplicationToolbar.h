// The toolbar of an instrument tab, shown as the custom view of the tab's right navigation-bar
// button: the tab's own bar buttons, then one item per toolbar button of the tab's scene window,
// then, when asked for, the tab's full-screen toggle. A press on a scene button's item counts
// the button's `triggered` up by one in the OpenGL store, where the scene hears of it.
//
// The scene's buttons arrive from the OpenGL view of the window (on whatever thread adds them
// to the store) as a list the toolbar copies under its recursive mutex; the items and the frame
// are rebuilt from that copy on the main thread only. The bar itself is transparent: only its
// items show.
#pragma once

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Toolbar.h"
#include "vorlund/MSimpleVector.h"
#include "vorlund/MThreadMutex.h"
#include "vorlund/framework/opengl/GLToolbarButton.h"
#include "vorlund/framework/opengl/iphone/OpenGLToolbar.h"

#include <memory>
#include <vector>

class ApplicationTabViewController;

class ApplicationToolbar : public platform::ui::Toolbar, public vorlund::opengl::OpenGLToolbar {
public:
    // The space added after each custom item, and between scene items.
    static constexpr double itemMargin = 8;
    static constexpr double itemSpacing = 10;
    // Title items are at least this wide.
    static constexpr double minimumTitleWidth = 40;

    // Made with std::make_shared: a rebuild queued from another thread keeps the toolbar alive.
    explicit ApplicationToolbar(const platform::ui::Rect &frame = {});
    ~ApplicationToolbar() override;

    // The tab whose toggleFullScreen the toggle item sends. Held weakly: the tab holds the
    // toolbar through its navigation item, and both live as long as the tab.
    std::shared_ptr<ApplicationTabViewController> tabViewController() const {
        return _tabViewController.lock();
    }
    void setTabViewController(const std::shared_ptr<ApplicationTabViewController> &controller) {
        _tabViewController = controller;
    }
    bool showFullScreenToggle() const { return _showFullScreenToggle; }
    void setShowFullScreenToggle(bool show) { _showFullScreenToggle = show; }
    // Kept for the tab's set-up; the items' layout does not read it.
    int padding() const { return _padding; }
    void setPadding(int padding) { _padding = padding; }
    const std::vector<std::shared_ptr<platform::ui::BarButtonItem>> &customBarButtons() const {
        return _customBarButtons;
    }
    void setCustomBarButtons(std::vector<std::shared_ptr<platform::ui::BarButtonItem>> buttons) {
        _customBarButtons = std::move(buttons);
    }

    // Copies the buttons (their own copy is kept as it is) and rebuilds the items: at once on
    // the main thread, else queued to the main run loop. Any thread.
    void setTooltipItems(
        const vorlund::MSimpleVector<vorlund::opengl::GLToolbarButton> *buttons) override;
    // Rebuilds the items and the frame from the copy of the scene's buttons. Main thread.
    void updateTooltipItems();
    // The action of a scene button's item, whose tag is the button's place in the copy. The
    // count starts from the store's value, not the copy's; a button that left the copy or the
    // store counts nothing. Main thread.
    void toolbarButtonPressed(const platform::ui::BarButtonItem &sender);

private:
    // The item of one scene button: its image when the bundle has a loadable one, else its
    // title; null for a button with neither.
    std::shared_ptr<platform::ui::BarButtonItem>
    makeSceneItem(const vorlund::opengl::GLToolbarButton &button, int tag);
    std::shared_ptr<platform::ui::BarButtonItem> makeToggleItem();

    std::weak_ptr<ApplicationTabViewController> _tabViewController;
    bool _showFullScreenToggle = false;
    int _padding = 5;
    std::vector<std::shared_ptr<platform::ui::BarButtonItem>> _customBarButtons;

    // The copy of the scene's buttons, guarded by _toolTipMutex, which a rebuild on the main
    // thread takes again while setTooltipItems holds it.
    vorlund::MSimpleVector<vorlund::opengl::GLToolbarButton> _toolTips;
    vorlund::MThreadMutex _toolTipMutex;
};
