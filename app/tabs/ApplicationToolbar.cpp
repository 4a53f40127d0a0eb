/*
 * Builds a toolbar of bar button items from a list of scene buttons, plus any custom items and an
 * optional full-screen toggle, and sizes its width to fit them. setTooltipItems copies the list
 * under the mutex and rebuilds the items on the main thread, posting there when called from
 * elsewhere. Each scene button becomes an image item when the bundle has its picture, else a bold
 * titled item, else nothing. A press finds the button by the item's tag and increments its
 * triggered count in the metaobject store within a transaction.
 */
#include "app/tabs/ApplicationToolbar.h"

#include "app/resources/BundleNames.h"
#include "app/tabs/ApplicationTabEnvironment.h"
#include "app/tabs/ApplicationTabViewController.h"
#include "platform/bundle/Bundle.h"
#include "platform/device/DeviceIdiom.h"
#include "platform/device/SystemVersion.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TextMetrics.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/metaobject/MetaObjectStore.h"
#include "vorlund/metaobject/Transaction.h"

#include <algorithm>
#include <cassert>
#include <string>

using platform::ui::BarButtonItem;
using vorlund::opengl::GLToolbarButton;

namespace {

// The bar is as high as the platform's toolbars; its end margin grew with version 7.
constexpr double endMarginFrom7 = 16;
constexpr double endMarginBefore7 = 10;
constexpr const char *toggleImageName = BundleNames::Image::fullScreenToggle;

// The named bundle picture for the idiom and the main screen's scale; nothing when the bundle has
// no resource of that name (with or without ".png") or the picture cannot be loaded.
std::optional<platform::ui::Image> bundleImage(const std::string &name) {
    // An empty name is rejected before any lookup.
    const platform::Bundle *bundle = platform::Bundle::main();
    if (bundle == nullptr || name.empty() ||
        (!bundle->pathForResource(name + ".png") && !bundle->pathForResource(name))) {
        return std::nullopt;
    }
    const platform::ui::Screen *screen = ApplicationTabEnvironment::current().screen;
    return platform::ui::Image::named(*bundle, name, platform::deviceIdiom(),
                                      screen ? screen->scale() : 1);
}

} // namespace

ApplicationToolbar::ApplicationToolbar(const platform::ui::Rect &frame) : Toolbar(frame) {
    // All colour components are zero.
    setBackgroundColour(platform::ui::Colour{0, 0, 0, 0});
}

ApplicationToolbar::~ApplicationToolbar() = default;

// The list must not be null. Passing the toolbar's own list skips the copy.
void ApplicationToolbar::setTooltipItems(const vorlund::MSimpleVector<GLToolbarButton> *buttons) {
    assert(buttons != nullptr);
    vorlund::MThreadMutexLock lock(_toolTipMutex);
    if (buttons != &_toolTips) {
        _toolTips = *buttons;
    }
    if (platform::RunLoop::isMainThread()) {
        updateTooltipItems();
    } else {
        // The shared pointer keeps the toolbar alive until the posted rebuild runs, which needs
        // the toolbar to be owned by a shared_ptr.
        std::shared_ptr<ApplicationToolbar> self =
            std::static_pointer_cast<ApplicationToolbar>(shared_from_this());
        platform::RunLoop::postToMain([self = std::move(self)] { self->updateTooltipItems(); });
    }
}

std::shared_ptr<BarButtonItem> ApplicationToolbar::makeSceneItem(const GLToolbarButton &button,
                                                                 int tag) {
    std::shared_ptr<BarButtonItem> item;
    if (std::optional<platform::ui::Image> image = bundleImage(button.imageName.toUtf8())) {
        // The width is the picture's width plus the margin. A title item instead gets its measured
        // bold width plus the margin, but never less than minimumTitleWidth.
        const double width = image->size().width + itemMargin;
        item = std::make_shared<BarButtonItem>(std::move(*image), BarButtonItem::Style::bordered);
        item->setWidth(width);
    } else if (const std::string title = button.title.toUtf8(); !title.empty()) {
        item = std::make_shared<BarButtonItem>(title, BarButtonItem::Style::bordered);
        item->setTitleWeight(platform::ui::FontWeight::bold);
        const double drawn =
            platform::ui::measureText(title, titleSize, platform::ui::FontWeight::bold).width;
        item->setWidth(std::max(drawn + itemMargin, minimumTitleWidth));
    } else {
        // With neither a picture nor a title there is no item. The caller skips it, and the other
        // items keep their own indices as tags.
        return nullptr;
    }
    // The tag is the button's index in _toolTips, which toolbarButtonPressed reads back.
    item->setTag(tag);
    item->setEnabled(button.enabled);
    item->setAction([this](BarButtonItem &sender) { toolbarButtonPressed(sender); });
    return item;
}

std::shared_ptr<BarButtonItem> ApplicationToolbar::makeToggleItem() {
    std::optional<platform::ui::Image> image = bundleImage(toggleImageName);
    if (!image) {
        return nullptr;
    }
    const double width = image->size().width + itemMargin;
    auto item = std::make_shared<BarButtonItem>(std::move(*image), BarButtonItem::Style::plain);
    item->setWidth(width);
    // The controller is looked up at each press; without one, the press does nothing.
    item->setAction([this](BarButtonItem &) {
        if (std::shared_ptr<ApplicationTabViewController> controller = tabViewController()) {
            controller->toggleFullScreen();
        }
    });
    return item;
}

void ApplicationToolbar::updateTooltipItems() {
    assert(platform::RunLoop::isMainThread());
    vorlund::MThreadMutexLock lock(_toolTipMutex);
    std::vector<std::shared_ptr<BarButtonItem>> items;
    items.reserve(3);
    double width = 0;
    // Each custom item counts its width plus itemMargin.
    for (const std::shared_ptr<BarButtonItem> &custom : _customBarButtons) {
        width += custom->width() + itemMargin;
        items.push_back(custom);
    }
    const uint32_t count = _toolTips.size();
    for (uint32_t index = 0; index < count; ++index) {
        if (std::shared_ptr<BarButtonItem> item =
                makeSceneItem(_toolTips[index], static_cast<int>(index))) {
            width += item->width();
            // Spacing follows every index but the last, whether or not an item was made. Two
            // buttons of 40 and 60 give 40 + itemSpacing + 60.
            if (index + 1 < count) {
                width += itemSpacing;
            }
            items.push_back(std::move(item));
        }
    }
    if (_showFullScreenToggle) {
        // The toggle is spaced from the scene items only when there are any.
        if (count > 0) {
            width += itemSpacing;
        }
        if (std::shared_ptr<BarButtonItem> toggle = makeToggleItem()) {
            width += toggle->width();
            items.push_back(std::move(toggle));
        }
    }
    setItems(std::move(items));
    // For example, two scene buttons of 40 and 60 with the toggle add up to 100 + 2 spacings +
    // toggle width, plus 16 from version 7 on or 10 before it.
    width += platform::systemVersionNumber() >= 7 ? endMarginFrom7 : endMarginBefore7;
    setFrame({frame().origin, {width, height}});
    // The layout is forced now, so the items are placed within the new width at once.
    setNeedsLayout();
    layoutIfNeeded();
}

void ApplicationToolbar::toolbarButtonPressed(const BarButtonItem &sender) {
    vorlund::Reference button;
    {
        vorlund::MThreadMutexLock lock(_toolTipMutex);
        const int index = sender.tag();
        // A tag outside the current list, for example after the list shrank, is ignored.
        if (index < 0 || static_cast<uint32_t>(index) >= _toolTips.size()) {
            return;
        }
        button = _toolTips[static_cast<uint32_t>(index)].getReference();
    }
    vorlund::IPhoneApplicationContext context;
    vorlund::MetaObjectStore &store =
        *vorlund::opengl::OpenGLDevice::getOpenGLDevice(context)->getStore();
    const vorlund::MetaObjectStore::TransactionHandle transaction = store.createTransaction();
    // The stored object is counted only when it is found and is a GLToolbarButton. The transaction
    // is committed either way.
    if (vorlund::MetaObjectStore::ObjectHandle stored = store.get(transaction, button)) {
        if (auto *pressed = dynamic_cast<GLToolbarButton *>(stored.get())) {
            ++pressed->triggered;
            store.put(transaction, stored);
        }
    }
    transaction->commit();
}
