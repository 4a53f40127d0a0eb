// The product's start-up: devices, tab bar, selected tab, window.
#include "app/delegate/ZelvoraAppDelegate.h"

#include "app/instrument/KantrelApplication.h"
#include "app/instrument/ZelvoraApplication.h"
#include "app/launch/ShellSettings.h"
#include "app/resources/BundleNames.h"
#include "app/tabs/ApplicationTabViewController.h"
#include "app/tabs/ApplicationToolbar.h"
#include "app/tabs/GenericApplicationTabViewAllocator.h"
#include "platform/bundle/Bundle.h"
#include "platform/device/DeviceIdiom.h"
#include "platform/foundation/PlistUserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/StatusBar.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "vorlund/framework/PreferencesDevice.h"
#include "vorlund/framework/environment/iphone/IPhoneApplicationContext.h"
#include "vorlund/framework/opengl/OpenGLDevice.h"
#include "vorlund/framework/sensor/AccelerometerInput.h"
#include "vorlund/framework/sensor/MagneticFieldInput.h"
#include "vorlund/framework/sensor/SensorDevice.h"
#include "vorlund/framework/sensor/SensorPreferences.h"
#include "vorlund/metaobject/MCriterionTrue.h"

#include <algorithm>
#include <cassert>

namespace {

constexpr platform::ui::Colour black{0, 0, 0, 1};
constexpr int barStyleBlack = 1;
constexpr int statusBarLightContent = 1;
constexpr int systemItemRefresh = 13;
constexpr double overlayInset = 10;

const platform::Bundle *mainBundle() {
    return platform::Bundle::main();
}

// Without a main bundle the key itself is the text; with one, it is looked up with an empty
// default value and table.
std::string localized(const char *key) {
    const platform::Bundle *bundle = mainBundle();
    return bundle ? bundle->localizedString(key, "", "") : key;
}

// Without a main bundle there is no image; otherwise the named image is looked up for this
// device's idiom at the given scale.
std::optional<platform::ui::Image> bundleImage(const char *name, double scale) {
    const platform::Bundle *bundle = mainBundle();
    return bundle ? platform::ui::Image::named(*bundle, name, platform::deviceIdiom(), scale)
                  : std::nullopt;
}

// Counts the sensor store's objects of the given input class, with a criterion that accepts every
// object.
int32_t countInputs(vorlund::sensor::SensorDevice &sensors, const vorlund::Reference &inputClass) {
    return sensors.getStore()->count(vorlund::Reference(), inputClass, false,
                                     vorlund::MCriterionTrue());
}

} // namespace

ZelvoraAppDelegate::ZelvoraAppDelegate(Services services, DocumentationMaker makeDocumentation)
    : ApplicationAppDelegate(std::move(services)),
      _makeDocumentation(std::move(makeDocumentation)) {}

ZelvoraAppDelegate::~ZelvoraAppDelegate() = default;

bool ZelvoraAppDelegate::applicationDidFinishLaunchingWithOptions(
    platform::ui::Application &application) {
    // The window is dereferenced below for its root view, its scale and to show it, so it must
    // exist.
    assert(window() && "the window is set before the launch");
    // The shell's own launch step runs before any device or tab is made.
    applicationDidFinishLaunching(application);
    // A new context over which the preferences, OpenGL and sensor devices are fetched.
    const vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> context(
        new vorlund::IPhoneApplicationContext);

    // Enabling the sensor driver reads the accelerometer source.
    context->getPreferencesDevice()->setDefaultPreference(
        vorlund::sensor::SensorPreferences::accelerometerSource, vorlund::MValue(int32_t{0}));

    window()->rootView()->setBackgroundColour(black);
    // The status bar is optional in the services; without one its styling is skipped.
    if (platform::ui::StatusBar *statusBar = services().statusBar) {
        statusBar->setStyle(statusBarLightContent);
        statusBar->setStatusBarHidden(false, false);
    }

    // The depth buffer is requested before the driver is enabled.
    const auto openGL = vorlund::opengl::OpenGLDevice::getOpenGLDevice(*context);
    openGL->setDepthBufferEnabled(true);
    openGL->enableDriver();

    // Enabled before the tabs are chosen, which count the inputs in this device's store.
    const auto sensors = vorlund::sensor::SensorDevice::getSensorDevice(*context);
    sensors->enableDriver();

    auto tabBarController = std::make_shared<platform::ui::TabBarController>();
    setTabBarController(tabBarController);
    std::vector<std::shared_ptr<platform::ui::ViewController>> tabs;

    // With no main bundle or no such setting there is no product, so no magnetometer tab.
    const std::optional<std::string> product =
        mainBundle() ? mainBundle()->infoString(BundleNames::Setting::applicationId) : std::nullopt;
    const bool magnetometerProduct =
        product &&
        std::find(magnetometerProductIdentifiers.begin(), magnetometerProductIdentifiers.end(),
                  *product) != magnetometerProductIdentifiers.end();
    // Example: the product "org.example.zelvora" with one magnetic field input and one
    // accelerometer input gives magnetometer tag 0, acceleration 1 and documentation 2; any other
    // product gives acceleration 0 and documentation 1.
    if (magnetometerProduct &&
        countInputs(*sensors, vorlund::sensor::MagneticFieldInput::vocabulary.type) >= 1) {
        // Each tag is the number of tabs made before it, so tags follow the tab order.
        tabs.push_back(makeSensorTab(
            BundleNames::Text::magnetometerTab, BundleNames::Image::magnetometerTab,
            static_cast<int>(tabs.size()),
            [](vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> tabContext,
               vorlund::Reference tabWindow, platform::ui::View *) -> vorlund::MApplication * {
                // Each call makes a new application over the tab's context and window; the view
                // argument is ignored.
                return new ZelvoraApplication(tabContext, tabWindow);
            }));
    }
    if (countInputs(*sensors, vorlund::sensor::AccelerometerInput::vocabulary.type) >= 1) {
        tabs.push_back(makeSensorTab(
            BundleNames::Text::accelerationTab, BundleNames::Image::accelerationTab,
            static_cast<int>(tabs.size()),
            [](vorlund::MSimpleSharedPointer<vorlund::MApplicationContext> tabContext,
               vorlund::Reference tabWindow, platform::ui::View *) -> vorlund::MApplication * {
                return new KantrelApplication(tabContext, tabWindow);
            }));
    }
    // The documentation tab is always made, and always last.
    tabs.push_back(makeDocumentationTab(static_cast<int>(tabs.size())));

    // From version 7 the tab bar is black, as the platform's bars are already; the platform's
    // tint colours the selected title, which must stay readable on it, so it is left alone.
    tabBarController->setViewControllers(tabs);

    // The stored tab as it is: the tab bar ignores one that is not there, and activation
    // restores it again only when it is.
    const int32_t selected = storedNumbers()
                                 .read(*context->getPreferencesDevice(),
                                       ShellPreferences::selectedTab, vorlund::MValue(int32_t{0}))
                                 .getInteger();
    // With nothing stored the first tab, index 0, is selected.
    tabBarController->setSelectedIndex(selected);

    // The window is registered and made key before the tab bar controller becomes its root; the
    // start-up always answers true.
    services().application.addWindow(*window());
    services().application.makeKeyAndVisible(*window());
    window()->setRootViewController(tabBarController);
    return true;
}

// Wraps the tab, whose allocator makes applications through the creator, in a black navigation
// controller, with a settings button on the left, the toolbar on the right and the overlay that
// leaves full screen.
std::shared_ptr<platform::ui::NavigationController>
ZelvoraAppDelegate::makeSensorTab(const char *titleKey, const char *imageName, int tag,
                                  ApplicationCreator creator) {
    auto tab = std::make_shared<ApplicationTabViewController>();
    tab->setEarlyReleaseContent(true);
    auto allocator = std::make_shared<GenericApplicationTabViewAllocator>();
    allocator->setApplicationCreator(std::move(creator));
    tab->setTabViewAllocator(allocator);
    tab->setTitle(localized(titleKey));
    tab->setHasFixedInterfaceOrientation(false);
    // The tab turns with the interface, and the sensor values it gets are turned with it.
    tab->setAdjustSensorValuesToInterfaceOrientation(true);
    tab->tabBarItem() = {tab->title(), imageName, tag};

    // The window set before the launch gives the scale at which the bundle images are loaded.
    const double scale = window()->scale();
    // The gear alone, as the bar draws a button's image; its title only without the image.
    const std::optional<platform::ui::Image> gear =
        bundleImage(BundleNames::Image::settingsButton, scale);
    auto settings = std::make_shared<platform::ui::BarButtonItem>(
        gear ? std::string() : localized(BundleNames::Text::settings),
        platform::ui::BarButtonItem::Style::bordered);
    settings->setImage(gear);
    // The action captures the delegate itself, so a tap calls settingsPressed on the delegate that
    // made the tab.
    settings->setAction([this](platform::ui::BarButtonItem &sender) { settingsPressed(sender); });
    tab->navigationItem().leftBarButtonItem = settings;

    auto navigation = std::make_shared<platform::ui::NavigationController>(tab);
    navigation->setBarStyle(barStyleBlack);
    // The tab bar shows the items of its children, the navigation controllers.
    navigation->tabBarItem() = tab->tabBarItem();

    auto toolbar = std::make_shared<ApplicationToolbar>();
    toolbar->setTabViewController(tab);
    toolbar->setShowFullScreenToggle(true);
    const vorlund::MSimpleVector<vorlund::opengl::GLToolbarButton> noButtons;
    toolbar->setTooltipItems(&noButtons);
    tab->navigationItem().rightBarButtonItem =
        std::make_shared<platform::ui::BarButtonItem>(toolbar);

    // Without its image the overlay has no size.
    const std::optional<platform::ui::Image> toggle =
        bundleImage(BundleNames::Image::normalScreenToggle, scale);
    const platform::ui::Size size = toggle ? toggle->size() : platform::ui::Size{0, 0};
    // The button sits 10 points in from the top left: a 32 by 32 image gives the frame (10, 10,
    // 32, 32).
    auto overlay = std::make_shared<platform::ui::Button>(
        platform::ui::Rect{{overlayInset, overlayInset}, size});
    overlay->setImage(toggle);
    overlay->addTarget(
        [weakTab = std::weak_ptr<ApplicationTabViewController>(tab)](platform::ui::Button &) {
            if (const auto target = weakTab.lock()) {
                target->toggleFullScreen();
            }
        },
        platform::ui::Button::touchUpInside);
    tab->setFullScreenOverlay(overlay);
    return navigation;
}

// The content comes from the documentation maker given the bundle's documentation link; without a
// maker the tab gets an empty DocumentationTab, so a null allocator and no refresh.
std::shared_ptr<platform::ui::NavigationController>
ZelvoraAppDelegate::makeDocumentationTab(int tag) {
    auto tab = std::make_shared<ApplicationTabViewController>();
    const DocumentationTab documentation =
        _makeDocumentation
            ? _makeDocumentation(
                  mainBundle() ? mainBundle()->infoString(BundleNames::Setting::documentationLink)
                               : std::nullopt)
            : DocumentationTab{};
    tab->setTabViewAllocator(documentation.allocator);
    tab->setTitle(localized(BundleNames::Text::documentationTab));
    tab->tabBarItem() = {tab->title(), BundleNames::Image::documentationTab, tag};
    auto navigation = std::make_shared<platform::ui::NavigationController>(tab);
    navigation->setBarStyle(barStyleBlack);
    navigation->tabBarItem() = tab->tabBarItem();
    auto refresh = std::make_shared<platform::ui::BarButtonItem>();
    refresh->setSystemItem(systemItemRefresh);
    // The refresh function is copied into the action; when it is empty a tap does nothing.
    refresh->setAction([refreshPage = documentation.refresh](platform::ui::BarButtonItem &) {
        if (refreshPage) {
            refreshPage();
        }
    });
    tab->navigationItem().rightBarButtonItem = refresh;
    return navigation;
}

// Only an ApplicationTabViewController on top has a full-screen state; for any other controller
// there is none.
std::optional<bool> ZelvoraAppDelegate::fullScreenStateOf(platform::ui::ViewController &top) const {
    if (const auto *tab = dynamic_cast<const ApplicationTabViewController *>(&top)) {
        return tab->isFullScreen();
    }
    return std::nullopt;
}
