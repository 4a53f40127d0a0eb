// The product's application delegate: after the shell's launch step it brings up the three
// process-wide devices the instruments need (preferences, OpenGL, sensors), builds the tab bar
// with one tab per instrument the product and the sensors allow plus the documentation tab,
// selects the tab of the last session and shows the window.
//
// Tabs, in order (a tab whose condition fails is left out; tags count the tabs made):
//   magnetometer  "MagneticField"  the product is the magnetometer product and the sensors
//                                  offer a magnetic field
//   acceleration  "Acceleration"   the sensors offer an accelerometer
//   documentation "Documentation"  always
#pragma once

#include "app/launch/ApplicationAppDelegate.h"
#include "app/tabs/ApplicationTabViewAllocator.h"
#include "app/tabs/GenericApplicationTabViewAllocator.h"
#include "app/tabs/InterfaceOrientationRecord.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class ApplicationTabViewController;

namespace platform::ui {
class NavigationController;
}

class ZelvoraAppDelegate : public ApplicationAppDelegate, public InterfaceOrientationRecord {
public:
    // The bundle setting "M_APPLICATION_ID" of the magnetometer product (phone and pad editions).
    static constexpr std::array<const char *, 2> magnetometerProductIdentifiers{
        "org.example.zelvora", "org.example.zelvora.pad"};

    // What the documentation tab shows and how its refresh button reloads it.
    struct DocumentationTab {
        std::shared_ptr<ApplicationTabViewAllocator> allocator;
        std::function<void()> refresh;
    };
    // Makes the documentation tab's content for the bundle's "M_DOC_LINK" (nothing when absent).
    using DocumentationMaker = std::function<DocumentationTab(std::optional<std::string> url)>;

    ZelvoraAppDelegate(Services services, DocumentationMaker makeDocumentation);
    ~ZelvoraAppDelegate() override;

    // The start-up; answers true. The window must be set before.
    bool applicationDidFinishLaunchingWithOptions(platform::ui::Application &application) override;

    int initialInterfaceOrientation() const override {
        return ApplicationAppDelegate::initialInterfaceOrientation();
    }
    void setInitialInterfaceOrientation(int orientation) override {
        ApplicationAppDelegate::setInitialInterfaceOrientation(orientation);
    }

protected:
    std::optional<bool> fullScreenStateOf(platform::ui::ViewController &top) const override;

private:
    using ApplicationCreator = GenericApplicationTabViewAllocator::ApplicationCreator;

    // One instrument tab in its navigation controller.
    std::shared_ptr<platform::ui::NavigationController>
    makeSensorTab(const char *titleKey, const char *imageName, int tag, ApplicationCreator creator);
    std::shared_ptr<platform::ui::NavigationController> makeDocumentationTab(int tag);

    DocumentationMaker _makeDocumentation;
};
