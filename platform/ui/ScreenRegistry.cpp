/*
 * Keeps one factory for each pair of name and initialiser, in one registry built on first use;
 * make runs the factory on every call, so each call gives a new screen.
 */
#include "platform/ui/ScreenRegistry.h"

#include "platform/ui/ViewController.h"

namespace platform::ui {

ScreenRegistry &ScreenRegistry::shared() {
    static ScreenRegistry registry;
    return registry;
}

void ScreenRegistry::add(std::string name, Factory factory, std::string initializer) {
    // Registering the same name and initialiser again replaces the earlier factory.
    _factories.insert_or_assign({std::move(name), std::move(initializer)}, std::move(factory));
}

std::shared_ptr<ViewController> ScreenRegistry::make(const std::string &name,
                                                     const std::string &initializer) const {
    const auto found = _factories.find({name, initializer});
    return found != _factories.end() ? found->second() : nullptr;
}

} // namespace platform::ui
