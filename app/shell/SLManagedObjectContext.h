// Contexts over a model's store: the model file from the main bundle ("<Model>.momd", else
// "<Model>.mom"), the store "<Model>.sqlite" in the documents folder, one coordinator per model
// and factory, opened on first use and kept for the life of the process. Two factories: a shared
// one (the first context of a model is a main-queue context, every later one a private-queue
// context of its own) and a per-thread one (one private-queue context per thread and model).
// And deleting every object of a context's model or of one entity (without saving).
#pragma once

#include "platform/persistence/ManagedObjectContext.h"

#include <filesystem>
#include <memory>
#include <string>

class SLManagedObjectContext {
public:
    using Context = platform::persistence::ManagedObjectContext;

    // A new context the caller owns; null when the model's store cannot be opened (a later call
    // tries again).
    static std::shared_ptr<Context> newContextForModelNamed(const std::string &modelName);
    // The calling thread's context of the model, made on its first call on this thread; null
    // when the store cannot be opened.
    static std::shared_ptr<Context> threadContextForModelNamed(const std::string &modelName);

    static void deleteAllInstancesInContext(Context &context);
    static void
    deleteAllInstancesInContextForEntity(Context &context,
                                         const platform::persistence::EntityDescription &entity);

    // $XDG_DATA_HOME/<bundle identifier>/Documents.
    static std::filesystem::path documentsFolder();
};
