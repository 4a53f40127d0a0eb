// A store of the test model "Locations" (Location: name, order, kind; StaticLocation below it:
// latitude, longitude, height) in a temporary folder, and the sqlite3 command-line tool to read
// the file the way another program would.
#pragma once

#include "platform/persistence/ManagedObjectContext.h"
#include "platform/persistence/ManagedObjectModel.h"
#include "platform/persistence/PersistentStoreCoordinator.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace testsupport {

class LocationStoreFixture : public ::testing::Test {
protected:
    using Coordinator = platform::persistence::PersistentStoreCoordinator;
    using Context = platform::persistence::ManagedObjectContext;

    static std::shared_ptr<const platform::persistence::ManagedObjectModel> model() {
        auto model = platform::persistence::ManagedObjectModel::load(
            VORLUND_SOURCE_DIR "/tests/platform/persistence", "Locations");
        EXPECT_TRUE(model) << model.error();
        return model ? model.value() : nullptr;
    }
    // A coordinator of its own over the store file, as a new process would open it.
    std::shared_ptr<Coordinator> openStore() {
        auto coordinator = Coordinator::open(model(), storeFile());
        EXPECT_TRUE(coordinator) << coordinator.error();
        return coordinator ? coordinator.value() : nullptr;
    }
    std::filesystem::path storeFile() const { return folder.path() / "Locations.sqlite"; }

    // The lines the sqlite3 tool prints for the statements ("|" between columns).
    std::vector<std::string> sqliteTool(const std::string &statements) const {
        const auto script = folder.path() / "script.sql";
        std::ofstream(script) << statements << "\n";
        const std::string command =
            "sqlite3 -batch -list '" + storeFile().string() + "' < '" + script.string() + "'";
        std::vector<std::string> lines;
        FILE *output = popen(command.c_str(), "r");
        if (!output) {
            ADD_FAILURE() << "cannot run " << command;
            return lines;
        }
        char line[4096];
        while (std::fgets(line, sizeof line, output)) {
            std::string text = line;
            if (!text.empty() && text.back() == '\n') {
                text.pop_back();
            }
            lines.push_back(text);
        }
        EXPECT_EQ(pclose(output), 0) << command;
        return lines;
    }

    TemporaryFolder folder;
};

} // namespace testsupport
