// The screens the program can make by name: screens are built in code, and an entry of the
// settings bundle (or anything else that only has a name) asks this registry for one. A
// screen is known by the name of its interface file, with "init" as its initialiser unless a
// caller names another. Main thread only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace platform::ui {

class ViewController;

class ScreenRegistry {
public:
    using Factory = std::function<std::shared_ptr<ViewController>()>;
    static constexpr const char *defaultInitializer = "init";

    // The registry the program's screens register with at start-up.
    static ScreenRegistry &shared();

    void add(std::string name, Factory factory, std::string initializer = defaultInitializer);
    // A new screen, or null for a name and initialiser nobody registered.
    std::shared_ptr<ViewController> make(const std::string &name,
                                         const std::string &initializer = defaultInitializer) const;

private:
    std::map<std::pair<std::string, std::string>, Factory> _factories;
};

} // namespace platform::ui
