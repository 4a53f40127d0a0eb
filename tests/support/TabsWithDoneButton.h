// The input tests' screen: a tab bar controller of three tabs whose first is a navigation
// controller around a screen with a text field and a "Done" button on the right of its bar.
// Taps on the button are counted; selections and taps go into a log ("tab 1", "Done"). The
// script taps through it as a user would.
#pragma once

#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

struct TabsWithDoneButton {
    std::shared_ptr<platform::ui::TextField> field =
        std::make_shared<platform::ui::TextField>(platform::ui::Rect{{20, 40}, {200, 36}});
    std::shared_ptr<platform::ui::TabBarController> tabs =
        std::make_shared<platform::ui::TabBarController>();
    int doneTaps = 0;
    std::vector<std::string> log;

    TabsWithDoneButton() {
        auto screen = std::make_shared<platform::ui::ViewController>();
        screen->view()->addSubview(field);
        auto done = std::make_shared<platform::ui::BarButtonItem>("Done");
        done->setAction([this](platform::ui::BarButtonItem &) {
            ++doneTaps;
            log.push_back("Done");
        });
        screen->navigationItem().rightBarButtonItem = done;
        tabs->setViewControllers({std::make_shared<platform::ui::NavigationController>(screen),
                                  std::make_shared<platform::ui::ViewController>(),
                                  std::make_shared<platform::ui::ViewController>()});
        tabs->setDidSelect([this](platform::ui::ViewController &selected) {
            const auto &children = tabs->viewControllers();
            const auto found =
                std::find_if(children.begin(), children.end(),
                             [&](const auto &child) { return child.get() == &selected; });
            log.push_back("tab " + std::to_string(found - children.begin()));
        });
    }

    // For a window of the given size in points, laid out: the second tab, the first again,
    // the button, then the field and a word typed into it, less its last letter.
    std::string script(platform::ui::Size window) const {
        auto at = [](double x, double y) {
            return std::to_string(static_cast<int>(x)) + " " + std::to_string(static_cast<int>(y));
        };
        const double tabsMiddle = window.height - platform::ui::TabBarController::barHeight / 2;
        return "# through the tabs to the button and the field\n"
               "tap " +
               at(window.width / 2, tabsMiddle) + "\n" + "tap " + at(window.width / 6, tabsMiddle) +
               "\n" + "tap " + at(window.width - 30, 22) + "\n" + "tap " +
               at(field->frameInWindow().centre().x, field->frameInWindow().centre().y) +
               "\n"
               "text a\xC3\xA4 b\n"
               "key backspace\n";
    }
};

} // namespace testsupport
