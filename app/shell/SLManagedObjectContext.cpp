// The coordinator registries and the two context factories.
#include "app/shell/SLManagedObjectContext.h"

#include "app/shell/SLFetchRequest.h"
#include "platform/bundle/Bundle.h"
#include "platform/foundation/XdgDirectories.h"
#include "platform/log/SystemLog.h"

#include <map>
#include <mutex>

using namespace platform::persistence;

namespace {

using Registry = std::map<std::string, std::shared_ptr<PersistentStoreCoordinator>>;

// Guards both registries.
std::mutex registryMutex;

// The model file comes from the main bundle, preferring the versioned ".momd" resource and falling
// back to the plain ".mom". It is nullopt when there is no main bundle or neither file exists.
std::optional<std::filesystem::path> modelFile(const std::string &modelName) {
    const platform::Bundle *bundle = platform::Bundle::main();
    if (!bundle) {
        return std::nullopt;
    }
    if (auto versioned = bundle->pathForResource(modelName + ".momd")) {
        return versioned;
    }
    return bundle->pathForResource(modelName + ".mom");
}

// The registry's coordinator of the model, opened and registered when there is none yet; null
// when the model or its store cannot be had. The registry mutex must be held.
std::shared_ptr<PersistentStoreCoordinator>
coordinatorFor(Registry &registry, const std::string &modelName, bool &opened) {
    opened = false;
    // A coordinator already in the registry is returned with opened left false. Only the call that
    // actually opens a model's store reports it as new.
    if (const auto found = registry.find(modelName); found != registry.end()) {
        return found->second;
    }
    const auto file = modelFile(modelName);
    if (!file) {
        platform::systemLog(platform::LogLevel::error, "no model \"%s\" in the bundle",
                            modelName.c_str());
        return nullptr;
    }
    auto model = ManagedObjectModel::read(*file);
    if (!model) {
        platform::systemLog(platform::LogLevel::error, "%s", model.error().c_str());
        return nullptr;
    }
    const std::filesystem::path folder = SLManagedObjectContext::documentsFolder();
    std::error_code ignored;
    // The documents folder is created before the store is opened inside it. An error from creating
    // it is dropped here and not logged.
    std::filesystem::create_directories(folder, ignored);
    auto coordinator =
        PersistentStoreCoordinator::open(model.value(), folder / (modelName + ".sqlite"));
    if (!coordinator) {
        platform::systemLog(platform::LogLevel::error, "%s", coordinator.error().c_str());
        return nullptr;
    }
    // The coordinator is registered only after every step has succeeded. Any failure leaves no
    // entry, so the next call for the model tries the whole path again.
    opened = true;
    return registry[modelName] = coordinator.value();
}

} // namespace

std::filesystem::path SLManagedObjectContext::documentsFolder() {
    return platform::dataHome() / platform::Bundle::mainIdentifier() / "Documents";
}

std::shared_ptr<SLManagedObjectContext::Context>
SLManagedObjectContext::newContextForModelNamed(const std::string &modelName) {
    // Each factory keeps its own static registry. A model asked for through both factories
    // therefore gets two coordinators over the same "<Model>.sqlite" file.
    static Registry registry;
    std::lock_guard lock(registryMutex);
    bool opened = false;
    auto coordinator = coordinatorFor(registry, modelName, opened);
    if (!coordinator) {
        return nullptr;
    }
    // For example, the first call for "Model" opens the coordinator and gets a main-queue context.
    // A second call finds the coordinator registered and gets a new private-queue context.
    return std::make_shared<Context>(opened ? Context::ConcurrencyType::mainQueue
                                            : Context::ConcurrencyType::privateQueue,
                                     coordinator);
}

std::shared_ptr<SLManagedObjectContext::Context>
SLManagedObjectContext::threadContextForModelNamed(const std::string &modelName) {
    static Registry registry;
    // Keyed by model as well as by thread: a thread that asks for two models gets two contexts.
    thread_local std::map<std::string, std::shared_ptr<Context>> threadContexts;
    // The cached context is looked up without the mutex because the map belongs to the calling
    // thread alone.
    if (const auto found = threadContexts.find(modelName); found != threadContexts.end()) {
        return found->second;
    }
    std::shared_ptr<PersistentStoreCoordinator> coordinator;
    {
        // The registry lock is held only while the coordinator is looked up or opened. It is
        // released before the context is made.
        std::lock_guard lock(registryMutex);
        bool opened = false;
        coordinator = coordinatorFor(registry, modelName, opened);
    }
    // A failure is not cached in threadContexts, so a later call on this thread tries to open the
    // store again.
    if (!coordinator) {
        return nullptr;
    }
    auto context = std::make_shared<Context>(Context::ConcurrencyType::privateQueue, coordinator);
    threadContexts[modelName] = context;
    return context;
}

void SLManagedObjectContext::deleteAllInstancesInContext(Context &context) {
    // Walks every entity of the model behind the context's coordinator. Objects are deleted in the
    // context only, and nothing is saved.
    for (const auto &entity : context.coordinator()->model()->entities()) {
        deleteAllInstancesInContextForEntity(context, *entity);
    }
}

void SLManagedObjectContext::deleteAllInstancesInContextForEntity(Context &context,
                                                                  const EntityDescription &entity) {
    // Fetches every object of the entity by its name.
    const auto objects = context.execute(SLFetchRequest(entity.name()).request());
    if (!objects) {
        return; // the error is dropped, as for every fetch of these helpers
    }
    for (const auto &object : objects.value()) {
        context.deleteObject(object);
    }
}
