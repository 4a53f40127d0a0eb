// The context factories over the main bundle's model and a store in the documents folder: the
// shared factory's main-queue then private-queue contexts on one coordinator, the per-thread
// factory's own context per thread and model, a model that cannot be had, and deleting every
// object of a model.
#include "app/shell/SLManagedObjectContext.h"

#include "app/shell/GPStaticLocation.h"
#include "app/shell/SLFetchRequest.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/ShellTestBundle.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>

using Context = platform::persistence::ManagedObjectContext;

namespace {

// The test bundle holds the models "Locations", "Notes" and "Broken"; the documents folder is
// a temporary one, the suite's own: the factories keep each model's coordinator, on its file in
// the folder of the first call, for the rest of the process.
class SLManagedObjectContextTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::useShellTestBundle();
        data.emplace();
        environment.emplace(std::initializer_list<std::pair<const char *, const char *>>{
            {"XDG_DATA_HOME", data->path().c_str()}});
    }
    static void TearDownTestSuite() {
        environment.reset();
        data.reset();
    }

    static inline std::optional<testsupport::TemporaryFolder> data;
    static inline std::optional<testsupport::ScopedEnvironment> environment;
};

TEST_F(SLManagedObjectContextTest, TheSharedFactoryGivesAMainQueueThenPrivateQueueContexts) {
    const auto first = SLManagedObjectContext::newContextForModelNamed("Locations");
    const auto second = SLManagedObjectContext::newContextForModelNamed("Locations");
    const auto third = SLManagedObjectContext::newContextForModelNamed("Locations");
    ASSERT_TRUE(first && second && third);
    EXPECT_EQ(first->concurrencyType(), Context::ConcurrencyType::mainQueue);
    EXPECT_EQ(second->concurrencyType(), Context::ConcurrencyType::privateQueue);
    EXPECT_NE(second, third);
    EXPECT_EQ(first->coordinator(), third->coordinator());
    EXPECT_EQ(first->coordinator()->file(),
              SLManagedObjectContext::documentsFolder() / "Locations.sqlite");
    EXPECT_EQ(SLManagedObjectContext::documentsFolder().string().rfind(data->path().string(), 0),
              0u);
}

TEST_F(SLManagedObjectContextTest, EachThreadGetsOneContextPerModel) {
    const auto locations = SLManagedObjectContext::threadContextForModelNamed("Locations");
    const auto notes = SLManagedObjectContext::threadContextForModelNamed("Notes");
    ASSERT_TRUE(locations && notes);
    // Model A's context and then model B's own, each again on a second call.
    EXPECT_NE(locations, notes);
    EXPECT_TRUE(notes->coordinator()->model()->entity("Note"));
    EXPECT_EQ(SLManagedObjectContext::threadContextForModelNamed("Locations"), locations);
    EXPECT_EQ(SLManagedObjectContext::threadContextForModelNamed("Notes"), notes);
    EXPECT_EQ(locations->concurrencyType(), Context::ConcurrencyType::privateQueue);

    std::shared_ptr<Context> elsewhere;
    std::thread([&] {
        elsewhere = SLManagedObjectContext::threadContextForModelNamed("Locations");
    }).join();
    ASSERT_TRUE(elsewhere);
    EXPECT_NE(elsewhere, locations);
    EXPECT_EQ(elsewhere->coordinator(), locations->coordinator());
}

TEST_F(SLManagedObjectContextTest, AModelThatCannotBeHadGivesNoContext) {
    for (const char *name : {"Missing", "Broken", "../Locations"}) {
        EXPECT_FALSE(SLManagedObjectContext::newContextForModelNamed(name)) << name;
        EXPECT_FALSE(SLManagedObjectContext::threadContextForModelNamed(name)) << name;
    }
}

TEST_F(SLManagedObjectContextTest, DeletingAllInstancesEmptiesEveryEntityOnceSaved) {
    const auto context = SLManagedObjectContext::newContextForModelNamed("Locations");
    ASSERT_TRUE(context);
    context->performAndWait([&] {
        for (int i = 0; i < 3; ++i) {
            GPStaticLocation::initInContext(*context).setName("place");
            GPLocation::initInContext(*context).setName("spot");
        }
        ASSERT_TRUE(context->save());
        SLManagedObjectContext::deleteAllInstancesInContext(*context);
        // Not saved yet.
        EXPECT_TRUE(context->hasChanges());
        ASSERT_TRUE(context->save());
        EXPECT_TRUE(context->execute(SLFetchRequest("Location").request()).value().empty());
    });
}

} // namespace
