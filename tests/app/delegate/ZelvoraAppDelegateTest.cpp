// The product's start-up, each case a launch in a child process over a copy of a product bundle:
// which tabs the product and the sensors allow, with their titles, images, tags and bar items,
// the accelerometer-source default and the selected tab.
#include "app/delegate/ZelvoraAppDelegate.h"

#include "app/tabs/ApplicationTabViewController.h"
#include "app/tabs/ApplicationToolbar.h"
#include "platform/motion/ChosenSensorSources.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/Window.h"
#include "tests/support/LaunchChild.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using launchtest::Child;
using launchtest::ChildRun;
using launchtest::LaunchFolders;

namespace {

// The product identifier written into the copied bundle's info; with it and a source that gives a
// magnetic field, the launch shows three tabs.
constexpr const char *magnetometerProduct = "org.example.zelvora";

// A launch of the product over the sensor source; the tabs are recorded as
// "title|image|tag|left image|right item|overlay frame|bar style|early release, adjusted"
// lines, "tab0", "tab1", ...
ChildRun launchProduct(LaunchFolders &folders, const std::string &source) {
    // The first lambda runs inside the child after launch and reports through child.record, whose
    // values come back as strings in run.results; the last lambda builds the delegate the child
    // launches.
    return folders.run(
        [](Child &child) {
            platform::ui::Window window({320, 480}, 2, nullptr);
            // The window is given to the delegate before the launch, so that the "root" result can
            // show the launch made the tab bar controller the window's root.
            child.delegate.setWindow(&window);
            // A delegate of any other type throws here and ends the child with a failing status.
            auto &delegate = dynamic_cast<ZelvoraAppDelegate &>(child.delegate);
            // The launch's answer is recorded as a number; a successful launch reads "1".
            child.record("answer",
                         delegate.applicationDidFinishLaunchingWithOptions(child.application));
            const auto &tabs = delegate.tabBarController()->viewControllers();
            child.record("tabs", tabs.size());
            child.record("selected", delegate.tabBarController()->selectedIndex());
            child.record("root", window.rootViewController() == delegate.tabBarController().get());
            for (std::size_t index = 0; index < tabs.size(); ++index) {
                // Each tab is expected as a navigation controller holding the tab's own controller
                // on top; anything else throws and fails the run.
                auto &navigation = dynamic_cast<platform::ui::NavigationController &>(*tabs[index]);
                auto &tab =
                    dynamic_cast<ApplicationTabViewController &>(*navigation.topViewController());
                std::ostringstream line;
                const auto &item = tab.tabBarItem();
                line << item.title << "|" << item.imageName << "|" << item.tag << "|";
                const auto &left = tab.navigationItem().leftBarButtonItem;
                // The left item has three states: "none" when absent, "image" or "no image" by its
                // image.
                line << (left ? (left->image() ? "image" : "no image") : "none") << "|";
                const auto &right = tab.navigationItem().rightBarButtonItem;
                // A tab counts as a sensor tab only when its right item's custom view is an
                // ApplicationToolbar; that decides both the next field and whether the overlay
                // frame is written.
                const bool sensorTab =
                    right && std::dynamic_pointer_cast<ApplicationToolbar>(right->customView());
                if (sensorTab) {
                    line << "toolbar";
                } else if (right) {
                    // Other right items are written by their system item number, as "system 13" in
                    // the manual's expected line.
                    line << "system " << right->systemItem();
                }
                line << "|";
                // The documentation tab keeps the tab's own overlay.
                if (const auto overlay = tab.fullScreenOverlay(); overlay && sensorTab) {
                    const platform::ui::Rect frame = overlay->frame();
                    line << frame.origin.x << "," << frame.origin.y << "," << frame.size.width
                         << "," << frame.size.height;
                }
                // The two flags are written as 1 or 0 with no separator between them: "11" for a
                // sensor tab, "00" for the manual.
                line << "|" << navigation.barStyle() << "|" << tab.earlyReleaseContent()
                     << tab.adjustSensorValuesToInterfaceOrientation();
                child.record("tab" + std::to_string(index), line.str());
            }
        },
        false,
        [source](ApplicationAppDelegate::Services services) {
            // As the program chooses them from its command line.
            platform::motion::chooseSensorSources(
                platform::motion::openSensorSources(source).value());
            return std::make_unique<ZelvoraAppDelegate>(std::move(services),
                                                        ZelvoraAppDelegate::DocumentationMaker{});
        });
}

// A recording of an accelerometer alone: a device without a magnetic-field sensor.
std::string accelerometerOnly(const LaunchFolders &folders) {
    // The recording holds only accelerometer samples, so the replayed device offers no magnetic
    // field.
    const std::filesystem::path file = folders.root() / "accelerometer.recording";
    std::ofstream recording(file);
    recording
        << "# vorlund sensor recording 1\naccelerometer 1 0 0 -1\naccelerometer 1.02 0 0 -1\n";
    return "replay:" + file.string();
}

const std::string magneticTab = "Magnetic Field|uitabbar_item_zelvora.png|0|image|toolbar|"
                                "10,10,30,30|1|11";
const std::string accelerationFirst = "Acceleration|uitabbar_item_kantrel.png|0|image|toolbar|"
                                      "10,10,30,30|1|11";
// Matches accelerationFirst except for the tag, 1, as the second of three tabs.
const std::string accelerationSecond = "Acceleration|uitabbar_item_kantrel.png|1|image|toolbar|"
                                       "10,10,30,30|1|11";

TEST(ZelvoraAppDelegateTest, TheProductAndTheSensorsDecideTheTabs) {
    const struct {
        const char *name;
        // An empty identifier is written as the value itself; the launch then behaves as the
        // acceleration product.
        const char *product; // "": none
        bool magneticField;
        std::vector<std::string> tabs;
    } cases[] = {
        {"magnetometer product with a magnetic field",
         magnetometerProduct,
         true,
         {magneticTab, accelerationSecond, "Manual|uitabbar_item_help.png|2|none|system 13||1|00"}},
        {"magnetometer product without one",
         magnetometerProduct,
         false,
         {accelerationFirst, "Manual|uitabbar_item_help.png|1|none|system 13||1|00"}},
        {"acceleration product",
         "org.example.kantrel",
         true,
         {accelerationFirst, "Manual|uitabbar_item_help.png|1|none|system 13||1|00"}},
        {"no product identifier",
         "",
         true,
         {accelerationFirst, "Manual|uitabbar_item_help.png|1|none|system 13||1|00"}},
    };
    // Each case builds its own folders, so no bundle or stored defaults carry over from one case
    // to the next.
    for (const auto &product : cases) {
        SCOPED_TRACE(product.name);
        LaunchFolders folders;
        folders.copyBundle(std::filesystem::path(VORLUND_BUNDLES_DIR) / "magnetometer");
        folders.writeInfo({{"M_APPLICATION_ID", product.product}});
        ChildRun run = launchProduct(folders, product.magneticField ? "simulated"
                                                                    : accelerometerOnly(folders));
        // The results are only read once the child has ended with status 0.
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.results["answer"], "1");
        EXPECT_EQ(run.results["root"], "1");
        // Asserting the count first keeps the loop below from reading tab lines the child never
        // recorded.
        ASSERT_EQ(run.results["tabs"], std::to_string(product.tabs.size()));
        for (std::size_t index = 0; index < product.tabs.size(); ++index) {
            EXPECT_EQ(run.results["tab" + std::to_string(index)], product.tabs[index]);
        }
    }
}

TEST(ZelvoraAppDelegateTest, AStoredAccelerometerSourceAndTabSurvive) {
    const struct {
        std::optional<int> source;
        int storedTab;
        int selected;
    } cases[] = {{std::nullopt, 1, 1}, {2, 2, 2}, {2, 3, 0}};
    for (const auto &stored : cases) {
        LaunchFolders folders;
        folders.copyBundle(std::filesystem::path(VORLUND_BUNDLES_DIR) / "magnetometer");
        folders.writeInfo({{"M_APPLICATION_ID", magnetometerProduct}});
        {
            platform::PlistUserDefaults defaults(folders.userDefaultsFile());
            if (stored.source) {
                // An integer goes under the first key only when the case has one; the second key
                // always gets the stored tab.
                defaults.setInteger("98efa5025cf8edc6", *stored.source);
            }
            defaults.setInteger("c827b9aa9cd55cf6", stored.storedTab);
            defaults.synchronize();
        }
        ChildRun run = launchProduct(folders, "simulated");
        ASSERT_EQ(run.status, 0);
        // The first key reads back as stored after the launch, or 0 when the case stored nothing.
        EXPECT_EQ(folders.userDefaults()->integerForKey("98efa5025cf8edc6"),
                  stored.source.value_or(0));
        EXPECT_EQ(run.results["selected"], std::to_string(stored.selected))
            << "a stored index outside the three tabs leaves the first selected";
    }
}

} // namespace
