// The table editor in a real window on an X server: a click on a key's field and a typed letter,
// as SDL delivers them, turn the field green, and leaving the editor writes the user file.
#include "app/localization/SLLocalizationTableViewCell.h"
#include "app/localization/SLLocalizationViewController.h"
#include "platform/foundation/ApplicationState.h"
#include "platform/foundation/RunLoop.h"
#include "platform/gl/NativeGLSurface.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/SdlWindowEvents.h"
#include "platform/ui/Window.h"
#include "tests/app/localization/LocalizationFixture.h"
#include "tests/support/RealWindowChild.h"

#include <SDL2/SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

using namespace platform::ui;
using testing::ElementsAre;
using testing::Pair;

namespace {

using SLLocalizationRealWindowTest = localizationtest::LocalizationFixture;

// Runs only inside a child with a display. Otherwise it calls runSuiteWithDisplay and returns
// without touching SDL.
TEST_F(SLLocalizationRealWindowTest, TypingTurnsAFieldGreenAndLeavingWritesTheUserFile) {
    if (!testsupport::isRealWindowChild()) {
        testsupport::runSuiteWithDisplay();
        return;
    }

    platform::RunLoop loop;
    platform::ApplicationState application(center);
    auto surface = platform::NativeGLSurface::open("localization editor test", 320, 480);
    ASSERT_TRUE(surface) << surface.error();
    Window window({320, 480}, 1, std::move(surface).value());
    SdlWindowEvents events(loop, application);
    events.addWindow(window);
    const auto localization = load();
    auto editor = std::make_shared<SLLocalizationViewController>(*localization, center);
    editor->setSection("./Strings");
    auto navigation = std::make_shared<NavigationController>(editor);
    window.setRootViewController(navigation);
    window.startFrames(loop);
    // Lets frames lay out the editor, so cells and field frames exist before they are looked up.
    loop.runFor(0.2);

    // Keys sort as alpha2, beta, englishOnly, so row 1 holds beta, shown with its German default
    // "Beta auf Deutsch".
    auto cell = std::dynamic_pointer_cast<SLLocalizationTableViewCell>(
        editor->tableView().cellForRowAtIndexPath(IndexPath{1, 0}));
    ASSERT_TRUE(cell);
    TextField &field = cell->textField();
    const Point centre = field.frameInWindow().centre();
    const std::uint32_t id = window.surface()->sdlWindowId();
    // A click at the field's centre, then a typed character.
    std::vector<SDL_Event> script(3);
    for (int index = 0; index < 2; ++index) {
        const bool down = index == 0;
        SDL_MouseButtonEvent &button = script[index].button;
        button.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        button.windowID = id;
        button.button = SDL_BUTTON_LEFT;
        button.state = down ? SDL_PRESSED : SDL_RELEASED;
        button.clicks = 1;
        button.x = static_cast<Sint32>(centre.x);
        button.y = static_cast<Sint32>(centre.y);
    }
    script[2].text.type = SDL_TEXTINPUT;
    script[2].text.windowID = id;
    // The text member is a fixed-size array, and "!" with its terminating NUL fits in it.
    std::strcpy(script[2].text.text, "!");
    for (SDL_Event &event : script) {
        // Pushed into SDL's own queue, so the events reach the window through the same path as
        // real input. SDL_PushEvent returns 1 when an event was added.
        ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    }
    // Runs the loop until the field shows the user colour, with 60 as the time limit. The colour
    // change marks the typed text as a user edit.
    ASSERT_TRUE(loop.runUntil(
        [&] { return field.textColour() == LocalizationEditor::userTextColour; }, 60));
    // The click leaves the insertion point after the existing text, so "!" is appended.
    EXPECT_EQ(field.text(), "Beta auf Deutsch!");

    // Another screen covers the editor: it has disappeared and stores its texts.
    navigation->pushViewController(std::make_shared<ViewController>(), false);
    loop.runFor(0.1);
    const platform::PropertyListReading written =
        platform::readPropertyListDictionary(documents / "user_de_Strings.plist");
    ASSERT_EQ(written.outcome, platform::PropertyListReading::Outcome::read);
    EXPECT_THAT(platform::propertyListStringEntries(written.root.get()),
                ElementsAre(Pair("beta", "Beta auf Deutsch!")));

    // Tears down in reverse order of setup: the controllers go first, then frames stop, then the
    // window leaves the event source.
    window.setRootViewController(nullptr);
    window.stopFrames();
    events.removeWindow(window);
}

} // namespace
